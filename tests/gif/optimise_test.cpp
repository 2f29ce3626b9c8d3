// The three methods: m3 identical by gifdiff, what the lossy ones keep, frames and tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "gif/fixtures.h"
#include "gif/gif.h"
#include "gif/writer.h"

namespace {

using giftest::Bytes;

struct Fixture {
  const char* name;
  gif::Stream stream;
};

gif::Stream animationOf(std::uint8_t disposal, bool transparent) {
  gif::Stream s;
  s.width = 20;
  s.height = 16;
  s.global = giftest::palette(8);
  s.blocks.push_back(giftest::loopExtension(2));
  for (int f = 0; f < 4; ++f) {
    gif::Image im = giftest::picture(20, 16, [&](std::size_t x, std::size_t y) {
      bool ball = (x - 3 * f - 4) * (x - 3 * f - 4) + (y - 8) * (y - 8) < 12;
      return ball ? 1 + f : transparent ? 7 : 0;
    });
    im.control = giftest::control(disposal, transparent ? std::optional<std::uint8_t>(7) : std::nullopt,
                                  std::uint16_t(5 + f));
    s.blocks.push_back(im);
  }
  return s;
}

// A background of 64 colours, then frames that each add a small disc of the
// same three colours elsewhere, keeping what is there: the corners of each
// disc's box stay as they were. The second disc's first corner shows the
// colour that becomes the discs' transparent index.
gif::Stream sprites() {
  gif::Stream s;
  s.width = 40;
  s.height = 30;
  s.global = giftest::palette(64);
  auto background = [](std::size_t x, std::size_t y) { return (x + 3 * y) % 64; };
  s.blocks.push_back(giftest::picture(40, 30, background));
  const std::size_t at[4][2] = {{2, 3}, {16, 16}, {22, 4}, {30, 20}};
  for (int f = 0; f < 4; ++f) {
    const std::size_t left = at[f][0], top = at[f][1];
    gif::Image im = giftest::picture(7, 7, [&](std::size_t x, std::size_t y) {
      const int dx = int(x) - 3, dy = int(y) - 3;
      bool inside = dx * dx + dy * dy <= 9;
      return inside ? 10 + (x + y + f) % 3 : background(left + x, top + y);
    });
    im.left = std::uint16_t(left);
    im.top = std::uint16_t(top);
    im.control = giftest::control(1);
    s.blocks.push_back(im);
  }
  return s;
}

// Two full frames of 256 colours each, from tables of their own, then a
// frame that redraws two small squares far apart in three colours: more
// colours than one table holds, so every frame has a table of its own.
gif::Stream manyColours() {
  gif::Stream s;
  s.width = s.height = 32;
  auto frame = [&](unsigned shift, unsigned seed) {
    gif::Image im = giftest::picture(32, 32, [&](auto x, auto y) { return (x * 7 + y * 32 + shift) % 256; });
    im.local = giftest::palette(256, seed);
    im.control = giftest::control(1);
    return im;
  };
  s.blocks.push_back(frame(0, 3));
  s.blocks.push_back(frame(1, 4));
  gif::Image squares = frame(1, 4);
  for (std::size_t y = 0; y < 32; ++y)
    for (std::size_t x = 0; x < 32; ++x)
      if ((x >= 2 && x < 6 && y >= 3 && y < 7) || (x >= 25 && x < 29 && y >= 24 && y < 28))
        squares.pixels[y * 32 + x] = std::uint8_t(200 + (x + y) % 3);
  s.blocks.push_back(squares);
  return s;
}

// Rows of noise that repeat by their pass of an interlaced image: stored
// interlaced, each pass is one row over and over. `stored` says how the
// source stores it.
gif::Stream byPass(bool stored) {
  gif::Stream s;
  s.width = 64;
  s.height = 48;
  s.global = giftest::palette(16);
  gif::Image rows = giftest::noise(64, 4, 7);
  gif::Image im = giftest::picture(64, 48, [&](std::size_t x, std::size_t y) {
    std::size_t pass = y % 8 == 0 ? 0 : y % 8 == 4 ? 1 : y % 2 == 0 ? 2 : 3;
    return rows.pixels[pass * 64 + x] % 16;
  });
  im.interlaced = stored;
  s.blocks.push_back(im);
  return s;
}

std::vector<Fixture> fixtures() {
  std::vector<Fixture> all;
  {
    gif::Stream s;
    s.version = "87a";
    s.width = 40;
    s.height = 30;
    s.global = giftest::palette(256);  // a table far larger than the image needs
    s.blocks.push_back(giftest::picture(40, 30, [](auto x, auto y) { return (x / 5 + y / 3) % 6; }));
    all.push_back({"still 87a", s});
  }
  for (std::uint8_t d : {0, 1, 2, 3})
    for (bool t : {false, true}) all.push_back({t ? "transparent animation" : "animation", animationOf(d, t)});
  all.push_back({"mixed animation", giftest::animation()});
  {
    // More colours over the frames than one table holds: local tables.
    gif::Stream s;
    s.width = s.height = 32;
    for (int f = 0; f < 2; ++f) {
      gif::Image im = giftest::picture(32, 32, [&](auto x, auto y) { return (x * 7 + y * 32 + f) % 256; });
      im.local = giftest::palette(256, unsigned(f + 3));
      im.interlaced = f == 1;
      im.control = giftest::control(1);
      s.blocks.push_back(im);
    }
    all.push_back({"local tables, interlaced", s});
  }
  {
    // Noise large enough to fill the table and place clears.
    gif::Stream s;
    s.width = 200;
    s.height = 150;
    s.global = giftest::palette(64);
    unsigned v = 7;
    s.blocks.push_back(giftest::picture(200, 150, [&](auto x, auto) {
      v = v * 1103515245u + 12345u;
      return x < 100 ? (v >> 28) : (v >> 26);
    }));
    all.push_back({"noise", s});
  }
  {
    // Noise over 256 colours: clears long before the table fills pay.
    gif::Stream s;
    s.width = 64;
    s.height = 48;
    s.global = giftest::palette(256);
    s.blocks.push_back(giftest::noise(64, 48, 11));
    all.push_back({"noise over 256 colours", s});
  }
  all.push_back({"small sprites over many colours", sprites()});
  all.push_back({"more colours than one table holds", manyColours()});
  all.push_back({"rows repeating by interlace pass", byPass(false)});
  {
    // The second frame draws with every entry of a full table and keeps
    // some pixels: transparency needs an entry of its own, which doubles
    // the table, or the frame goes without.
    gif::Stream s;
    s.width = s.height = 16;
    s.global = giftest::palette(8);
    s.blocks.push_back(giftest::picture(16, 16, [](auto x, auto y) { return (x + 2 * y) % 8; }));
    gif::Image im =
        giftest::picture(8, 8, [](auto x, auto y) { return (x + y) % 3 ? (x * y) % 8 : (x + 2 * y + 12) % 8; });
    im.left = im.top = 4;
    im.control = giftest::control(1);
    s.blocks.push_back(im);
    all.push_back({"every entry drawn, some pixels kept", s});
  }
  return all;
}

TEST(GifOptimise, LosslessFramesArePixelIdentical) {
  const bool gifdiff = giftest::have("gifdiff");
  for (const auto& [name, s] : fixtures()) {
    SCOPED_TRACE(name);
    Bytes source = gif::encode(s);
    Bytes out = gif::optimise(s, {3, {}});
    EXPECT_LE(out.size(), source.size());
    gif::Stream back = gif::decode(out);
    auto want = gif::composite(s), got = gif::composite(back);
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t f = 0; f < want.size(); ++f) EXPECT_TRUE(want[f] == got[f]) << "frame " << f;
    if (gifdiff) {
      std::string a = giftest::tempFile(source, "a.gif"), b = giftest::tempFile(out, "b.gif");
      EXPECT_EQ(giftest::run("gifdiff -q " + a + " " + b), 0);
    }
  }
}

