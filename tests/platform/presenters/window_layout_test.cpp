// The window's size, the picture's place in it and the cursor's blink.
#include "platform/presenters/window_layout.h"

#include <gtest/gtest.h>

namespace pix {
namespace {

// The window is the largest 4:3 size that fits, in whole steps of 4x3 and at most 1280x960. A
// height of 740 holds 246 steps, hence 984x738; 3x2 holds none and still gets one step.
TEST(WindowLayout, FirstWindowSize) {
  struct Case {
    Size usable, want;
  };
  const Case cases[] = {
      {{1920, 1050}, {1280, 960}}, {{1280, 960}, {1280, 960}}, {{1366, 738}, {984, 738}},
      {{1024, 740}, {984, 738}},   {{800, 1200}, {800, 600}},  {{3, 2}, {4, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(initialWindowSize(c.usable), c.want) << c.usable.w << "x" << c.usable.h;
}

// Spare space is halved: 1920 less 1440 leaves 240 on the left. An odd spare pixel, as in 641,
// goes to the right.
TEST(WindowLayout, PictureIsFourByThreeCentred) {
  struct Case {
    Size out;
    Box want;
  };
  const Case cases[] = {
      {{1280, 960}, {0, 0, 1280, 960}},
      {{1920, 1080}, {240, 0, 1440, 1080}},
      {{1000, 1000}, {0, 125, 1000, 750}},
      {{641, 480}, {0, 0, 640, 480}},
      {{0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(pictureBox(c.out), c.want) << c.out.w << "x" << c.out.h;
}

// Each axis has its own factor, rounded up: width 1280 gives 2, but 1440 already needs 3.
TEST(WindowLayout, WholePixelEnlargementReachesTheBox) {
  struct Case {
    Box box;
    Size want;
  };
  const Case cases[] = {{{0, 0, 1280, 960}, {2, 3}},
                        {{0, 0, 640, 480}, {1, 2}},
                        {{0, 0, 1440, 1080}, {3, 4}},
                        {{0, 0, 320, 240}, {1, 1}},
                        {{0, 0, 1920, 1440}, {3, 5}}};
  for (const Case& c : cases) EXPECT_EQ(prescaleFactors(c.box), c.want) << c.box.w;
}

// The cursor is lit in even half periods and dark in odd ones, counted from time 0.
TEST(WindowLayout, CursorBlinksOnATimetable) {
  const double h = kBlinkHalfPeriodSeconds;
  EXPECT_TRUE(cursorLit(0.0));
  EXPECT_TRUE(cursorLit(h * 0.99));
  EXPECT_FALSE(cursorLit(h * 1.01));
  EXPECT_FALSE(cursorLit(h * 1.99));
  EXPECT_TRUE(cursorLit(h * 2.01));
  EXPECT_DOUBLE_EQ(nextBlinkChange(0.0), h);
  EXPECT_DOUBLE_EQ(nextBlinkChange(h * 1.5), 2 * h);
  // Far into a run the change times still lie ahead and alternate the state.
  const double t = 86400.123;
  const double next = nextBlinkChange(t);
  EXPECT_GT(next, t);
  EXPECT_LE(next - t, h);
  // Looks slightly past the change, so that rounding at this size of t cannot leave the sample
  // just before it.
  EXPECT_NE(cursorLit(t), cursorLit(next + 1e-6));
}

}  // namespace
}  // namespace pix
