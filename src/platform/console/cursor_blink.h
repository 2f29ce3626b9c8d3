#pragma once
// When and where the text cursor shows: one rule for every picture of the
// screen that draws it (the window, the session's animation).
#include <cmath>

namespace pix {

// The cursor blinks as the adapter's did: 16 frames of 60 Hz on, 16 off,
// counted from time 0.
inline constexpr double kBlinkHalfPeriodSeconds = 16.0 / 60.0;
inline bool cursorLit(double t) { return std::fmod(std::floor(t / kBlinkHalfPeriodSeconds), 2.0) == 0.0; }
// The next time after t at which the cursor turns on or off.
inline double nextBlinkChange(double t) {
  return (std::floor(t / kBlinkHalfPeriodSeconds) + 1.0) * kBlinkHalfPeriodSeconds;
}

// Scan lines of the cell the underline cursor covers (0-based, of 14).
inline constexpr int kCursorFirstLine = 11, kCursorLastLine = 12;

}  // namespace pix
