// A job's output fits the Shell's screen: at most ten lines below its timing
// note, none wider than the screen, whatever the picture's shape.
#include <gtest/gtest.h>

#include "gif/gif.h"
#include "pixtrim/paths.h"
#include "pixtrim/picture.h"
#include "pixtrim/pixtrim_fixture.h"

namespace pixtrim::test {
namespace {

TEST(PixtrimOutput, AJobFitsTenLinesOfEightyColumns) {
  struct Shape {
    const char* name;
    gif::Stream s;
  };
  const Shape shapes[] = {{"wide", still(600, 20)},
                          {"tall", still(20, 600)},
                          {"tiny", still(1, 1, "89a", 2)},
                          {"square", still(64, 64)},
                          {"animation", animation(5)}};
  Folder f;
  Program program(f);
  const std::string longDir = std::string(60, 'd') + "/" + std::string(50, 'e');
  for (const Shape& sh : shapes)
    for (const char* sw : {"-m1", "-t", "-i"}) {
      SCOPED_TRACE(std::string(sh.name) + " " + sw);
      const std::string src = writeGif(f, longDir + "/" + sh.name + ".gif", sh.s);
      const Result r = program.run({sw, src, f / (std::string(sh.name) + sw + ".gif")});
      ASSERT_EQ(r.status, 0) << r.err;
      const auto lines = r.outLines();
      EXPECT_LE(lines.size(), 10u) << r.out;
      EXPECT_GE(lines.size(), 2u) << r.out;
      for (const auto& l : lines) EXPECT_LE(columns(l), 79u) << l;
    }
}

// The colours a terminal shows for each cell's upper and lower half, from
// the "\x1b[3Nm" / "\x1b[4Nm" / "\x1b[9Nm" / "\x1b[10Nm" sequences the
// rows carry; -1 where the cell shows no colour.
std::vector<std::vector<int>> halves(const Picture& pic) {
  std::vector<std::vector<int>> out;
  for (const std::string& row : pic.rows) {
    std::vector<int> upper, lower;
    int fg = -1, bg = -1;
    for (std::size_t i = 0; i < row.size();) {
      if (row[i] == '\x1b') {
        const std::size_t m = row.find('m', i);
        const std::string code = row.substr(i + 2, m - i - 2);
        const int n = code.empty() ? -1 : std::stoi(code);
        if (n < 0)
          fg = bg = -1;
        else if (n >= 30 && n < 38)
          fg = n - 30;
        else if (n >= 40 && n < 48)
          bg = n - 40;
        else if (n >= 90 && n < 98)
          fg = n - 90 + 8;
        else if (n >= 100 && n < 108)
          bg = n - 100 + 8;
        i = m + 1;
        continue;
      }
      if (row.compare(i, 3, "\u2580") == 0) {
        upper.push_back(fg), lower.push_back(bg), i += 3;
      } else if (row.compare(i, 3, "\u2584") == 0) {
        upper.push_back(-1), lower.push_back(fg), i += 3;
      } else {
        upper.push_back(-1), lower.push_back(-1), i += 1;
      }
    }
    out.push_back(upper);
    out.push_back(lower);
  }
  return out;
}

Colours ansi16() {
  Colours c;
  c.count = 16;
  // As xterm's entry has it: the bright eight as 90-97 and 100-107.
  c.setForeground = "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m";
  c.setBackground = "\x1b[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m";
  c.reset = "\x1b[m";
  return c;
}

TEST(PixtrimPicture, ColourOnlyWhenTheTerminalHasIt) {
  // Left half red, right half transparent.
  gif::Stream s = still(40, 20, "89a", 4);
  s.global->colours = {{255, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  auto& im = std::get<gif::Image>(s.blocks[0]);
  im.control = gif::GraphicControl{};
  im.control->transparent = 1;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) im.pixels[std::size_t(y) * 40 + x] = x < 20 ? 0 : 1;

  const Picture mono = picture(s, 20, 5, Colours{});
  ASSERT_EQ(mono.columns, 20);
  ASSERT_EQ(mono.rows.size(), 5u);
  for (const auto& row : mono.rows) {
    EXPECT_EQ(row.find('\x1b'), std::string::npos);
    EXPECT_EQ(columns(row), 20u);
    EXPECT_EQ(row.substr(row.size() - 10), std::string(10, ' ')) << row;  // transparent: blank
    EXPECT_NE(row.find("\u2591"), std::string::npos) << row;              // red is a dim shade
  }

  const Picture colour = picture(s, 20, 5, ansi16());
  ASSERT_EQ(colour.rows.size(), 5u);
  // Red in the halves of the left half, nothing on the right.
  EXPECT_EQ(colour.rows[0].find("\u2591"), std::string::npos);
  for (const auto& row : halves(colour)) {
    ASSERT_EQ(row.size(), 20u);
    for (std::size_t x = 0; x < 20; ++x)
      EXPECT_TRUE(x < 10 ? row[x] == 1 || row[x] == 9 : row[x] == -1) << x << ": " << row[x];
  }
}

TEST(PixtrimPicture, ASkyAndASunLandOnBlueAndYellow) {
  // A sky-blue picture, a sun-yellow disc low in the middle, a dark ground.
  gif::Stream s = still(160, 100, "89a", 4);
  s.global->colours = {{110, 170, 235}, {255, 215, 40}, {40, 30, 20}, {0, 0, 0}};
  auto& im = std::get<gif::Image>(s.blocks[0]);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x) {
      const int dx = x - 80, dy = y - 55;
      im.pixels[std::size_t(y) * 160 + x] = y >= 80 ? 2 : dx * dx + dy * dy < 18 * 18 ? 1 : 0;
    }
  const Picture pic = picture(s, 40, 6, ansi16());
  ASSERT_EQ(pic.rows.size(), 6u);
  const auto px = halves(pic);
  ASSERT_EQ(px.size(), 12u);
  const int cols = int(px[0].size());
  EXPECT_EQ(cols, pic.columns);
  EXPECT_NEAR(cols, 19, 1);  // 12 half rows at 160:100
  // What the terminal shows, mixed over a region, as the eye mixes neighbours.
  static const int kRgb[16][3] = {{0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
                                  {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
                                  {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
                                  {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};
  struct Mix {
    int r = 0, g = 0, b = 0, n = 0, pure = 0;
  } sky, sun, ground;
  const auto add = [&](Mix& m, int c, std::initializer_list<int> kind) {
    ASSERT_GE(c, 0);
    m.r += kRgb[c][0], m.g += kRgb[c][1], m.b += kRgb[c][2], ++m.n;
    for (int k : kind) m.pure += c == k;
  };
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < cols; ++x) {
      const int c = px[std::size_t(y)][std::size_t(x)];
      const int dx = x - cols / 2, dy = y - 6;
      if (y < 3) add(sky, c, {4, 6, 12, 14});
      if (dx * dx + dy * dy <= 1) add(sun, c, {11, 3, 15});
      if (y >= 10) add(ground, c, {0, 8});
    }
  // The sky mixes to a light blue, with blue and cyan among its colours.
  EXPECT_GT(sky.b, sky.r + 30 * sky.n) << sky.r / sky.n << " " << sky.g / sky.n << " " << sky.b / sky.n;
  EXPECT_GE(sky.b, sky.g);
  EXPECT_GE(sky.pure * 3, sky.n) << sky.pure << " of " << sky.n;
  // The sun is yellow: red and green high and alike, blue well below them.
  EXPECT_GT(sun.r, sun.b + 60 * sun.n) << sun.r / sun.n << " " << sun.g / sun.n << " " << sun.b / sun.n;
  EXPECT_GT(sun.g, sun.b + 60 * sun.n);
  EXPECT_GT(sun.r, 180 * sun.n);
  EXPECT_GE(sun.pure * 2, sun.n) << sun.pure << " of " << sun.n;
  // The ground is dark and takes neither the sky's colours nor the sun's.
  EXPECT_LE(ground.r + ground.g + ground.b, 255 * ground.n);  // no lighter than dark grey
  EXPECT_GE(ground.pure * 10, ground.n * 8) << ground.pure << " of " << ground.n;
}

TEST(PixtrimPicture, TheColourPictureKeepsToItsRows) {
  for (const auto& [w, h] : {std::pair{20, 600}, {600, 20}, {1, 1}, {64, 64}}) {
    const Picture pic = picture(still(w, h), 60, 6, ansi16());
    EXPECT_LE(pic.rows.size(), 6u) << w << "x" << h;
    EXPECT_LE(pic.columns, 60) << w << "x" << h;
    for (const auto& row : halves(pic)) EXPECT_EQ(int(row.size()), pic.columns) << w << "x" << h;
  }
}

}  // namespace
}  // namespace pixtrim::test
