// The window's size, where the picture sits in it, and the cursor's blink.
#include "platform/presenters/window_layout.h"

#include <algorithm>
#include <cmath>

namespace pix {

namespace {
constexpr int kPictureW = 640, kPictureH = 350;
}

Size initialWindowSize(Size usable) {
  if (usable.w >= 1280 && usable.h >= 960) return {1280, 960};
  // Multiples of 4x3 keep the shape exact.
  const int unit = std::max(1, std::min(usable.w / 4, usable.h / 3));
  return {unit * 4, unit * 3};
}

Box pictureBox(Size output) {
  if (output.w <= 0 || output.h <= 0) return {};
  int w = output.w, h = output.w * 3 / 4;
  if (h > output.h) {
    h = output.h;
  }
  w = std::min(w, h * 4 / 3);  // the rounding down of h must not widen the shape
  return {(output.w - w) / 2, (output.h - h) / 2, w, h};
}

Size prescaleFactors(Box picture) {
  auto factor = [](int shown, int source) { return std::max(1, (shown + source - 1) / source); };
  return {factor(picture.w, kPictureW), factor(picture.h, kPictureH)};
}

}  // namespace pix
