// Snapshots read back: every glyph reads as its code, blanks and odd cells as they should.
#include "platform/console/snapshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "platform/console/font.h"
#include "support/shell_run.h"

namespace pix {
namespace {

bool printable(int c) { return c >= 32 && c <= 126; }

// The code a glyph must read as: among all codes drawn alike, printable ASCII
// first, then the lowest.
int expectedReading(int code) {
  int best = code;
  for (int other = 0; other < 256; ++other)
    if (glyph(std::uint8_t(other)) == glyph(std::uint8_t(code))) {
      const bool po = printable(other), pb = printable(best);
      if (po != pb ? po : other < best) best = other;
    }
  return best;
}

bool fontHas(const Glyph& g) {
  for (int c = 0; c < 256; ++c)
    if (glyph(std::uint8_t(c)) == g) return true;
  return false;
}

// Draws a bitmap into a graphics-mode cell.
void drawCell(EgaModel& m, int row0, int col0, const Glyph& g, std::uint8_t fg, std::uint8_t bg) {
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 8; ++x) m.setPixel(col0 * 8 + x, row0 * 14 + y, (g[y] & (0x80 >> x)) ? fg : bg);
}

Glyph inverse(Glyph g) {
  for (auto& r : g) r = std::uint8_t(~r);
  return g;
}

int inkOf(const Glyph& g) {
  int n = 0;
  for (auto r : g) n += __builtin_popcount(r);
  return n;
}

class SnapshotTest : public ::testing::Test {
 protected:
  EgaModel model;
  const Rgb grey = egaRgb(7), black = egaRgb(0), yellow = egaRgb(62), blue = egaRgb(1);
};

TEST_F(SnapshotTest, EveryCodeReadsAsItsGlyphOrTheGlyphItLooksLike) {
  // Each glyph drawn light on dark reads as itself or its preferred twin; a
  // glyph covering most of its cell reads with its colours the other way round
  // (as its inverse twin when the font has one).
  for (int code = 0; code < 256; ++code) {
    model.setCell(0, 0, Cell{std::uint8_t(code), 0x0E});  // yellow on black
    const CellReading r = readCell(model, 0, 0);
    const Glyph& g = glyph(std::uint8_t(code));
    const int ink = inkOf(g);
    SCOPED_TRACE(code);
    ASSERT_TRUE(r.isGlyph);
    if (ink == 0 || ink == 112) {
      EXPECT_EQ(r.code, ' ');
      continue;
    }
    if (ink < 56) {
      EXPECT_EQ(r.code, expectedReading(code));
      EXPECT_EQ(r.fg, yellow);
      EXPECT_EQ(r.bg, black);
    } else if (ink > 56 && fontHas(inverse(g))) {
      // The majority colour is the background: the inverse glyph, black on yellow.
      int inv = 0;
      while (glyph(std::uint8_t(inv)) != inverse(g)) ++inv;
      EXPECT_EQ(r.code, expectedReading(inv));
      EXPECT_EQ(r.fg, black);
      EXPECT_EQ(r.bg, yellow);
    } else if (ink > 56) {
      EXPECT_EQ(r.code, expectedReading(code));
      EXPECT_EQ(r.fg, yellow);
      EXPECT_EQ(r.bg, black);
    }
  }
}

TEST_F(SnapshotTest, GraphicsCellsReadLikeTextCells) {
  // The same glyph drawn as pixels reads exactly as the text cell does.
  EgaModel graphics;
  graphics.setMode(ScreenMode::Graphics);
  for (int code = 0; code < 256; ++code) {
    model.setCell(0, 0, Cell{std::uint8_t(code), 0x1E});
    drawCell(graphics, 0, 0, glyph(std::uint8_t(code)), 14, 1);
    const CellReading t = readCell(model, 0, 0), g = readCell(graphics, 0, 0);
    SCOPED_TRACE(code);
    EXPECT_EQ(t.isGlyph, g.isGlyph);
    EXPECT_EQ(t.code, g.code);
    EXPECT_EQ(t.fg, g.fg);
    EXPECT_EQ(t.bg, g.bg);
  }
}

TEST_F(SnapshotTest, InverseVideoTakesTheMajorityColourAsBackground) {
  model.setCell(3, 4, Cell{'A', 0x70});  // black on grey
  CellReading r = readCell(model, 3, 4);
  EXPECT_TRUE(r.isGlyph);
  EXPECT_EQ(r.code, 'A');
  EXPECT_EQ(r.fg, black);
  EXPECT_EQ(r.bg, grey);

  // The inverse bullet is drawn as the bullet's inverse: it reads as a bullet.
  ASSERT_EQ(glyph(8), inverse(glyph(7)));
  model.setCell(3, 5, Cell{8, 0x07});
  r = readCell(model, 3, 5);
  EXPECT_EQ(r.code, 7);
  EXPECT_EQ(r.fg, black);
  EXPECT_EQ(r.bg, grey);
}

TEST_F(SnapshotTest, HalfCellTiesTryBothWaysAndTakeTheLowerCode) {
  struct Case {
    std::uint8_t code, expected;
    bool swapped;
  } cases[] = {
      {221, 221, false},  // left half: itself
      {222, 221, true},   // right half: the left half, colours exchanged
      {220, 220, false},  // lower half
      {223, 220, true},   // upper half
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    ASSERT_EQ(inkOf(glyph(c.code)), 56);
    model.setCell(0, 0, Cell{c.code, 0x1E});  // yellow on blue
    const CellReading r = readCell(model, 0, 0);
    EXPECT_TRUE(r.isGlyph);
    EXPECT_EQ(r.code, c.expected);
    EXPECT_EQ(r.fg, c.swapped ? blue : yellow);
    EXPECT_EQ(r.bg, c.swapped ? yellow : blue);
  }
}

TEST_F(SnapshotTest, OneColourCellsReadBlank) {
  model.setCell(0, 0, Cell{219, 0x04});  // full block: one colour
  model.setCell(0, 1, Cell{0, 0x4F});
  model.setCell(0, 2, Cell{'X', 0x44});  // glyph in the background colour
  model.setPaletteEntry(3, 7);           // two attributes showing the same colour
  model.setCell(0, 3, Cell{'X', 0x37});
  for (int c = 0; c < 4; ++c) {
    const CellReading r = readCell(model, 0, c);
    EXPECT_TRUE(r.isGlyph) << c;
    EXPECT_EQ(r.code, ' ') << c;
  }
  EXPECT_EQ(readCell(model, 0, 0).bg, egaRgb(4));
  EXPECT_EQ(readCell(model, 0, 3).bg, grey);
}

TEST_F(SnapshotTest, GraphicsCellsReadThroughThePalette) {
  model.setMode(ScreenMode::Graphics);
  model.setPaletteEntry(0, 9);  // a background colour set the way the Shell does
  drawCell(model, 24, 79, glyph('Z'), 15, 0);
  CellReading r = readCell(model, 24, 79);
  EXPECT_TRUE(r.isGlyph);
  EXPECT_EQ(r.code, 'Z');
  EXPECT_EQ(r.fg, egaRgb(63));
  EXPECT_EQ(r.bg, egaRgb(9));

  // One stray pixel more and it is no glyph of the font.
  Glyph stray = glyph('Z');
  stray[0] ^= 0x01;
  ASSERT_FALSE(fontHas(stray));
  drawCell(model, 0, 0, stray, 15, 0);
  r = readCell(model, 0, 0);
  EXPECT_FALSE(r.isGlyph);
  EXPECT_EQ(r.fg, egaRgb(63));
  EXPECT_EQ(r.bg, egaRgb(9));

  // Three colours: not a character; fg and bg are the two largest colours.
  drawCell(model, 0, 1, glyph('Z'), 14, 2);
  model.setPixel(8, 0, 4);
  r = readCell(model, 0, 1);
  EXPECT_FALSE(r.isGlyph);
  EXPECT_EQ(r.bg, model.colourOf(2));
  EXPECT_EQ(r.fg, model.colourOf(14));
}

TEST_F(SnapshotTest, ScreenTextIsTwentyFiveFullLinesOfUtf8) {
  model.setCell(0, 0, Cell{'H', 0x07});
  model.setCell(0, 1, Cell{'i', 0x07});
  model.setCell(1, 0, Cell{0x82, 0x07});  // é
  model.setCell(1, 1, Cell{205, 0x07});   // ═
  model.setCell(1, 2, Cell{201, 0x07});   // ╔
  model.setCell(1, 3, Cell{0xE1, 0x07});  // ß
  model.setCell(2, 79, Cell{'!', 0x07});

  std::istringstream in(screenText(model));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "Hi" + std::string(78, ' '));
  EXPECT_EQ(lines[1], "é═╔ß" + std::string(76, ' '));
  EXPECT_EQ(lines[2], std::string(79, ' ') + "!");
  EXPECT_EQ(lines[24], std::string(80, ' '));
  EXPECT_EQ(screenText(model).back(), '\n');
}

