#include "framework_windows/clipboard_codec.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <variant>

#include "base/overloaded.h"
#include "framework_windows/sea_hash.h"
#include "framework_windows/utf16.h"
#include "host/shell/png_encoding.h"
#include "host/win/uri_list.h"
#include "host/win/utf_text.h"

namespace brix_windows {

namespace {

constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kBitmapInfoHeaderSize = 40;
constexpr uint32_t kBitFieldsCompression = 3;

constexpr std::array<std::pair<std::string_view, brix::ImageFormat>, 4> kImageTargets = {{
    {kPngTarget, brix::ImageFormat::Png},
    {"image/jpeg", brix::ImageFormat::Jpeg},
    {"image/gif", brix::ImageFormat::Gif},
    {"image/svg+xml", brix::ImageFormat::Svg},
}};

uint32_t little_endian_u32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 4; i > 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i - 1]);
  return value;
}

uint16_t little_endian_u16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

void append_little_endian(std::string& out, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0;;) {
    size_t found = text.find(from, at);
    out.append(text.substr(at, found - at));
    if (found == std::string_view::npos) return out;
    out.append(to);
    at = found + from.size();
  }
}

std::optional<std::string_view> target_of_image_format(brix::ImageFormat format) {
  for (const auto& [target, mapped] : kImageTargets)
    if (mapped == format) return target;
  return std::nullopt;
}

// Sets a target's bytes, in the place the target first took.
void offer(ClipboardOffer& into, std::string_view target, std::string bytes) {
  auto same = std::find_if(into.formats.begin(), into.formats.end(),
                           [&](const ClipboardFormat& format) { return format.target == target; });
  if (same != into.formats.end())
    same->bytes = std::move(bytes);
  else
    into.formats.push_back(ClipboardFormat{std::string(target), std::move(bytes)});
}

void offer_text(ClipboardOffer& into, const brix::ClipboardString& entry) {
  std::string text = normalized_clipboard_text(entry.text);
  offer(into, kUtf8TextTarget, text);
  offer(into, kPlainTextTarget, text);
  if (!entry.metadata) return;
  std::string hash;
  append_little_endian(hash, clipboard_text_hash(text), 8);
  offer(into, kTextHashTarget, std::move(hash));
  offer(into, kMetadataTarget, *entry.metadata);
}

void offer_image(ClipboardOffer& into, const brix::Image& image, const PngConverter& to_png) {
  if (image.format == brix::ImageFormat::Ico || image.format == brix::ImageFormat::Pnm) {
    into.warnings.push_back(fmt::format("Skipping a {} image: the image decoder has no equivalent format for it",
                                        brix::image_format_name(image.format)));
    return;
  }
  if (std::optional<std::string_view> target = target_of_image_format(image.format)) offer(into, *target, image.bytes);
  if (image.format == brix::ImageFormat::Svg || image.format == brix::ImageFormat::Png) return;
  base::Result<std::string> png = to_png(image.format, image.bytes);
  if (!png.ok()) {
    into.warnings.push_back(fmt::format("{}{}",
                                        png.error().kind<host::shell::PngEncodingFailed>()
                                            ? "Failed to encode PNG: "
                                            : "Failed to decode image for PNG conversion: ",
                                        png.error().to_string()));
    return;
  }
  offer(into, kPngTarget, std::move(*png));
}

bool is_text_target(std::string_view target) { return target == kUtf8TextTarget || target == kPlainTextTarget; }

std::optional<std::string> read_metadata(const std::vector<std::string>& targets, const ClipboardTargetReader& read,
                                         std::string_view text) {
  if (std::find(targets.begin(), targets.end(), kTextHashTarget) == targets.end()) return std::nullopt;
  std::optional<std::string> hash = read(kTextHashTarget);
  if (!hash || hash->size() < 8) return std::nullopt;
  uint64_t stored =
      static_cast<uint64_t>(little_endian_u32(*hash, 0)) | (static_cast<uint64_t>(little_endian_u32(*hash, 4)) << 32);
  if (stored != clipboard_text_hash(text)) return std::nullopt;
  std::optional<std::string> metadata = read(kMetadataTarget);
  if (!metadata) return std::nullopt;
  return clipboard_bytes_as_text(*metadata);
}

std::optional<brix::Image> read_image(std::string_view target, const ClipboardTargetReader& read) {
  if (target == kBmpTarget) {
    std::optional<std::string> file = read(target);
    if (!file) return std::nullopt;
    std::optional<std::string> checked = checked_bmp_file(*file);
    if (!checked) return std::nullopt;
    return brix::Image::from_bytes(brix::ImageFormat::Bmp, std::move(*checked));
  }
  std::optional<brix::ImageFormat> format = image_format_of_target(target);
  if (!format) return std::nullopt;
  std::optional<std::string> bytes = read(target);
  if (!bytes) return std::nullopt;
  return brix::Image::from_bytes(*format, std::move(*bytes));
}

}  // namespace

