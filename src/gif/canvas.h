#pragma once
// The screen a viewer keeps, shared by the compositor and the optimiser.
#include <vector>

#include "gif/gif.h"

namespace gif::canvas {

struct Rect {
  std::size_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // clipped to the screen, x1/y1 past the end
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Rect onScreen(const Stream& s, const Image& im);
// Draws the image's opaque pixels with the table in force.
void draw(const Stream& s, const Image& im, std::vector<Rgba>& screen);
// Fills r with transparency, or with what `from` holds there.
void fill(std::vector<Rgba>& screen, std::size_t width, const Rect& r, const std::vector<Rgba>* from);

// A rectangle of the screen kept aside to be put back, as disposal 3 does:
// what it costs follows the image, not the screen.
struct Patch {
  Rect r;
  std::vector<Rgba> pixels;
  void save(const std::vector<Rgba>& screen, std::size_t width, const Rect& rect);
  void restore(std::vector<Rgba>& screen, std::size_t width) const;
  const Rgba& at(std::size_t x, std::size_t y) const { return pixels[(y - r.y0) * (r.x1 - r.x0) + (x - r.x0)]; }
};

}  // namespace gif::canvas
