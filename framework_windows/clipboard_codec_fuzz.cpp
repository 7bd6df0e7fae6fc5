// Feeds arbitrary bytes to the clipboard codec as another program's offer (a list of targets
// with their bytes) and as a bitmap, and checks that what we offer reads back as written.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework_windows/clipboard_codec.h"

namespace brix_windows {
namespace {

constexpr std::string_view kTargets[] = {
    kUtf8TextTarget, kPlainTextTarget, kTextHashTarget, kMetadataTarget, kPngTarget, kBmpTarget,
    kUriListTarget,  "image/jpeg",     "image/gif",     "image/svg+xml", "TARGETS",
};

void check(bool holds) {
  if (!holds) __builtin_trap();
}

uint32_t little_endian_u32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 4; i > 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i - 1]);
  return value;
}

// A header made by the codec always points inside the file it heads.
void check_bitmap(std::string_view input) {
  for (std::optional<std::string> bmp : {bmp_file_from_dib(input), checked_bmp_file(input)}) {
    if (!bmp) continue;
    check(bmp->size() >= 54 && bmp->starts_with("BM"));
    check(little_endian_u32(*bmp, 2) == bmp->size());
    check(little_endian_u32(*bmp, 10) <= bmp->size());
  }
}

// Each piece between 0xFF 0x00 pairs is a target (picked by its first byte) and its bytes.
void check_foreign_offer(std::string_view input) {
  std::vector<std::string> targets;
  std::map<std::string, std::string, std::less<>> bytes;
  for (size_t at = 0; at < input.size();) {
    size_t end = input.find("\xff\x00", at, 2);
    if (end == std::string_view::npos) end = input.size();
    std::string_view piece = input.substr(at, end - at);
    at = end + 2;
    if (piece.empty()) continue;
    std::string target(kTargets[static_cast<uint8_t>(piece[0]) % std::size(kTargets)]);
    targets.push_back(target);
    bytes[target] = std::string(piece.substr(1));
  }
  std::optional<brix::ClipboardContent> read =
      read_clipboard_targets(targets, [&](std::string_view target) -> std::optional<std::string> {
        auto found = bytes.find(target);
        if (found == bytes.end()) return std::nullopt;
        return found->second;
      });
  if (read) check(!read->entries.empty() && read->entries.size() <= 3);
}

// Our own text with metadata reads back as it was normalised, with its metadata.
void check_round_trip(std::string_view input) {
  size_t split = input.size() / 2;
  std::string metadata = clipboard_bytes_as_text(input.substr(split));
  brix::ClipboardContent written{{brix::ClipboardString{std::string(input.substr(0, split)), metadata}}};
  ClipboardOffer offer = clipboard_offer(written, [](brix::ImageFormat, std::string_view) -> base::Result<std::string> {
    return base::Error("no images here");
  });
  std::vector<std::string> targets;
  for (const ClipboardFormat& format : offer.formats) targets.push_back(format.target);
  std::optional<brix::ClipboardContent> read = read_clipboard_targets(targets, [&](std::string_view target) {
    for (const ClipboardFormat& format : offer.formats)
      if (format.target == target) return std::optional<std::string>(format.bytes);
    return std::optional<std::string>();
  });
  check(read.has_value() && read->entries.size() == 1);
  const auto& text = std::get<brix::ClipboardString>(read->entries[0]);
  std::string expected = lf_line_breaks(clipboard_bytes_as_text(normalized_clipboard_text(input.substr(0, split))));
  check(text.text == expected);
  // The metadata stays tied to the text when the text is valid UTF-8 as offered.
  if (expected == normalized_clipboard_text(input.substr(0, split))) check(text.metadata == metadata);
}

}  // namespace
}  // namespace brix_windows

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  brix_windows::check_bitmap(input);
  brix_windows::check_foreign_offer(input);
  brix_windows::check_round_trip(input);
  return 0;
}
