#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/platform/image_format.h"

namespace brix {

// An encoded image file; equal bytes give equal ids.
struct Image {
  ImageFormat format = ImageFormat::Png;
  std::string bytes;
  uint64_t id = 0;

  static Image from_bytes(ImageFormat format, std::string bytes);
  friend bool operator==(const Image&, const Image&) = default;
};

// Text, with what the program that wrote it wants back when the same text is pasted.
struct ClipboardString {
  std::string text;
  std::optional<std::string> metadata;
  friend bool operator==(const ClipboardString&, const ClipboardString&) = default;
};

// Paths of files on this machine.
struct ExternalPaths {
  std::vector<std::string> paths;
  friend bool operator==(const ExternalPaths&, const ExternalPaths&) = default;
};

using ClipboardEntry = std::variant<ClipboardString, Image, ExternalPaths>;

struct ClipboardContent {
  std::vector<ClipboardEntry> entries;
  friend bool operator==(const ClipboardContent&, const ClipboardContent&) = default;
};

}  // namespace brix