std::string normalized_clipboard_text(std::string_view text) {
  std::string spaced(text);
  std::replace(spaced.begin(), spaced.end(), '\0', ' ');
  return lf_line_breaks(spaced);
}

std::string lf_line_breaks(std::string_view text) { return replace_all(text, "\r\n", "\n"); }

std::string clipboard_bytes_as_text(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  return utf8_from_utf16(host::win::detail::utf8_to_utf16(bytes), true).value_or(std::string());
}

uint64_t clipboard_text_hash(std::string_view normalized_text) {
  std::string hashed(normalized_text);
  hashed += '\xFF';
  return sea_hash(hashed);
}

std::optional<brix::ImageFormat> image_format_of_target(std::string_view target) {
  for (const auto& [name, format] : kImageTargets)
    if (name == target) return format;
  return std::nullopt;
}

std::optional<std::string> bmp_file_from_dib(std::string_view dib) {
  // Every size is taken from another program: checked against the data, in 64 bits.
  if (dib.size() < kBitmapInfoHeaderSize || dib.size() > std::numeric_limits<uint32_t>::max() - kBmpFileHeaderSize)
    return std::nullopt;
  uint64_t header_size = little_endian_u32(dib, 0);
  if (header_size < kBitmapInfoHeaderSize || header_size > dib.size()) return std::nullopt;
  uint16_t bits_per_pixel = little_endian_u16(dib, 14);
  uint32_t compression = little_endian_u32(dib, 16);
  uint64_t colours_used = little_endian_u32(dib, 32);
  if (bits_per_pixel > 32) return std::nullopt;
  uint64_t colour_table = 0;
  if (bits_per_pixel > 8) {
    colour_table = compression == kBitFieldsCompression ? 12 : 0;
  } else {
    uint64_t colours = colours_used != 0 ? colours_used : uint64_t{1} << bits_per_pixel;
    if (colours > 256) return std::nullopt;
    colour_table = 4 * colours;
  }
  uint64_t pixel_offset = kBmpFileHeaderSize + header_size + colour_table;
  if (pixel_offset > kBmpFileHeaderSize + dib.size()) return std::nullopt;
  std::string file = "BM";
  append_little_endian(file, dib.size() + kBmpFileHeaderSize, 4);
  append_little_endian(file, 0, 4);
  append_little_endian(file, pixel_offset, 4);
  file.append(dib);
  return file;
}

std::optional<std::string> checked_bmp_file(std::string_view file) {
  if (file.size() < kBmpFileHeaderSize || !file.starts_with("BM")) return std::nullopt;
  return bmp_file_from_dib(file.substr(kBmpFileHeaderSize));
}

ClipboardOffer clipboard_offer(const brix::ClipboardContent& content, const PngConverter& to_png) {
  ClipboardOffer out;
  for (const brix::ClipboardEntry& entry : content.entries) {
    std::visit(base::Overloaded{
                   [&](const brix::ClipboardString& text) { offer_text(out, text); },
                   [&](const brix::Image& image) { offer_image(out, image, to_png); },
                   // Files are not offered: a program that takes paths wants them from a drag.
                   [](const brix::ExternalPaths&) {},
               },
               entry);
  }
  return out;
}

std::optional<brix::ClipboardContent> read_clipboard_targets(const std::vector<std::string>& targets,
                                                             const ClipboardTargetReader& read) {
  brix::ClipboardContent content;
  bool has_text = false, has_image = false, has_paths = false;
  for (const std::string& target : targets) {
    if (!has_text && is_text_target(target)) {
      std::optional<std::string> bytes = read(target);
      if (!bytes) continue;
      std::string text = lf_line_breaks(clipboard_bytes_as_text(*bytes));
      std::optional<std::string> metadata = read_metadata(targets, read, text);
      content.entries.emplace_back(brix::ClipboardString{std::move(text), std::move(metadata)});
      has_text = true;
    } else if (!has_image && (target == kBmpTarget || image_format_of_target(target))) {
      if (std::optional<brix::Image> image = read_image(target, read)) {
        content.entries.emplace_back(std::move(*image));
        has_image = true;
      }
    } else if (!has_paths && target == kUriListTarget) {
      std::optional<std::string> list = read(target);
      content.entries.emplace_back(
          brix::ExternalPaths{list ? host::win::local_paths_from_uri_list(*list) : std::vector<std::string>()});
      has_paths = true;
    }
  }
  if (content.entries.empty()) return std::nullopt;
  return content;
}

}  // namespace brix_windows