TEST_F(SnapshotTest, NonGlyphCellsReadAsReplacementCharacter) {
  model.setMode(ScreenMode::Graphics);
  for (int x = 0; x < 8; ++x) model.setPixel(x, 14, std::uint8_t(x + 1));  // eight colours in a row
  const std::string text = screenText(model);
  const std::string line1 = text.substr(81, text.find('\n', 81) - 81);
  EXPECT_EQ(line1, "\xEF\xBF\xBD" + std::string(79, ' '));
}

TEST(Utf8, EncodesEveryLength) {
  EXPECT_EQ(utf8(U'A'), "A");
  EXPECT_EQ(utf8(0xE9), "\xC3\xA9");
  EXPECT_EQ(utf8(0x2550), "\xE2\x95\x90");
  EXPECT_EQ(utf8(0x1F600), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8(0xD800), "\xEF\xBF\xBD");  // a lone surrogate is no character
}

struct PngPixels {
  png_uint_32 width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb at(int x, int y) const {
    const std::uint8_t* p = &rgb[(y * width + x) * 3];
    return Rgb{p[0], p[1], p[2]};
  }
};

PngPixels readPng(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error(image.message);
  PngPixels out;
  out.width = image.width;
  out.height = image.height;
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLOR, PNG_FORMAT_FLAG_COLOR);
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    throw std::runtime_error(image.message);
  }
  return out;
}

