// Code page 437 both ways, and the font's glyph for every code.
#include <gtest/gtest.h>

#include "platform/console/font.h"

namespace pix {
namespace {

TEST(Cp437, MapsBothWays) {
  struct Case {
    std::uint8_t code;
    char32_t cp;
  } cases[] = {{1, 0x263A},    {7, 0x2022},    {31, 0x25BC},   {'A', U'A'},    {127, 0x2302},  {0x80, 0x00C7},
               {0xB0, 0x2591}, {0xC9, 0x2554}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFE, 0x25A0}, {0xFF, 0x00A0}};
  for (const Case& c : cases) {
    EXPECT_EQ(cp437ToUnicode(c.code), c.cp) << int(c.code);
    EXPECT_EQ(unicodeToCp437(c.cp), c.code) << int(c.code);
  }
  EXPECT_EQ(cp437ToUnicode(0), U' ');  // the NUL cell shows as a blank
  for (int code = 1; code < 256; ++code) EXPECT_EQ(unicodeToCp437(cp437ToUnicode(std::uint8_t(code))), code);
}

TEST(Cp437, OtherCodePointsHaveNoCode) {
  EXPECT_EQ(unicodeToCp437(0x4E00), -1);
  EXPECT_EQ(unicodeToCp437(0x20AC), -1);  // the euro sign came after this code page
  EXPECT_EQ(unicodeToCp437(0x110000), -1);
  EXPECT_EQ(unicodeToCp437(0x03B2), 0xE1);  // beta shares the sharp s
  EXPECT_EQ(unicodeToCp437(U'\t'), 9);      // control characters stand for themselves
}

TEST(Font, FullBlockFillsTheCellAndEveryCharacterHasAGlyphOfItsOwn) {
  for (auto row : glyph(219)) EXPECT_EQ(row, 0xFF);
  for (auto row : glyph(0)) EXPECT_EQ(row, 0x00);
  for (int code = 1; code < 256; ++code) {
    if (code == ' ' || code == 0xFF) continue;
    bool ink = false;
    for (auto row : glyph(std::uint8_t(code))) ink |= row != 0;
    EXPECT_TRUE(ink) << code;
  }
  // No two characters look alike: not the triangles and the arrows, not the
  // double frames and the single ones.
  for (int a = 1; a < 255; ++a)
    for (int b = a + 1; b < 255; ++b)
      if (a != ' ' && b != ' ') {
        EXPECT_NE(glyph(std::uint8_t(a)), glyph(std::uint8_t(b))) << a << " and " << b;
      }
  EXPECT_NE(glyph(205), glyph(196));
  EXPECT_NE(glyph(186), glyph(179));
  EXPECT_NE(glyph(201), glyph(218));
}

}  // namespace
}  // namespace pix
