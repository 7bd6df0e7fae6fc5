#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "framework/platform/clipboard_content.h"

// What the clipboard's content becomes as selection targets (named formats of bytes) and
// back, apart from any window system: the text rules, the hash that ties metadata to its text,
// the image formats and their PNG copies, bitmaps and file lists.
namespace brix_windows {

inline constexpr std::string_view kUtf8TextTarget = "UTF8_STRING";
inline constexpr std::string_view kPlainTextTarget = "text/plain;charset=utf-8";
inline constexpr std::string_view kTextHashTarget = "BRIX internal text hash";
inline constexpr std::string_view kMetadataTarget = "BRIX internal metadata";
inline constexpr std::string_view kPngTarget = "image/png";
inline constexpr std::string_view kBmpTarget = "image/bmp";
inline constexpr std::string_view kUriListTarget = "text/uri-list";

// A NUL becomes a space and CR LF becomes LF.
std::string normalized_clipboard_text(std::string_view text);
// CR LF becomes LF.
std::string lf_line_breaks(std::string_view text);
// The text up to its first NUL, with byte sequences that are not UTF-8 as U+FFFD.
std::string clipboard_bytes_as_text(std::string_view bytes);
// SeaHash of the normalised text followed by the byte 0xFF.
uint64_t clipboard_text_hash(std::string_view normalized_text);

// The image format a target holds, for the targets images are offered and read under.
std::optional<brix::ImageFormat> image_format_of_target(std::string_view target);

// A BMP file of a device-independent bitmap (its info header and what follows): none when the
// header's sizes do not fit the data.
std::optional<std::string> bmp_file_from_dib(std::string_view dib);
// A BMP file another program offered, with its file header made anew from the bitmap's own
// header: none when that header does not fit the data.
std::optional<std::string> checked_bmp_file(std::string_view file);

struct ClipboardFormat {
  std::string target;
  std::string bytes;
  friend bool operator==(const ClipboardFormat&, const ClipboardFormat&) = default;
};

// An encoded image of a format as PNG; an error of the kind host::shell::PngEncodingFailed
// failed in the encoding, any other in the decoding.
using PngConverter = std::function<base::Result<std::string>(brix::ImageFormat format, std::string_view bytes)>;

struct ClipboardOffer {
  // In the order they were set; a later entry of a target replaces the bytes of the earlier.
  std::vector<ClipboardFormat> formats;
  // Entries left out, one line each.
  std::vector<std::string> warnings;
};
ClipboardOffer clipboard_offer(const brix::ClipboardContent& content, const PngConverter& to_png);

// Reads what is offered, walking the targets in the order the owner lists them: at most one
// text, one image and one paths entry, each from the first target that gives one, in the
// order their targets came. None when nothing could be read.
using ClipboardTargetReader = std::function<std::optional<std::string>(std::string_view target)>;
std::optional<brix::ClipboardContent> read_clipboard_targets(const std::vector<std::string>& targets,
                                                             const ClipboardTargetReader& read);

}  // namespace brix_windows
