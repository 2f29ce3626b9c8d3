#pragma once
// The colours the screens name, as attributes of the default palette. Where a
// background is given as an EGA colour value, values 0, 1 and 4 show the same
// black, blue and red as these attributes.
namespace pix {

inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kLightGrey = 7;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

}  // namespace pix