// Frames that draw three colours of a large table get them at its front,
// with a fourth entry they do not draw as their transparent index: codes of
// the smallest size, though the table has 64 entries.
TEST(GifOptimise, FramesDrawingFewColoursGetSmallCodes) {
  gif::Stream back = gif::decode(gif::optimise(sprites(), {3, {}}));
  std::vector<int> sizes;
  for (const auto& b : back.blocks)
    if (const auto* im = std::get_if<gif::Image>(&b)) sizes.push_back(im->minCodeSize);
  ASSERT_EQ(sizes.size(), 5u);
  EXPECT_EQ(std::vector<int>(sizes.begin() + 1, sizes.end()), std::vector<int>(4, 2));
}

// A frame of few colours among frames of many gets a small table of its
// own, not one filled up with colours it need not draw.
TEST(GifOptimise, ALocalTableHoldsWhatTheFrameNeeds) {
  gif::Stream back = gif::decode(gif::optimise(manyColours(), {3, {}}));
  std::vector<std::size_t> sizes;
  for (const auto& b : back.blocks)
    if (const auto* im = std::get_if<gif::Image>(&b)) sizes.push_back(im->local ? im->local->colours.size() : 0);
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[1], 256u);
  EXPECT_LE(sizes[2], 4u);
}

// On a checkerboard flexible parsing does far worse than greedy parsing,
// which therefore stays among the ways tried: the board costs what greedy
// parsing makes of it, and the second frame, one pixel, next to nothing.
TEST(GifOptimise, ACheckerboardCostsNoMoreThanGreedyParsing) {
  gif::Stream s;
  s.width = s.height = 128;
  s.global = giftest::palette(2);
  gif::Image board = giftest::picture(128, 128, [](auto x, auto y) { return (x / 8 + y / 8) % 2; });
  s.blocks.push_back(board);
  gif::Stream still = s;
  board.pixels[0] ^= 1;
  board.control = giftest::control(1);
  s.blocks.push_back(board);
  EXPECT_LE(gif::optimise(s, {3, {}}).size(), gif::encode(still).size() + 40);
}

