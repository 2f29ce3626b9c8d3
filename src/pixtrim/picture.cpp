#include "pixtrim/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace pixtrim {

namespace {

const char* const kShades[] = {" ", "\u2591", "\u2592", "\u2593", "\u2588"};  // blank, light, medium, dark, full
const char* const kUpperHalf = "\u2580";
const char* const kLowerHalf = "\u2584";

// The usual colours of a 16-colour terminal, in its own numbering.
constexpr std::array<gif::Rgb, 16> kTerminalPalette{{{0, 0, 0},
                                                     {170, 0, 0},
                                                     {0, 170, 0},
                                                     {170, 85, 0},
                                                     {0, 0, 170},
                                                     {170, 0, 170},
                                                     {0, 170, 170},
                                                     {170, 170, 170},
                                                     {85, 85, 85},
                                                     {255, 85, 85},
                                                     {85, 255, 85},
                                                     {255, 255, 85},
                                                     {85, 85, 255},
                                                     {255, 85, 255},
                                                     {85, 255, 255},
                                                     {255, 255, 255}}};

struct Bin {
  std::uint64_t r = 0, g = 0, b = 0, opaque = 0, area = 0;
  bool shown() const { return area > 0 && opaque * 2 >= area; }
  gif::Rgb mean() const {
    return opaque ? gif::Rgb{std::uint8_t(r / opaque), std::uint8_t(g / opaque), std::uint8_t(b / opaque)}
                  : gif::Rgb{};
  }
};

int nearest(const gif::Rgb& c, int count) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < count; ++i) {
    const auto& p = kTerminalPalette[i];
    // Weighted as the eye weighs the channels.
    const long d = 3L * (c.r - p.r) * (c.r - p.r) + 6L * (c.g - p.g) * (c.g - p.g) + 1L * (c.b - p.b) * (c.b - p.b);
    if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

int brightness(const gif::Rgb& c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; }

// Pixel columns [start(i), start(i+1)) fall into bin i of `count` bins over `extent`.
std::uint64_t binSpan(int i, double scale, int extent) {
  const auto start = [&](int k) { return std::min<double>(extent, std::ceil(k * scale)); };
  return std::uint64_t(start(i + 1) - start(i));
}

}  // namespace

Picture picture(const gif::Stream& s, int maxColumns, int maxRows, const Colours& colours) {
  const gif::Image* image = nullptr;
  for (const gif::Block& b : s.blocks)
    if ((image = std::get_if<gif::Image>(&b))) break;
  Picture pic;
  if (!image || maxColumns < 1 || maxRows < 1) return pic;
  const int width = std::max<int>(s.width, image->left + image->width);
  const int height = std::max<int>(s.height, image->top + image->height);
  if (width == 0 || height == 0) return pic;

  const bool halves = colours.count > 0;  // two pixels a cell, one above the other
  const int binRowsMax = halves ? 2 * maxRows : maxRows;
  // Pixels per bin, across and down; a cell is twice as high as wide.
  const double perColumn = std::max({1.0, double(width) / maxColumns, double(height) / (2.0 * maxRows)});
  const double perBinRow = halves ? perColumn : 2 * perColumn;
  const int cols = std::max(1, std::min(maxColumns, int(std::ceil(width / perColumn))));
  int binRows = std::max(1, std::min(binRowsMax, int(std::ceil(height / perBinRow))));
  if (halves && binRows % 2) ++binRows;

  std::vector<Bin> bins(std::size_t(cols) * binRows);
  for (int r = 0; r < binRows; ++r)
    for (int c = 0; c < cols; ++c)
      bins[std::size_t(r) * cols + c].area = binSpan(c, perColumn, width) * binSpan(r, perBinRow, height);

  const gif::ColourTable* table = image->local ? &*image->local : s.global ? &*s.global : nullptr;
  // -1: no index is transparent.
  const int transparent = image->control && image->control->transparent ? *image->control->transparent : -1;
  const std::size_t expected = std::size_t(image->width) * image->height;
  for (int y = 0; y < image->height; ++y) {
    // Pixels of an image cut short come in the order stored.
    const int row = image->complete() ? y : int(gif::displayRow(*image, std::size_t(y)));
    const int br = std::min(binRows - 1, int((image->top + row) / perBinRow));
    for (int x = 0; x < image->width; ++x) {
      const std::size_t at = std::size_t(y) * image->width + x;
      if (at >= image->pixels.size() || at >= expected) break;
      const std::uint8_t index = image->pixels[at];
      if (index == transparent) continue;
      gif::Rgb rgb{index, index, index};  // no colour table: the indices as greys
      if (table) {
        if (index >= table->colours.size()) continue;
        rgb = table->colours[index];
      }
      Bin& bin = bins[std::size_t(br) * cols + std::min(cols - 1, int((image->left + x) / perColumn))];
      bin.r += rgb.r, bin.g += rgb.g, bin.b += rgb.b, ++bin.opaque;
    }
  }

  pic.columns = cols;
  if (!halves) {
    // Shades by rank: each of the five gets its share of the picture, so a
    // dim or low-contrast picture still shows its shapes.
    std::vector<int> levels;
    for (const Bin& b : bins)
      if (b.shown()) levels.push_back(brightness(b.mean()));
    std::sort(levels.begin(), levels.end());
    const auto shade = [&](int value) {
      const auto lo = std::lower_bound(levels.begin(), levels.end(), value) - levels.begin();
      const auto hi = std::upper_bound(levels.begin(), levels.end(), value) - levels.begin();
      const double rank = (double(lo) + double(hi)) / 2 / double(levels.size());
      // A picture all of one brightness shows it as it is.
      if (levels.front() == levels.back()) return std::clamp(value * 5 / 256, 1, 4);
      return std::clamp(int(rank * 5), 0, 4);
    };
    for (int r = 0; r < binRows; ++r) {
      std::string line;
      for (int c = 0; c < cols; ++c) {
        const Bin& b = bins[std::size_t(r) * cols + c];
        line += kShades[b.shown() ? shade(brightness(b.mean())) : 0];
      }
      pic.rows.push_back(line);
    }
    return pic;
  }
  for (int r = 0; r < binRows; r += 2) {
    std::string line;
    int fg = -1, bg = -1;  // what the terminal has set; -1 its own colours
    const auto cell = [&](int wantFg, int wantBg, const char* glyph) {
      if ((wantBg < 0 && bg >= 0) || (wantFg < 0 && fg >= 0)) {
        line += colours.reset;
        fg = bg = -1;
      }
      if (wantFg >= 0 && wantFg != fg) line += colours.foreground(fg = wantFg);
      if (wantBg >= 0 && wantBg != bg) line += colours.background(bg = wantBg);
      line += glyph;
    };
    for (int c = 0; c < cols; ++c) {
      const Bin& top = bins[std::size_t(r) * cols + c];
      const Bin& bottom = bins[std::size_t(r + 1) * cols + c];
      const int t = top.shown() ? nearest(top.mean(), colours.count) : -1;
      const int b = bottom.shown() ? nearest(bottom.mean(), colours.count) : -1;
      if (t >= 0)
        cell(t, b, kUpperHalf);
      else if (b >= 0)
        cell(b, -1, kLowerHalf);
      else
        cell(-1, -1, " ");
    }
    if (fg >= 0 || bg >= 0) line += colours.reset;
    pic.rows.push_back(line);
  }
  return pic;
}

}  // namespace pixtrim
