#pragma once

// config.json: read once at start, written whole after every change.

#include <filesystem>

#include "src/core/config/config.h"

namespace kivora::config {

// The configuration to run with; never fails and never writes config.json.
//   - A missing or unreadable file gives the defaults, silently.
//   - A file that does not read as a Config gives the defaults and the warning
//     "{path} is invalid, using defaults: {error}". Its bytes are kept beside it as
//     "config.json.invalid" (unless that copy holds them already), since the first save
//     replaces the file itself.
// The record is then repaired: the numbers clamped to their ranges; without a designer the
// whole source selection and the presets dropped; the only-modes made consistent with each
// other and with the imported feeds; a preset made active; trailing "/" taken off
// `site_url`, which falls back to the default when nothing is left or when it is neither
// https nor http to a loopback host (with a warning).
Config load();
Config load_file(const std::filesystem::path& file);

// Writes the whole record, indented, through the atomic writer. A failure is logged as the
// error "save config: {error}" and otherwise ignored. Call it while holding the lock that
// guards the live record, so that saves never overlap.
void save(const Config& config);
void save_file(const Config& config, const std::filesystem::path& file);

}  // namespace kivora::config
