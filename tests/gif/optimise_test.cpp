#include <gtest/gtest.h>

#include <set>

#include "gif/fixtures.h"
#include "gif/gif.h"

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
    for (bool t : {false, true})
      all.push_back({t ? "transparent animation" : "animation", animationOf(d, t)});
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

TEST(GifOptimise, LossyKeepsTimingDisposalLoopsAndPalette) {
  for (int method : {2, 1}) {
    for (const auto& [name, s] : fixtures()) {
      SCOPED_TRACE(std::string(name) + " method " + std::to_string(method));
      gif::Stream back = gif::decode(gif::optimise(s, {method, {}}));
      auto a = controls(s), b = controls(back);
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].delay, b[i].delay);
        EXPECT_EQ(a[i].disposal, b[i].disposal);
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
