#pragma once
// The screen a viewer keeps, shared by the compositor and the optimiser. A
// screen holds one cell a pixel: the colour itself, or for the optimiser an
// id that stands for one.
#include <algorithm>
#include <array>
#include <cstdint>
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

// The rows the image holds, as stored: one cut short holds fewer.
inline std::size_t storedRows(const Image& im) {
  return im.width ? (im.pixels.size() + im.width - 1) / im.width : 0;
}

// Draws the image's opaque pixels, each index as the cell given for it; of
// its stored rows those from `firstRow` up to `endRow` alone, so that a large
// image may be drawn a band at a time on several threads (no two rows land
// on one row of the screen).
template <class Cell>
void drawCells(const Stream& s, const Image& im, const std::array<Cell, 256>& cell, std::vector<Cell>& screen,
               std::size_t firstRow = 0, std::size_t endRow = SIZE_MAX) {
  std::array<bool, 256> drawn{};
  for (unsigned i = 0; i < 256; ++i) drawn[i] = !(im.control && im.control->transparent == i);
  const bool stored = !im.complete();
  const std::size_t w = im.width;
  for (std::size_t row = firstRow; w && row < endRow && row * w < im.pixels.size(); ++row) {
    std::size_t y = std::size_t(im.top) + (stored ? displayRow(im, row) : row);
    if (y >= s.height || im.left >= s.width) continue;
    const std::uint8_t* src = &im.pixels[row * w];
    std::size_t n = std::min(w, im.pixels.size() - row * w);
    n = std::min<std::size_t>(n, s.width > im.left ? s.width - im.left : 0);
    Cell* dst = &screen[y * s.width + im.left];
    for (std::size_t x = 0; x < n; ++x)
      if (drawn[src[x]]) dst[x] = cell[src[x]];
  }
}

// Fills r with the empty cell: transparency.
template <class Cell>
void clear(std::vector<Cell>& screen, std::size_t width, const Rect& r) {
  for (std::size_t y = r.y0; y < r.y1; ++y)
    std::fill_n(screen.begin() + std::ptrdiff_t(y * width + r.x0), r.x1 - r.x0, Cell{});
}

// A rectangle of the screen kept aside to be put back, as disposal 3 does:
// what it costs follows the image, not the screen.
template <class Cell>
struct BasicPatch {
  Rect r;
  std::vector<Cell> pixels;
  void save(const std::vector<Cell>& screen, std::size_t width, const Rect& rect) {
    r = rect;
    pixels.clear();
    if (r.empty()) return;
    pixels.reserve((r.x1 - r.x0) * (r.y1 - r.y0));
    for (std::size_t y = r.y0; y < r.y1; ++y)
      pixels.insert(pixels.end(), screen.begin() + std::ptrdiff_t(y * width + r.x0),
                    screen.begin() + std::ptrdiff_t(y * width + r.x1));
  }
  void restore(std::vector<Cell>& screen, std::size_t width) const {
    if (r.empty()) return;
    const std::size_t w = r.x1 - r.x0;
    for (std::size_t y = r.y0; y < r.y1; ++y)
      std::copy_n(pixels.begin() + std::ptrdiff_t((y - r.y0) * w), w,
                  screen.begin() + std::ptrdiff_t(y * width + r.x0));
  }
  const Cell& at(std::size_t x, std::size_t y) const { return pixels[(y - r.y0) * (r.x1 - r.x0) + (x - r.x0)]; }
};
using Patch = BasicPatch<Rgba>;

}  // namespace gif::canvas