// A frame goes out in whichever row order is the smaller, whatever the
// source's.
TEST(GifOptimise, RowsGoInTheSmallerOrder) {
  auto stored = [](const gif::Stream& s) {
    return std::get<gif::Image>(gif::decode(gif::optimise(s, {3, {}})).blocks.at(0)).interlaced;
  };
  EXPECT_TRUE(stored(byPass(false)));
  EXPECT_TRUE(stored(byPass(true)));
  gif::Stream s;
  s.width = 64;
  s.height = 48;
  s.global = giftest::palette(4);
  // Stripes across: each row one colour, runs of the same row in order.
  gif::Image im = giftest::picture(64, 48, [](auto, auto y) { return y / 12; });
  im.interlaced = true;
  s.blocks.push_back(im);
  EXPECT_FALSE(stored(s));
}

std::vector<gif::GraphicControl> controls(const gif::Stream& s) {
  std::vector<gif::GraphicControl> all;
  for (const auto& b : s.blocks)
    if (const auto* im = std::get_if<gif::Image>(&b)) all.push_back(im->control.value_or(gif::GraphicControl{}));
  return all;
}

std::vector<std::uint8_t> extensionLabels(const gif::Stream& s) {
  std::vector<std::uint8_t> labels;
  for (const auto& b : s.blocks)
    if (const auto* e = std::get_if<gif::Extension>(&b)) labels.push_back(e->label);
  return labels;
}

// A disposal that clears or restores may become "keep" where the frames stay
// the same; any other stays as it was.
void expectDisposalKept(std::uint8_t source, std::uint8_t out) {
  if (source == 2 || source == 3) {
    EXPECT_TRUE(out == source || out == 1) << int(source) << " became " << int(out);
  } else {
    EXPECT_EQ(out, source);
  }
}

TEST(GifOptimise, LossyKeepsTimingDisposalLoopsAndPalette) {
  for (int method : {2, 1}) {
    for (const auto& [name, s] : fixtures()) {
      SCOPED_TRACE(std::string(name) + " method " + std::to_string(method));
      gif::Stream back = gif::decode(gif::optimise(s, {method, {}}));
      auto a = controls(s), b = controls(back);
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].delay, b[i].delay);
        expectDisposalKept(a[i].disposal, b[i].disposal);
      }
      EXPECT_EQ(extensionLabels(s), extensionLabels(back));  // the loop count's extension among them
      std::set<std::uint32_t> colours;
      for (const auto& f : gif::composite(s))
        for (const auto& p : f) colours.insert(std::uint32_t(p.r << 16 | p.g << 8 | p.b) | (p.a ? 0 : 1u << 24));
      auto want = gif::composite(s), got = gif::composite(back);
      for (std::size_t f = 0; f < got.size(); ++f)
        for (std::size_t i = 0; i < got[f].size(); ++i) {
          const auto& p = got[f][i];
          ASSERT_EQ(p.a, want[f][i].a) << "frame " << f << " pixel " << i;
          if (p.a) {
            ASSERT_TRUE(colours.count(std::uint32_t(p.r << 16 | p.g << 8 | p.b))) << "a colour not in the source";
          }
        }
    }
  }
}

// Streams as real files have them, in bytes, where the model alone cannot
// say what the file holds.
struct Raw {
  const char* name;
  Bytes bytes;
};

Bytes screenOf(std::uint16_t w, std::uint16_t h, std::size_t colours, std::uint8_t background) {
  gif::Stream s;
  s.width = w;
  s.height = h;
  s.global = giftest::palette(colours);
  s.background = background;
  Bytes out;
  gif::writer::header(out, s, "89a");
  return out;
}

