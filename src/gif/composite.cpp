// Compositing a stream into the frames a viewer shows: disposals applied, parts off the
// screen cut, one frame at a time where only the screen is kept.
#include <algorithm>
#include <array>

#include "gif/canvas.h"

namespace gif::canvas {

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
  std::array<bool, 256> drawn{};
  for (unsigned i = 0; i < 256; ++i) {
    colour[i] = {0, 0, 0, 255};
    if (table && i < table->colours.size()) {
      const Rgb& c = table->colours[i];
      colour[i] = {c.r, c.g, c.b, 255};
    }
    drawn[i] = !(im.control && im.control->transparent == i);
  }
  const bool stored = !im.complete();
  const std::size_t w = im.width;
  for (std::size_t row = 0; w && row * w < im.pixels.size(); ++row) {
    std::size_t y = std::size_t(im.top) + (stored ? displayRow(im, row) : row);
    if (y >= s.height || im.left >= s.width) continue;
    const std::uint8_t* src = &im.pixels[row * w];
    std::size_t n = std::min(w, im.pixels.size() - row * w);
    n = std::min<std::size_t>(n, s.width > im.left ? s.width - im.left : 0);
    Rgba* dst = &screen[y * s.width + im.left];
    for (std::size_t x = 0; x < n; ++x)
      if (drawn[src[x]]) dst[x] = colour[src[x]];
  }
}

void fill(std::vector<Rgba>& screen, std::size_t width, const Rect& r, const std::vector<Rgba>* from) {
  for (std::size_t y = r.y0; y < r.y1; ++y)
    for (std::size_t x = r.x0; x < r.x1; ++x) screen[y * width + x] = from ? (*from)[y * width + x] : Rgba{};
}

void Patch::save(const std::vector<Rgba>& screen, std::size_t width, const Rect& rect) {
  r = rect;
  pixels.clear();
  if (r.empty()) return;
  pixels.reserve((r.x1 - r.x0) * (r.y1 - r.y0));
  for (std::size_t y = r.y0; y < r.y1; ++y)
    pixels.insert(pixels.end(), screen.begin() + std::ptrdiff_t(y * width + r.x0),
                  screen.begin() + std::ptrdiff_t(y * width + r.x1));
}

void Patch::restore(std::vector<Rgba>& screen, std::size_t width) const {
  if (r.empty()) return;
  const std::size_t w = r.x1 - r.x0;
  for (std::size_t y = r.y0; y < r.y1; ++y)
    std::copy_n(pixels.begin() + std::ptrdiff_t((y - r.y0) * w), w,
                screen.begin() + std::ptrdiff_t(y * width + r.x0));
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
    if (last) {
      unsigned d = last->control ? last->control->disposal : 0;
      if (d == 2) fill(screen, s.width, onScreen(s, *last), nullptr);
      if (d == 3) before.restore(screen, s.width);
    }
    if (im->control && im->control->disposal == 3) before.save(screen, s.width, onScreen(s, *im));
    draw(s, *im, screen);
    frame(screen, *im);
    last = im;
  }
}

std::vector<std::vector<Rgba>> composite(const Stream& s) {
  std::vector<std::vector<Rgba>> frames;
  compositeEach(s, [&](const std::vector<Rgba>& screen, const Image&) { frames.push_back(screen); });
  return frames;
}

}  // namespace gif
