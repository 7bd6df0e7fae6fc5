#include "src/ui/types/tray_image.h"

#include <span>
#include <utility>

#include "base/panic.h"
#include "host/shell/image_decoder.h"
#include "kivora_ui/tray_png.h"

namespace kivora::ui::types {
namespace {

std::shared_ptr<const brix::DecodedImage> decode_tray_png() {
  base::Result<host::shell::ImageDecoder> decoder =
      host::shell::ImageDecoder::create(std::span(kTrayPng), host::shell::ImageCodec::png, {});
  if (!decoder) base::fatal("decode embedded tray.png");
  base::Result<host::shell::RgbaFrame> frame = decoder->decode(1);
  if (!frame) base::fatal("decode embedded tray.png");
  return brix::DecodedImage::from_rgba(frame->width, frame->height, std::move(frame->rgba));
}

}  // namespace

std::shared_ptr<const brix::DecodedImage> tray_image() {
  static const std::shared_ptr<const brix::DecodedImage> image = decode_tray_png();
  return image;
}

}  // namespace kivora::ui::types
