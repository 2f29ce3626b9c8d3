#pragma once
// The colours a snapshot shows, by the EGA colour values behind them.
#include "platform/console/ega_model.h"
#include "support/shell_run.h"

namespace pix::test {

inline constexpr Rgb kBlack = egaRgb(0);
inline constexpr Rgb kBlue = egaRgb(1);
inline constexpr Rgb kRed = egaRgb(4);
inline constexpr Rgb kMagenta = egaRgb(5);
inline constexpr Rgb kLightGrey = egaRgb(7);
inline constexpr Rgb kCrimson = egaRgb(12);
inline constexpr Rgb kDarkCyan = egaRgb(24);
inline constexpr Rgb kOrange = egaRgb(38);
inline constexpr Rgb kLightGreen = egaRgb(58);
inline constexpr Rgb kLightCyan = egaRgb(59);
inline constexpr Rgb kLightRed = egaRgb(60);
inline constexpr Rgb kYellow = egaRgb(62);
inline constexpr Rgb kWhite = egaRgb(63);

// Some pixel of a cell (1-based) in the colour: a glyph's stroke.
inline bool cellHasColour(const Snapshot& s, int row, int col, Rgb colour) {
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 8; ++x)
      if (s.at((col - 1) * 8 + x, (row - 1) * 14 + y) == colour) return true;
  return false;
}

// Every pixel of a cell in the colour.
inline bool cellAll(const Snapshot& s, int row, int col, Rgb colour) {
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 8; ++x)
      if (s.at((col - 1) * 8 + x, (row - 1) * 14 + y) != colour) return false;
  return true;
}

}  // namespace pix::test