void frameOf(Bytes& out, gif::Image im, std::optional<Bytes> control = {}) {
  if (control) gif::writer::extension(out, gif::Extension{0xF9, {*control}});
  gif::Stream one;
  one.width = im.width;
  one.height = im.height;
  one.blocks.push_back(im);
  Bytes whole = gif::encode(one);
  // The image alone: past the 13-byte header of a screen without a table,
  // up to the trailer.
  out.insert(out.end(), whole.begin() + 13, whole.end() - 1);
}

std::vector<Raw> realFaults() {
  std::vector<Raw> all;
  {
    // A first frame over the whole screen, transparent but for a box: cut
    // to the box it draws no transparent pixel, yet the screen around it
    // stays transparent.
    gif::Stream s;
    s.width = 16;
    s.height = 12;
    s.global = giftest::palette(8);
    gif::Image im = giftest::picture(
        16, 12, [](auto x, auto y) { return x >= 5 && x < 11 && y >= 4 && y < 8 ? 1 + (x + y) % 3 : 0; });
    im.control = giftest::control(0, 0, 20);
    s.blocks.push_back(im);
    gif::Image dot = giftest::picture(2, 2, [](auto, auto) { return 5; });
    dot.left = dot.top = 6;
    dot.control = giftest::control(1, {}, 20);
    s.blocks.push_back(dot);
    all.push_back({"a first frame transparent around what it draws", gif::encode(s)});
  }
  for (std::uint8_t disposal : {1, 2}) {
    // Four frames at a quarter of a second whose control blocks leave an
    // index byte set with the transparency flag clear.
    Bytes b = screenOf(20, 16, 8, 0);
    gif::writer::extension(b, giftest::loopExtension(0));
    for (int f = 0; f < 4; ++f) {
      gif::Image im = giftest::picture(
          20, 16, [&](std::size_t x, std::size_t y) { return (x / 4 + f) % 4 == 0 && y > 3 ? 2 + f : 1; });
      frameOf(b, im, Bytes{std::uint8_t(disposal << 2), 25, 0, 7});
    }
    b.push_back(0x3B);
    all.push_back(
        {disposal == 1 ? "control blocks with a stray index, keep" : "control blocks with a stray index, clear",
         b});
  }
  {
    // The background colour is the last of a large table that the picture
    // hardly uses; the picture leaves a border undrawn.
    Bytes b = screenOf(24, 18, 64, 63);
    gif::Image im = giftest::picture(20, 14, [](auto x, auto y) { return (x + y) % 3; });
    im.left = im.top = 2;
    frameOf(b, im);
    b.push_back(0x3B);
    all.push_back({"a background index far into a large table", b});
    Bytes covered = screenOf(24, 18, 256, 255);
    frameOf(covered, giftest::picture(24, 18, [](auto x, auto y) { return (x * y) % 5; }));
    covered.push_back(0x3B);
    all.push_back({"a background index of 255, never seen", covered});
  }
  for (const char* version : {"89a", "87a"}) {
    // No global table: the screen shows through where the picture leaves a
    // border, which the background colour of a global table would cover.
    gif::Stream s;
    s.version = version;
    s.width = 24;
    s.height = 18;
    gif::Image im = giftest::picture(20, 14, [](auto x, auto y) { return (x + 2 * y) % 4; });
    im.left = im.top = 2;
    im.local = giftest::palette(4);
    s.blocks.push_back(im);
    all.push_back({version[1] == '9' ? "no global table and a border undrawn, GIF89a"
                                     : "no global table and a border undrawn, GIF87a",
                   gif::encode(s)});
  }
  return all;
}

TEST(GifOptimise, RealFaultsKeepTimingBackgroundAndTransparency) {
  const bool gifdiff = giftest::have("gifdiff");
  for (const auto& [name, bytes] : realFaults()) {
    const gif::Stream s = gif::decode(bytes);
    for (int method : {3, 2, 1}) {
      SCOPED_TRACE(std::string(name) + " method " + std::to_string(method));
      const Bytes out = gif::optimise(s, {method, {}});
      const gif::Stream back = gif::decode(out);
      auto a = controls(s), b = controls(back);
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].delay, b[i].delay) << "frame " << i;
        EXPECT_EQ(a[i].userInput, b[i].userInput) << "frame " << i;
        SCOPED_TRACE("frame " + std::to_string(i));
        expectDisposalKept(a[i].disposal, b[i].disposal);
      }
      EXPECT_EQ(extensionLabels(s), extensionLabels(back));
      if (back.global) {
        EXPECT_LT(back.background, back.global->colours.size());
      }
      if (method == 3 && gifdiff) {
        std::string x = giftest::tempFile(bytes, "a.gif"), y = giftest::tempFile(out, "b.gif");
        EXPECT_EQ(giftest::run("gifdiff -q " + x + " " + y), 0);
      }
    }
  }
}

