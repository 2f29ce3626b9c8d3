// A stream read as gifsicle and gifdiff read it where the file leaves it open:
// a screen grown to hold every frame, and a frame's missing pixels index 0.
#include <algorithm>
#include <cstring>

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

bool completeShortFrames(Stream& stream, std::uint64_t maxPixels) {
  bool filled = false;
  std::uint64_t added = 0;
  for (Block& b : stream.blocks) {
    auto* im = std::get_if<Image>(&b);
    if (!im || im->complete()) continue;
    const std::size_t total = std::size_t(im->width) * im->height;
    added += total - im->pixels.size();
    if (added > maxPixels) break;
    im->pixels.resize(total, 0);
    // Complete, an interlaced image holds its rows in screen order.
    if (im->interlaced) {
      std::vector<std::uint8_t> rows(total);
      for (std::size_t r = 0; r < im->height; ++r)
        std::memcpy(&rows[displayRow(*im, r) * im->width], &im->pixels[r * im->width], im->width);
      im->pixels = std::move(rows);
    }
    filled = true;
  }
  return filled;
}

}  // namespace gif
