// The source picture drawn in the terminal in coloured half blocks, or in shades
// where the terminal has no colours.
#include "pixtrim/picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace pixtrim {

namespace {

const char* const kShades[] = {" ", "\u2591", "\u2592", "\u2593", "\u2588"};  // blank, light, medium, dark, full
const char* const kUpperHalf = "\u2580";
const char* const kLowerHalf = "\u2584";

// The n-th root of x by Newton's method from a first guess that divides the
// exponent: the picture's few powers and roots are all the mathematics the
// program needs, and loading the system's library for them cost every run a
// few hundred KB of memory.
double root(double x, int n) {
  if (x <= 0) return x < 0 && n % 2 ? -root(-x, n) : 0;
  constexpr std::int64_t kOne = 0x3FF0000000000000;  // 1.0
  double y = std::bit_cast<double>((std::bit_cast<std::int64_t>(x) - kOne) / n + kOne);
  // The guess is within an eighth; once close, each step doubles the digits.
  for (int step = 0; step < 60; ++step) {
    double p = 1;
    for (int k = 1; k < n; ++k) p *= y;
    const double d = (p * y - x) / (n * p);
    y -= d;
    if (d <= y * 1e-15 && -d <= y * 1e-15) break;
  }
  return y;
}

double toLinear(std::uint8_t v) {
  const double c = v / 255.0;
  if (c <= 0.04045) return c / 12.92;
  const double x = (c + 0.055) / 1.055;
  return x * x * root(x * x, 5);  // x to the power 2.4
}

std::uint8_t toSrgb(double linear) {
  const double c = std::clamp(linear, 0.0, 1.0);
  const double t = root(c, 12);
  const double v = c <= 0.0031308 ? 12.92 * c : 1.055 * t * t * t * t * t - 0.055;  // c to the power 1/2.4
  return std::uint8_t(v * 255 + 0.5);
}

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
  double r = 0, g = 0, b = 0;  // linear light, summed
  std::uint64_t opaque = 0, area = 0;
  bool shown() const { return area > 0 && opaque * 2 >= area; }
  gif::Rgb mean() const {
    if (!opaque) return gif::Rgb{};
    return gif::Rgb{toSrgb(r / double(opaque)), toSrgb(g / double(opaque)), toSrgb(b / double(opaque))};
  }
};

// The share of a colour's miss passed on: at a few dozen cells across, the
// whole of it makes more noise than picture.
constexpr double kDiffused = 0.75;

// Colours compared as the eye sees them: in OKLab, where equal distances
// look about equally different, so a sky goes to blue rather than grey.
struct Lab {
  double l = 0, a = 0, b = 0;
};

Lab oklab(double r, double g, double b) {
  const double l = root(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b, 3);
  const double m = root(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b, 3);
  const double s = root(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b, 3);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Lab oklab(const gif::Rgb& c) { return oklab(toLinear(c.r), toLinear(c.g), toLinear(c.b)); }

double distance(const Lab& x, const Lab& y) {
  return (x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b);
}

int nearestLab(const Lab& c, const std::array<Lab, 16>& palette, int count) {
  int best = 0;
  for (int i = 1; i < count; ++i)
    if (distance(c, palette[i]) < distance(c, palette[best])) best = i;
  return best;
}

// The terminal colour of every shown bin, chosen with Floyd-Steinberg error
// diffusion in OKLab, in serpentine order; -1 where the picture is clear.
// Most of what a colour misses of its bin is spread to the neighbours still
// to come, so areas between two terminal colours show as a mix of both.
std::vector<int> ditheredColours(const std::vector<Bin>& bins, int cols, int rows, int count) {
  std::array<Lab, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = oklab(kTerminalPalette[i]);
  std::vector<Lab> want(bins.size());
  for (std::size_t i = 0; i < bins.size(); ++i) want[i] = oklab(bins[i].mean());
  std::vector<int> chosen(bins.size(), -1);
  for (int y = 0; y < rows; ++y) {
    const bool leftward = y % 2 == 1;
    for (int k = 0; k < cols; ++k) {
      const int x = leftward ? cols - 1 - k : k;
      const std::size_t at = std::size_t(y) * cols + x;
      if (!bins[at].shown()) continue;
      const int c = nearestLab(want[at], palette, count);
      chosen[at] = c;
      const Lab err{(want[at].l - palette[c].l) * kDiffused, (want[at].a - palette[c].a) * kDiffused,
                    (want[at].b - palette[c].b) * kDiffused};
      const int ahead = leftward ? -1 : 1;
      const auto spread = [&](int dx, int dy, double weight) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || nx >= cols || ny >= rows) return;
        const std::size_t n = std::size_t(ny) * cols + nx;
        if (!bins[n].shown()) return;
        want[n].l += err.l * weight, want[n].a += err.a * weight, want[n].b += err.b * weight;
      };
      spread(ahead, 0, 7.0 / 16);
      spread(-ahead, 1, 3.0 / 16);
      spread(0, 1, 5.0 / 16);
      spread(ahead, 1, 1.0 / 16);
    }
  }
  return chosen;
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
      bin.r += toLinear(rgb.r), bin.g += toLinear(rgb.g), bin.b += toLinear(rgb.b), ++bin.opaque;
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
  const std::vector<int> chosen = ditheredColours(bins, cols, binRows, colours.count);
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
      const int t = chosen[std::size_t(r) * cols + c];
      const int b = chosen[std::size_t(r + 1) * cols + c];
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
