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
  const Shape shapes[] = {{"wide", still(600, 20)},  {"tall", still(20, 600)},     {"tiny", still(1, 1, "89a", 2)},
                          {"square", still(64, 64)}, {"animation", animation(5)}};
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
    EXPECT_NE(row.find("\u2591"), std::string::npos) << row;             // red is a dim shade
  }

  Colours ansi;
  ansi.count = 16;
  ansi.setForeground = "\x1b[3%p1%dm";
  ansi.setBackground = "\x1b[4%p1%dm";
  ansi.reset = "\x1b[m";
  const Picture colour = picture(s, 20, 5, ansi);
  ASSERT_EQ(colour.rows.size(), 5u);
  EXPECT_NE(colour.rows[0].find("\x1b[31m\x1b[41m\u2580"), std::string::npos);  // red above red
  EXPECT_EQ(colour.rows[0].find("\u2591"), std::string::npos);
}

}  // namespace
}  // namespace pixtrim::test
