#pragma once

// Feeds in the wild are often not quite XML: served as Windows-1252 while they declare UTF-8
// (or nothing), or carrying control characters pasted into a text. An XML parser refuses the
// whole document for one such byte. Before the parser sees a UTF-8 document, each byte that
// starts no valid UTF-8 sequence is read as Windows-1252 instead, and the control characters
// XML forbids are dropped. Documents that declare another encoding pass unchanged.

#include <string>
#include <string_view>

namespace kivora::rss {

class InputRepair {
 public:
  // Chosen by the encoding that the document's start (its XML declaration) names.
  static InputRepair for_document(std::string_view head);

  // The repaired bytes: `bytes` itself when nothing needs repair, else a view of a buffer of
  // the repair, valid until the next call. A sequence cut by the end of `bytes` waits for the
  // next call; `last` marks the end of the document.
  std::string_view feed(std::string_view bytes, bool last);

  bool repairs_utf8() const { return utf8_; }

 private:
  explicit InputRepair(bool utf8) : utf8_(utf8) {}

  bool utf8_;
  std::string carry_;
  std::string joined_;
  std::string out_;
};

}  // namespace kivora::rss