TEST_F(SnapshotTest, SnapshotWritesTheScreenAsShownAndItsText) {
  test::TempDir dir;
  model.setCell(0, 0, Cell{219, 0x04});  // red full block
  model.setCell(0, 1, Cell{'A', 0x1E});  // yellow on blue
  model.setPaletteEntry(4, 36);          // red shown as a lighter red
  writeSnapshot(model, dir.path(), "shot");

  const PngPixels png = readPng(dir.path() + "/shot.png");
  ASSERT_EQ(png.width, 640u);
  ASSERT_EQ(png.height, 350u);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(png.at(x, y), egaRgb(36)) << x << "," << y;
  auto shown = std::make_unique<std::array<Rgb, 640 * 350>>();
  model.render(*shown);
  int differing = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) differing += !(png.at(x, y) == (*shown)[y * 640 + x]);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(png.at(639, 349), black);

  EXPECT_EQ(test::readFile(dir.path() + "/shot.txt"), screenText(model));
  EXPECT_EQ(screenText(model).substr(0, 3), " A ");
}

TEST_F(SnapshotTest, SnapshotIntoAMissingFolderFails) {
  test::TempDir dir;
  EXPECT_THROW(writeSnapshot(model, dir.path() + "/absent", "x"), std::runtime_error);
}

}  // namespace
}  // namespace pix
