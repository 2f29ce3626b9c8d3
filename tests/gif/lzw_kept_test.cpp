// The greedy encoder that keeps its tables against the one that makes them for
// each image: the same codes for every kind of picture, one encoder for all.
#include "gif/lzw_kept.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gif/lzw.h"

namespace gif::lzw {
namespace {

std::vector<std::uint8_t> randomIndices(std::size_t n, unsigned symbols, std::mt19937& rng) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = std::uint8_t(rng() % symbols);
  return v;
}

// Runs of random colours and lengths, as menus and boxes make.
std::vector<std::uint8_t> runs(std::size_t n, std::mt19937& rng) {
  std::vector<std::uint8_t> v;
  while (v.size() < n)
    v.insert(v.end(), std::min<std::size_t>(1 + rng() % 900, n - v.size()), std::uint8_t(rng() % 16));
  return v;
}

// Lines of text: glyph-like patterns of two colours over a background,
// repeating from line to line as a screen's rows of cells do.
std::vector<std::uint8_t> textLines(int width, int height, std::mt19937& rng) {
  std::vector<std::uint8_t> v(std::size_t(width) * height, 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((x / 8) % 5 != 4 && ((x * 7 + y * 3) % 11 < 4 || rng() % 97 == 0)) v[std::size_t(y) * width + x] = 14;
  return v;
}

TEST(LzwKeptGreedy, TheCodecsGreedyCodesForEveryKindOfPicture) {
  std::mt19937 rng(7);
  struct Case {
    std::string name;
    std::vector<std::uint8_t> pixels;
  };
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"one pixel", {9}},
      {"two runs of one", {3, 3}},
      {"the top index", std::vector<std::uint8_t>(5, 15)},
      // A run longer than every run code the table can hold: it fills, clears
      // and starts its runs again.
      {"a whole screen of one colour", std::vector<std::uint8_t>(640 * 350, 1)},
      {"noise of sixteen (many clears)", randomIndices(200000, 16, rng)},
      {"noise of two", randomIndices(50000, 2, rng)},
      {"runs of every length", runs(300000, rng)},
      {"lines of text", textLines(640, 350, rng)},
      {"a narrow rectangle of text", textLines(24, 14, rng)},
  };
  KeptGreedy lzw;
  std::vector<std::uint8_t> codes;
  // Twice over, one encoder for all: what one frame leaves in the tables
  // never shows in the next.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (round ? " (again)" : ""));
      lzw.encode(c.pixels, codes);
      EXPECT_EQ(codes, encodeGreedy(c.pixels, KeptGreedy::kMinCodeSize));
      EXPECT_EQ(decodeCodes(codes, KeptGreedy::kMinCodeSize, c.pixels.size()), c.pixels);
    }
}

// A rectangle encoded where it lies in a larger picture gives the codes of
// its rows copied out one after the other: walks and runs that go on from
// the end of one row into the next, rows of one pixel, a single row, a run
// of one colour longer than the rectangle is wide.
TEST(LzwKeptGreedy, ARectangleOfALargerPictureIsEncodedAsItsRowsCopiedOut) {
  std::mt19937 rng(11);
  constexpr int W = 640, H = 350;
  struct Picture {
    std::string name;
    std::vector<std::uint8_t> pixels;
  };
  std::vector<std::uint8_t> blank(std::size_t(W) * H, 1);
  std::vector<std::uint8_t> boxes = blank;
  for (int y = 40; y < 300; ++y)
    for (int x = 100; x < 500; ++x) boxes[std::size_t(y) * W + x] = (y < 60 || x > 480) ? 7 : 3;
  const std::vector<Picture> pictures = {{"one colour", blank},
                                         {"boxes", boxes},
                                         {"text", textLines(W, H, rng)},
                                         {"noise of sixteen", randomIndices(std::size_t(W) * H, 16, rng)}};
  struct Rect {
    int x, y, w, h;
  };
  const Rect rects[] = {{0, 0, W, H},   {100, 40, 400, 260}, {90, 30, 420, 280}, {479, 10, 3, 330},
                        {5, 5, 1, 340}, {0, 200, W, 1},      {17, 3, 1, 1},      {320, 0, 320, 350}};
  KeptGreedy lzw;
  std::vector<std::uint8_t> codes;
  // Encoded before each rectangle: what its runs leave in the tables under
  // other codes must not be taken for runs the rectangle has not made.
  const std::vector<std::uint8_t> otherRuns = runs(100000, rng);
  for (const Picture& pic : pictures)
    for (const Rect& r : rects) {
      lzw.encode(otherRuns, codes);
      SCOPED_TRACE(pic.name + " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                   std::to_string(r.w) + "x" + std::to_string(r.h));
      std::vector<std::uint8_t> copied;
      for (int y = r.y; y < r.y + r.h; ++y)
        copied.insert(copied.end(), pic.pixels.begin() + std::ptrdiff_t(y) * W + r.x,
                      pic.pixels.begin() + std::ptrdiff_t(y) * W + r.x + r.w);
      lzw.encode(pic.pixels.data() + std::size_t(r.y) * W + r.x, std::size_t(r.w), std::size_t(r.h), W, codes);
      EXPECT_EQ(codes, encodeGreedy(copied, KeptGreedy::kMinCodeSize));
    }
  // Nothing to encode: the clear code and the end.
  lzw.encode(blank.data(), 0, 5, W, codes);
  EXPECT_EQ(codes, encodeGreedy({}, KeptGreedy::kMinCodeSize));
}

}  // namespace
}  // namespace gif::lzw