// Frames that stick out of the screen they are on: gifsicle and gifdiff read
// the screen as grown to hold them, and so does every method, which keeps
// each frame where it lies. The data of the frame far below ends early, as
// in the file it was found in: its missing pixels are index 0 to gifdiff.
TEST(GifOptimise, AScreenTooSmallForItsFramesGrowsToHoldThem) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint16_t width, height;  // as gifsicle reads the screen
  };
  std::vector<Case> cases;
  {
    Bytes b = screenOf(16, 16, 8, 0);
    gif::Image im = giftest::picture(126, 16, [](auto x, auto y) { return (x / 3 + y) % 7; });
    im.control = giftest::control(0, 3);
    frameOf(b, im);
    b.push_back(0x3B);
    cases.push_back({"a frame wider than the screen", b, 126, 16});
  }
  {
    // Its data ends after 200 of its 2016 pixels, most of them transparent.
    Bytes b = screenOf(16, 16, 8, 0);
    gif::writer::extension(b, gif::Extension{0xF9, {{1, 0, 0, 3}}});
    gif::Image im;
    im.left = 2;
    im.width = 126;
    im.height = 16;
    std::vector<unsigned> codes{8};
    for (int i = 0; i < 200; ++i) codes.push_back(unsigned(i >= 130 && i < 138 ? 1 + i % 5 : 3));
    gif::writer::image(b, im, 3, giftest::lzwCodes(3, codes));
    b.push_back(0x3B);
    cases.push_back({"a frame wider than the screen, its data cut short", b, 128, 16});
  }
  {
    Bytes b = screenOf(20, 22, 4, 0);
    gif::writer::extension(b, giftest::comment("far below"));
    gif::writer::extension(b, gif::Extension{0xF9, {{1, 0, 0, 1}}});
    gif::Image im;
    im.top = 40960;
    im.width = 20;
    im.height = 22;
    std::vector<unsigned> codes{4};
    for (int i = 0; i < 435; ++i) codes.push_back(unsigned(i >= 200 && i < 210 ? 2 + i % 2 : 1));
    gif::writer::image(b, im, 2, giftest::lzwCodes(2, codes));
    b.push_back(0x3B);
    cases.push_back({"a frame far below the screen, its data cut short", b, 20, 40982});
  }
  {
    Bytes b = screenOf(4, 4, 4, 0);
    gif::Image im = giftest::picture(2, 2, [](auto x, auto y) { return 1 + (x + y) % 3; });
    im.left = 65534;
    frameOf(b, im);
    b.push_back(0x3B);
    // No screen reaches past 65535 pixels: the column beyond stays cut off.
    cases.push_back({"a frame at the screen's farthest reach", b, 65535, 4});
  }
  const bool gifdiff = giftest::have("gifdiff");
  for (const auto& c : cases) {
    gif::Stream s = gif::decode(c.bytes);
    ASSERT_TRUE(gif::growScreen(s)) << c.name;
    gif::completeShortFrames(s, std::uint64_t(1) << 28);
    EXPECT_EQ(s.width, c.width) << c.name;
    EXPECT_EQ(s.height, c.height) << c.name;
    const auto want = gif::composite(s);
    for (int method : {3, 2, 1}) {
      SCOPED_TRACE(std::string(c.name) + " method " + std::to_string(method));
      const Bytes out = gif::optimise(s, {method, {}});
      const gif::Stream back = gif::decode(out);
      EXPECT_EQ(back.width, c.width);
      EXPECT_EQ(back.height, c.height);
      // Every frame keeps its place: what is drawn where.
      const auto got = gif::composite(back);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t f = 0; f < got.size(); ++f)
        for (std::size_t i = 0; i < got[f].size(); ++i) ASSERT_EQ(got[f][i].a, want[f][i].a) << "pixel " << i;
      if (method == 3) {
        EXPECT_TRUE(got == want);
        if (gifdiff && c.width < 65535) {
          std::string x = giftest::tempFile(c.bytes, "a.gif"), y = giftest::tempFile(out, "b.gif");
          EXPECT_EQ(giftest::run("gifdiff -q " + x + " " + y), 0);
        }
      }
    }
  }
}

