#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/fx_hash.h"

namespace kivora::i18n {

// English source text → its translation, found by a string_view without a copy.
using Catalogue = std::unordered_map<std::string, std::string, base::FxHash<std::string>, std::equal_to<>>;

// Reads a catalogue in the gettext text format: msgid and msgstr lines with their
// continuation lines; comments, contexts and plural forms are skipped. An entry with an
// empty msgid or msgstr is not stored; a later entry with the same msgid wins. Quoted
// strings know the escapes \" \\ \n \r \t; a backslash before anything else stays as it is.
Catalogue parse_po_catalogue(std::string_view text);

}  // namespace kivora::i18n
