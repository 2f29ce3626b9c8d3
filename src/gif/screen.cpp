// The logical screen grown to hold every frame, as gifsicle and gifdiff read a
// file whose frames stick out of the screen it declares.
#include <algorithm>

#include "gif/gif.h"

namespace gif {

ScreenSize grownScreen(std::uint16_t width, std::uint16_t height, const Image& image) {
  // A screen cannot pass 65535 pixels either way: what lies beyond stays cut off.
  constexpr std::uint32_t kMostPixels = 0xFFFF;
  const auto reach = [&](std::uint16_t at, std::uint16_t size) {
    return std::uint16_t(std::min<std::uint32_t>(kMostPixels, std::uint32_t(at) + size));
  };
  return {std::max(width, reach(image.left, image.width)), std::max(height, reach(image.top, image.height))};
}

bool growScreen(Stream& stream) {
  ScreenSize size{stream.width, stream.height};
  for (const Block& b : stream.blocks)
    if (const auto* im = std::get_if<Image>(&b)) size = grownScreen(size.width, size.height, *im);
  const bool grown = size.width != stream.width || size.height != stream.height;
  stream.width = size.width;
  stream.height = size.height;
  return grown;
}

}  // namespace gif