// A frame whose data ends early, plain and interlaced, with its missing
// pixels filled: gifdiff reads the source so, and the filled frame written
// whole is identical to it.
TEST(GifOptimise, MissingPixelsAreIndexZeroAsGifdiffReadsThem) {
  if (!giftest::have("gifdiff")) GTEST_SKIP() << "no gifdiff";
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "rows in order");
    Bytes b = screenOf(12, 20, 8, 0);
    gif::Image im;
    im.width = 12;
    im.height = 20;
    im.interlaced = interlaced;
    std::vector<unsigned> codes{8};
    for (int i = 0; i < 100; ++i) codes.push_back(unsigned(1 + i / 5 % 7));
    gif::writer::image(b, im, 3, giftest::lzwCodes(3, codes));
    b.push_back(0x3B);
    gif::Stream s = gif::decode(b);
    ASSERT_EQ(std::get<gif::Image>(s.blocks.at(0)).pixels.size(), 100u);
    EXPECT_TRUE(gif::completeShortFrames(s, 240));
    EXPECT_FALSE(gif::completeShortFrames(s, 240));
    const Bytes whole = gif::encode(s);
    const std::string x = giftest::tempFile(b, "a.gif"), y = giftest::tempFile(whole, "b.gif");
    EXPECT_EQ(giftest::run("gifdiff -q " + x + " " + y), 0);
    const std::string z = giftest::tempFile(gif::optimise(s, {3, {}}), "c.gif");
    EXPECT_EQ(giftest::run("gifdiff -q " + x + " " + z), 0);
  }
  // Past the budget a frame stays as it was given.
  Bytes b = screenOf(12, 20, 8, 0);
  gif::Image im;
  im.width = 12;
  im.height = 20;
  gif::writer::image(b, im, 3, giftest::lzwCodes(3, {8, 1, 2, 3}));
  b.push_back(0x3B);
  gif::Stream s = gif::decode(b);
  EXPECT_FALSE(gif::completeShortFrames(s, 236));
  EXPECT_EQ(std::get<gif::Image>(s.blocks.at(0)).pixels.size(), 3u);
}

// Trial encodings run side by side; which finishes first must not matter.
// The fixtures have several frames, and the noise several clear points.
TEST(GifOptimise, TheBytesDoNotDependOnTheThreadsAndLooserMethodsAreNoLarger) {
  for (const auto& [name, s] : fixtures()) {
    std::size_t sizes[4] = {};
    for (int method : {3, 2, 1}) {
      SCOPED_TRACE(std::string(name) + " method " + std::to_string(method));
      const Bytes one = gif::optimise(s, {method, {}, 1});
      // Method 1 runs the plans of all three side by side, method 3 its
      // frames ahead: between them every way threads are used.
      if (method != 2) {
        for (int threads : {2, 5}) {
          EXPECT_EQ(gif::optimise(s, {method, {}, threads}), one) << threads << " threads";
        }
      }
      sizes[method] = one.size();
    }
    EXPECT_LE(sizes[1], sizes[2]) << name;
    EXPECT_LE(sizes[2], sizes[3]) << name;
  }
  // Frames large enough that their ways and clear-point trials run side by
  // side (small ones run theirs one after the other): a still, then a frame
  // that redraws most of it, so that its pixels that stay may be written
  // either way.
  gif::Stream big;
  big.width = 320;
  big.height = 240;
  big.global = giftest::palette(64);
  auto wave = [](auto x, auto y) { return (x * x + 3 * y * y + x * y / 7) % 61; };
  big.blocks.push_back(giftest::picture(320, 240, wave));
  big.blocks.push_back(giftest::picture(
      320, 240, [&](auto x, auto y) { return (x / 16 + y / 16) % 3 ? wave(x, y) : (x + y) % 7 + 50; }));
  std::get<gif::Image>(big.blocks.back()).control = giftest::control(1);
  for (int method : {3, 1}) {
    EXPECT_EQ(gif::optimise(big, {method, {}, 4}), gif::optimise(big, {method, {}, 1})) << "method " << method;
  }
}

