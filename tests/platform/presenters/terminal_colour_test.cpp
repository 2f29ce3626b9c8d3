// EGA colours in terminals of each colour depth.
#include <gtest/gtest.h>

#include "platform/presenters/term_colour.h"

namespace pix {
namespace {

// The rows fix which source wins. A COLORTERM of "truecolor" or "24bit" beats a description with
// only 8 colours, while an unknown value such as "yes" is ignored and the count decides. The count
// picks the largest depth it fills: 88 colours fall short of 256 and so give Basic16, while 2 or
// -1 give None.
TEST(TerminalColour, DepthFromWhatTheTerminalSays) {
  struct Case {
    const char* colorterm;
    bool rgb;
    int colours;
    ColourDepth depth;
  } cases[] = {
      {"truecolor", false, 8, ColourDepth::TrueColour}, {"24bit", false, -1, ColourDepth::TrueColour},
      {nullptr, true, 256, ColourDepth::TrueColour},    {"", false, 0x1000000, ColourDepth::TrueColour},
      {nullptr, false, 256, ColourDepth::Palette256},   {"yes", false, 256, ColourDepth::Palette256},
      {nullptr, false, 88, ColourDepth::Basic16},       {nullptr, false, 16, ColourDepth::Basic16},
      {nullptr, false, 8, ColourDepth::Basic8},         {nullptr, false, 2, ColourDepth::None},
      {nullptr, false, -1, ColourDepth::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(colourDepthFor(c.colorterm, c.rgb, c.colours), c.depth)
        << (c.colorterm ? c.colorterm : "-") << " " << c.rgb << " " << c.colours;
}

// The 256-colour answers all lie at 16 or above, in the 6x6x6 cube or the grey ramp, because
// terminals let users recolour the first sixteen. Cube levels are 0, 95, 135, 175, 215 and 255, so
// the brown AA5500 (170, 85, 0) is nearest to levels 3, 1, 0: 16 + 3*36 + 1*6 + 0 = 130.
TEST(TerminalColour, EveryEgaColourFindsItsNearestPaletteEntry) {
  struct Case {
    int ega;
    int of256, of16;
  } cases[] = {
      {0, 16, 0},     // black
      {63, 231, 15},  // white
      {1, 19, 4},     // blue 0000AA
      {4, 124, 1},    // red AA0000
      {20, 130, 3},   // brown AA5500
      {7, 248, 7},    // light grey AAAAAA: grey 168
      {56, 240, 8},   // dark grey 555555: grey 88
      {60, 203, 9},   // light red FF5555
      {62, 227, 11},  // yellow FFFF55
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearest256(egaRgb(c.ega)), c.of256) << c.ega;
    EXPECT_EQ(nearest16(egaRgb(c.ega)), c.of16) << c.ega;
  }
  // Grey 128 is exactly on the ramp, at 8 + 10*12, so the entry is 232 + 12 = 244.
  EXPECT_EQ(nearest256(Rgb{0x80, 0x80, 0x80}), 244);
  // Pure red is the cube's corner: 16 + 5*36 = 196.
  EXPECT_EQ(nearest256(Rgb{0xFF, 0, 0}), 196);
}

// The flag chooses foreground (true) or background (false). With 16 colours, entries 0 to 7 become
// 30 to 37 or 40 to 47, and 8 to 15 become 90 to 97 or 100 to 107: light red is entry 9, hence 91
// and 101.
TEST(TerminalColour, SgrParametersForEachDepth) {
  const Rgb lightRed = egaRgb(60), blue = egaRgb(1);
  EXPECT_EQ(sgrColour(lightRed, true, ColourDepth::TrueColour), "38;2;255;85;85");
  EXPECT_EQ(sgrColour(blue, false, ColourDepth::TrueColour), "48;2;0;0;170");
  EXPECT_EQ(sgrColour(lightRed, true, ColourDepth::Palette256), "38;5;203");
  EXPECT_EQ(sgrColour(blue, false, ColourDepth::Palette256), "48;5;19");
  EXPECT_EQ(sgrColour(lightRed, true, ColourDepth::Basic16), "91");
  EXPECT_EQ(sgrColour(lightRed, false, ColourDepth::Basic16), "101");
  EXPECT_EQ(sgrColour(blue, false, ColourDepth::Basic16), "44");
  EXPECT_EQ(sgrColour(egaRgb(7), true, ColourDepth::Basic16), "37");
  // Eight colours: bright foregrounds are bold, backgrounds never bright.
  EXPECT_EQ(sgrColour(lightRed, true, ColourDepth::Basic8), "1;31");
  // The 22 switches bold off. Without it a normal colour written after a bright one would stay
  // bold and look bright too.
  EXPECT_EQ(sgrColour(egaRgb(7), true, ColourDepth::Basic8), "22;37");
  EXPECT_EQ(sgrColour(egaRgb(4), false, ColourDepth::Basic8), "41");
  // White is entry 15; as a background it loses its brightness and becomes 7, the same as light
  // grey.
  EXPECT_EQ(sgrColour(egaRgb(63), false, ColourDepth::Basic8), "47");
  EXPECT_EQ(sgrColour(lightRed, true, ColourDepth::None), "");
}

// The notes page's colours (orange text, the yellow and light red frame,
// the dark cyan page) stay apart with 16 colours.
TEST(TerminalColour, TheNotesPageKeepsItsColoursApartIn16) {
  const int values[] = {38, 62, 60, 24};
  for (int a : values)
    for (int b : values)
      if (a != b) {
        // Compares the finished parameters, so two colours that round to the same of the 16
        // entries would fail here.
        EXPECT_NE(sgrColour(egaRgb(a), true, ColourDepth::Basic16),
                  sgrColour(egaRgb(b), true, ColourDepth::Basic16))
            << a << " " << b;
      }
}

}  // namespace
}  // namespace pix
