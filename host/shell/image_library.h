#pragma once

// libvips, started once for the whole process, with only the loaders the program reads.
// At its start libvips loads every loader module installed on the machine (HEIF, JPEG XL,
// ImageMagick, OpenSlide, Poppler) and whatever libraries those bring, several megabytes of a
// program that decodes a handful of raster formats. The program keeps libvips away from its
// module folder and loads a module it reads (HEIF/AVIF; ImageMagick for the BMP and ICO images
// of the framework's assets) when it first meets such a file.

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace host::shell {

// Before any thread starts: libvips will find no module folder of its own. A folder the user
// chose (VIPSHOME set) is left as it is.
void keep_image_modules_on_demand();

// Starts libvips on the first call; later calls give the first call's outcome.
base::Result<void> start_image_library();

enum class ImageModule : uint8_t { heif, image_magick };

// Loads the module's loaders once per process. Without the module (a machine without it)
// nothing happens, and its files are refused as of an unknown format.
void load_image_module(ImageModule module);

// Loads the HEIF/AVIF loader when `head`, the start of a file, is an ISO media file, so that
// libvips can recognise it. Without the module (a machine without it) nothing happens, and the
// file is refused as of an unknown format.
void load_image_module_for(std::string_view head);

// The message libvips left for the last failure, taken out of its buffer.
base::Error image_library_failure();

}  // namespace host::shell