// Frames of more pixels than one thread goes through alone: drawn, and what
// they draw with counted, a band of rows to each thread. The lower rows meet
// their colours in another order than the upper ones; an interlaced frame
// that clears, a transparent one that restores, and one cut short follow.
TEST(GifOptimise, LargeFramesInBandsAreTheSameAtAnyThreads) {
  gif::Stream s;
  s.width = 640;
  s.height = 400;
  // Greys a step apart: each is near the next for the lossy method.
  s.global.emplace();
  for (int i = 0; i < 32; ++i)
    s.global->colours.push_back({std::uint8_t(8 * i), std::uint8_t(8 * i), std::uint8_t(8 * i)});
  s.blocks.push_back(giftest::picture(640, 400, [](std::size_t x, std::size_t y) {
    return y < 200 ? (x / 32 + y / 40) % 16 : 31 - (x / 24 + y / 50) % 20;
  }));
  gif::Image cleared =
      giftest::picture(600, 320, [](std::size_t x, std::size_t y) { return (x * y / 97) % 12 + 3; });
  cleared.left = 16;
  cleared.top = 40;
  cleared.interlaced = true;
  cleared.control = giftest::control(2);
  s.blocks.push_back(cleared);
  gif::Image restored = giftest::picture(
      400, 300, [](std::size_t x, std::size_t y) { return (x / 8 + y / 8) % 4 ? 30 : (x + 3 * y) % 9 + 20; });
  restored.left = 60;
  restored.top = 10;
  restored.control = giftest::control(3, 30);
  s.blocks.push_back(restored);
  gif::Image cut = giftest::picture(640, 380, [](std::size_t x, std::size_t y) { return (x / 50 + y / 7) % 24; });
  cut.top = 20;
  cut.pixels.resize(640 * 260 + 77);
  cut.control = giftest::control(1);
  s.blocks.push_back(cut);
  for (int method : {3, 1}) {
    SCOPED_TRACE("method " + std::to_string(method));
    const Bytes one = gif::optimise(s, {method, {}, 1});
    EXPECT_EQ(gif::optimise(s, {method, {}, 4}), one);
    if (method == 3) {
      auto want = gif::composite(s), got = gif::composite(gif::decode(one));
      ASSERT_EQ(want.size(), got.size());
      for (std::size_t f = 0; f < want.size(); ++f) EXPECT_TRUE(want[f] == got[f]) << "frame " << f;
    }
  }
}

// A lossy method's plans of the stricter methods tell their sizes, where
// within the margin, as those methods find them alone; the margin never
// changes the bytes.
TEST(GifOptimise, ALossyResultKnowsTheStricterSizesWithinItsMargin) {
  std::vector<Fixture> all = fixtures();
  all.resize(3);
  {
    // Near colours in smooth waves: the lossy methods find less than -m3.
    gif::Stream s;
    s.width = s.height = 24;
    gif::ColourTable t;
    for (int i = 0; i < 128; ++i)
      t.colours.push_back({std::uint8_t(i * 2), std::uint8_t(255 - i * 2), std::uint8_t((i * 37) % 256)});
    s.global = t;
    s.blocks.push_back(giftest::picture(24, 24, [](auto x, auto y) {
      return std::min(127, int(128 * (0.5 + 0.25 * std::sin(x * 0.21) + 0.25 * std::cos(y * 0.17 + x * 0.05))));
    }));
    all.push_back({"near colours in waves", s});
  }
  int known = 0, unknown = 0;
  for (const auto& [name, s] : all) {
    Bytes bytes[4];
    std::size_t alone[4] = {};
    for (int method : {1, 2, 3}) alone[method] = (bytes[method] = gif::optimise(s, {method, {}})).size();
    for (int method : {1, 2})
      // Besides: the margins at which a stricter plan ends on its limit
      // exactly, where one given up a byte too soon goes unknown.
      for (std::size_t margin :
           {std::size_t(0), std::size_t(40), alone[method + 1] - alone[method], alone[3] - alone[method]}) {
        SCOPED_TRACE(std::string(name) + " method " + std::to_string(method) + " margin " +
                     std::to_string(margin));
        gif::OptimiseOptions o{method, {}};
        o.stricterMarginBytes = margin;
        const gif::Optimised got = gif::optimiseWithSizes(s, o);
        EXPECT_EQ(got.bytes, bytes[method]);
        for (int m = 0; m <= method; ++m) EXPECT_FALSE(got.stricterBytes[m].has_value());
        for (int m = method + 1; m <= 3; ++m)
          if (got.stricterBytes[m]) {
            ++known;
            EXPECT_EQ(*got.stricterBytes[m], alone[m]) << "method " << m;
          } else {
            ++unknown;
            EXPECT_GT(alone[m], alone[method] + margin) << "method " << m;
          }
      }
  }
  // The streams show both kinds.
  EXPECT_GT(known, 0);
  EXPECT_GT(unknown, 0);
}

