#pragma once
// Where the EGA picture goes in the window and when the cursor shows. The
// monitor showed the 640x350 picture at 4:3, so its pixels are taller than
// wide; the window keeps that shape and fills the rest with black.
#include "platform/console/cursor_blink.h"

namespace pix {

struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box&) const = default;
};

// The window's first size: 1280x960, or the largest 4:3 size that fits the
// desktop's usable area when that is smaller.
Size initialWindowSize(Size usable);

// The largest 4:3 picture centred in an output of that size.
Box pictureBox(Size output);

// The picture is first enlarged by whole pixels (crisp, every EGA pixel the
// same size) to at least the picture box, then smoothly reduced to it.
Size prescaleFactors(Box picture);

}  // namespace pix
