// EGA colours as a terminal's colours: truecolor, 256 colours, 16 or 8.
#include "platform/presenters/term_colour.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace pix {

namespace {

// The steps are uneven (95 first, then 40 each), so a level has to be searched for rather than
// found by division.
constexpr std::array<int, 6> kCube = {0, 95, 135, 175, 215, 255};

// Squared distance is enough for comparing and stays in integers; its largest value, 3 * 255 *
// 255, fits an int easily.
int distance(Rgb a, int r, int g, int b) {
  const int dr = a.r - r, dg = a.g - g, db = a.b - b;
  return dr * dr + dg * dg + db * db;
}

int nearestCubeLevel(int v) {
  int best = 0;
  // A tie keeps the lower level: 115 lies 20 from both 95 and 135 and gives level 1.
  for (int i = 1; i < 6; ++i)
    if (std::abs(kCube[i] - v) < std::abs(kCube[best] - v)) best = i;
  return best;
}

// The basic colours in ANSI order as a VGA shows them (brown for dark yellow).
Rgb basic(int i) {
  // The order carries meaning for sgrColour: the low three bits are the hue and adding 8 gives its
  // bright form.
  static constexpr std::array<Rgb, 16> table = {{
      {0x00, 0x00, 0x00},
      {0xAA, 0x00, 0x00},
      {0x00, 0xAA, 0x00},
      {0xAA, 0x55, 0x00},
      {0x00, 0x00, 0xAA},
      {0xAA, 0x00, 0xAA},
      {0x00, 0xAA, 0xAA},
      {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55},
      {0xFF, 0x55, 0x55},
      {0x55, 0xFF, 0x55},
      {0xFF, 0xFF, 0x55},
      {0x55, 0x55, 0xFF},
      {0xFF, 0x55, 0xFF},
      {0x55, 0xFF, 0xFF},
      {0xFF, 0xFF, 0xFF},
  }};
  return table[i];
}

}  // namespace

// COLORTERM can only raise the answer; null or any other value leaves the decision to the flag and
// the number of colours, where fewer than 8 means none.
ColourDepth colourDepthFor(const char* colorterm, bool rgbFlag, int colours) {
  if (colorterm) {
    const std::string_view ct(colorterm);
    if (ct == "truecolor" || ct == "24bit") return ColourDepth::TrueColour;
  }
  if (rgbFlag || colours >= 0x1000000) return ColourDepth::TrueColour;
  if (colours >= 256) return ColourDepth::Palette256;
  if (colours >= 16) return ColourDepth::Basic16;
  if (colours >= 8) return ColourDepth::Basic8;
  return ColourDepth::None;
}

int nearest256(Rgb c) {
  const int r = nearestCubeLevel(c.r), g = nearestCubeLevel(c.g), b = nearestCubeLevel(c.b);
  // For 255,85,85 the levels are 5, 1 and 1, giving 16 + 180 + 6 + 1 = 203.
  const int cube = 16 + 36 * r + 6 * g + b;
  const int cubeDistance = distance(c, kCube[r], kCube[g], kCube[b]);
  // Greys 232..255 run from 8 to 238 in steps of 10.
  const int mean = (c.r + c.g + c.b) / 3;
  // Adding 5 rounds to the nearest step. Grey 170 gives step 16, which is grey 168 and index 248,
  // closer than the cube's 175. White would give 25 and is held at 23.
  int step = (mean - 8 + 5) / 10;
  step = step < 0 ? 0 : step > 23 ? 23 : step;
  const int grey = 8 + 10 * step;
  return distance(c, grey, grey, grey) < cubeDistance ? 232 + step : cube;
}

namespace {
// Searches only the first count entries, so 8 leaves out the bright colours; on a tie the lower
// index stays.
int nearestBasic(Rgb c, int count) {
  int best = 0;
  for (int i = 1; i < count; ++i) {
    const Rgb b = basic(i), n = basic(best);
    if (distance(c, b.r, b.g, b.b) < distance(c, n.r, n.g, n.b)) best = i;
  }
  return best;
}
}  // namespace

int nearest16(Rgb c) { return nearestBasic(c, 16); }
int nearest8(Rgb c) { return nearestBasic(c, 8); }

std::string sgrColour(Rgb c, bool foreground, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::TrueColour:
      return std::string(foreground ? "38;2;" : "48;2;") + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" +
             std::to_string(c.b);
    case ColourDepth::Palette256:
      return std::string(foreground ? "38;5;" : "48;5;") + std::to_string(nearest256(c));
    case ColourDepth::Basic16: {
      const int i = nearest16(c);
      // Bright colours lie 60 above the normal ones: index 9 is 91 as foreground and 101 as
      // background.
      return std::to_string((foreground ? 30 : 40) + (i & 7) + (i >= 8 ? 60 : 0));
    }
    case ColourDepth::Basic8: {
      // Such terminals (the Linux console) show bold as bright and have
      // no bright backgrounds.
      if (!foreground) return std::to_string(40 + nearest8(c));
      const int i = nearest16(c);
      // A normal colour must send 22 to switch off the bold that an earlier bright foreground may
      // have left on.
      return std::string(i >= 8 ? "1;" : "22;") + std::to_string(30 + (i & 7));
    }
    case ColourDepth::None: return {};
  }
  return {};
}

}  // namespace pix