// Two families of greys, each a frame redraws in two greys of the other
// family but for a few pixels it keeps, more greys than its small table
// holds: those are written as the entry for transparency. One may show the
// entries close to its own grey, never those close to the other family's,
// though the run about it would go on. Strips of 224 colours in two frames
// force tables of each frame's own.
TEST(GifOptimise, PixelsKeptAsTransparencyStayNearTheirOwnColour) {
  const std::uint16_t w = 64, h = 24;
  auto g = [](unsigned v) { return gif::Rgb{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)}; };
  auto grey = [&](std::size_t x, std::size_t y) { return g((x < 32 ? 100 : 200) + unsigned(3 * x + 5 * y) % 16); };
  gif::Stream s;
  s.width = w;
  s.height = h;
  s.blocks.push_back(giftest::loopExtension(0));
  auto frame = [&](std::uint16_t top, std::uint16_t rows, auto colourAt) {
    gif::Image im;
    im.top = top;
    im.width = w;
    im.height = rows;
    im.control = giftest::control(1, std::nullopt, 10);
    im.local = gif::ColourTable{};
    std::vector<gif::Rgb>& table = im.local->colours;
    for (std::size_t y = 0; y < rows; ++y)
      for (std::size_t x = 0; x < w; ++x) {
        const gif::Rgb c = colourAt(x, top + y);
        auto at = std::find_if(table.begin(), table.end(),
                               [&](const gif::Rgb& t) { return t.r == c.r && t.g == c.g && t.b == c.b; });
        if (at == table.end()) at = table.insert(table.end(), c);
        im.pixels.push_back(std::uint8_t(at - table.begin()));
      }
    table.resize(256);
    return im;
  };
  auto strip = [](unsigned shift) {
    return [shift](std::size_t x, std::size_t y) {
      const unsigned i = unsigned(x + 64 * y) % 224;
      return gif::Rgb{std::uint8_t(i), std::uint8_t(shift), std::uint8_t(255 - i)};
    };
  };
  s.blocks.push_back(
      frame(0, h, [&](std::size_t x, std::size_t y) { return y < 4 ? strip(0)(x, y) : grey(x, y); }));
  s.blocks.push_back(frame(0, 4, strip(90)));
  s.blocks.push_back(frame(4, h - 4, [&](std::size_t x, std::size_t y) {
    if ((x + y) % 8 == 0) return grey(x, y);
    return g((x < 32 ? 204 : 104) + (y % 2 ? 6 : 0));
  }));
  const auto want = gif::composite(s);
  for (int method : {2, 1}) {
    SCOPED_TRACE("method " + std::to_string(method));
    const auto got = gif::composite(gif::decode(gif::optimise(s, {method, {}})));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t f = 0; f < got.size(); ++f)
      for (std::size_t i = 0; i < got[f].size(); ++i) {
        const gif::Rgba &a = got[f][i], &b = want[f][i];
        ASSERT_EQ(a.a, b.a) << "frame " << f << " pixel " << i;
        // Both bounds lie well inside 32 levels a channel.
        const int most = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        ASSERT_LE(most, 32) << "frame " << f << " pixel " << i;
      }
  }
}

// Frames with local tables of colours of their own, more in all than two
// bytes can number: the optimiser's screens then hold the colours
// themselves, and every frame still shows what it showed.
TEST(GifOptimise, MoreColoursThanTwoBytesNumberStayExact) {
  gif::Stream s;
  s.width = s.height = 16;
  for (unsigned f = 0; f < 270; ++f) {
    gif::Image im = giftest::picture(16, 16, [](auto x, auto y) { return y * 16 + x; });
    im.local = giftest::palette(256, f + 100);
    im.control = giftest::control(f % 3 == 2 ? 2 : 1, f % 5 == 4 ? std::optional<std::uint8_t>(7) : std::nullopt);
    s.blocks.push_back(im);
  }
  const Bytes out = gif::optimise(s, {3, {}, 4});
  auto want = gif::composite(s), got = gif::composite(gif::decode(out));
  ASSERT_EQ(want.size(), got.size());
  for (std::size_t f = 0; f < want.size(); ++f) EXPECT_TRUE(want[f] == got[f]) << "frame " << f;
}

TEST(GifOptimise, ExtensionsKeepTheirPlaceAndProgressIsReported) {
  gif::Stream s = giftest::animation();
  std::vector<double> seen;
  gif::OptimiseOptions o{3, [&](double d) { seen.push_back(d); }};
  gif::Stream back = gif::decode(gif::optimise(s, o));
  std::vector<std::size_t> want, got;
  for (std::size_t i = 0; i < s.blocks.size(); ++i)
    if (std::holds_alternative<gif::Extension>(s.blocks[i])) want.push_back(i);
  for (std::size_t i = 0; i < back.blocks.size(); ++i)
    if (std::holds_alternative<gif::Extension>(back.blocks[i])) got.push_back(i);
  EXPECT_EQ(want, got);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1.0);
}

}  // namespace
