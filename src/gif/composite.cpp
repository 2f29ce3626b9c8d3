// Compositing a stream into the frames a viewer shows: disposals applied, parts off the
// screen cut, one frame at a time where only the screen is kept.
#include <algorithm>
#include <array>

#include "gif/canvas.h"

namespace gif::canvas {

// The clamping makes an image wholly off the screen an empty rectangle: on a screen 100 wide, left
// 90 and width 20 give x0 90, x1 100, but left 120 gives 100 for both.
Rect onScreen(const Stream& s, const Image& im) {
  Rect r;
  r.x0 = std::min<std::size_t>(im.left, s.width);
  r.y0 = std::min<std::size_t>(im.top, s.height);
  r.x1 = std::min<std::size_t>(std::size_t(im.left) + im.width, s.width);
  r.y1 = std::min<std::size_t>(std::size_t(im.top) + im.height, s.height);
  return r;
}

void draw(const Stream& s, const Image& im, std::vector<Rgba>& screen) {
  const ColourTable* table = im.local ? &*im.local : s.global ? &*s.global : nullptr;
  std::array<Rgba, 256> colour{};
  for (unsigned i = 0; i < 256; ++i) {
    // Opaque black stays for an index past the table's end, or for every index with no table;
    // drawCells skips the transparent one.
    colour[i] = {0, 0, 0, 255};
    if (table && i < table->colours.size()) {
      const Rgb& c = table->colours[i];
      colour[i] = {c.r, c.g, c.b, 255};
    }
  }
  drawCells(s, im, colour, screen);
}

void fill(std::vector<Rgba>& screen, std::size_t width, const Rect& r, const std::vector<Rgba>* from) {
  for (std::size_t y = r.y0; y < r.y1; ++y)
    for (std::size_t x = r.x0; x < r.x1; ++x) screen[y * width + x] = from ? (*from)[y * width + x] : Rgba{};
}

}  // namespace gif::canvas

namespace gif {

using namespace canvas;

void compositeEach(const Stream& s,
                   const std::function<void(const std::vector<Rgba>& screen, const Image& image)>& frame) {
  std::vector<Rgba> screen(std::size_t(s.width) * s.height);
  Patch before;
  const Image* last = nullptr;
  for (const Block& b : s.blocks) {
    const Image* im = std::get_if<Image>(&b);
    if (!im) continue;
    // The previous image's disposal waits until the next image arrives, so the callback sees each
    // frame before it is disposed of, and the last image's disposal is never applied.
    if (last) {
      unsigned d = last->control ? last->control->disposal : 0;
      if (d == 2) fill(screen, s.width, onScreen(s, *last), nullptr);
      if (d == 3) before.restore(screen, s.width);
    }
    // Saved after the previous disposal and before drawing; otherwise the restore would bring back
    // pixels that should be gone. One patch is enough, since it is restored before the next save.
    if (im->control && im->control->disposal == 3) before.save(screen, s.width, onScreen(s, *im));
    draw(s, *im, screen);
    frame(screen, *im);
    last = im;
  }
}

std::vector<std::vector<Rgba>> composite(const Stream& s) {
  std::vector<std::vector<Rgba>> frames;
  // Copies the whole screen for each image, at four bytes a pixel.
  compositeEach(s, [&](const std::vector<Rgba>& screen, const Image&) { frames.push_back(screen); });
  return frames;
}

}  // namespace gif
