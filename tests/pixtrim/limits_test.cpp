// What the program refuses or warns about beyond a bad file: a canvas over
// the pixel budget, a source that ends early, settings in the environment,
// and the questions --help and --version.
#include <gtest/gtest.h>

#include <filesystem>

#include "pixtrim/pixtrim_fixture.h"

namespace pixtrim::test {
namespace {

std::vector<std::uint8_t> trailerless(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end() - 1};
}

TEST(PixtrimBudget, ACanvasOverTheBudgetIsRefusedWithItsOwnStatus) {
  Folder dir;
  Program program(dir);
  // Thirty bytes that claim a 65535 x 65535 screen with one frame as large.
  gif::Stream s = still(4, 4);
  s.width = s.height = 65535;
  const std::string huge = dir.write("huge.gif", gif::encode(s));
  ASSERT_LT(readBytes(huge).size(), 400u);
  const Result r = program.run({"-m3", huge, dir / "out.gif"});
  EXPECT_EQ(r.status, 14) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("65535 x 65535"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("PIXTRIM_MAX_PIXELS"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.gif"));
  EXPECT_NE(program.logLines().at(1).find(" FAIL "), std::string::npos);

  // The budget is the user's: a small one refuses an ordinary picture, a
  // frame larger than its screen counts too.
  const std::string small = dir.write("small.gif", uncompressed(still(60, 40)));
  EXPECT_EQ(program.run({small, dir / "a.gif"}, withEnv("PIXTRIM_MAX_PIXELS", "2399")).status, 14);
  EXPECT_EQ(program.run({small, dir / "b.gif"}, withEnv("PIXTRIM_MAX_PIXELS", "2400")).status, 0);
  gif::Stream wide = still(60, 40);
  wide.width = 10, wide.height = 10;
  const std::string framed = dir.write("framed.gif", gif::encode(wide));
  EXPECT_EQ(program.run({framed, dir / "c.gif"}, withEnv("PIXTRIM_MAX_PIXELS", "2000")).status, 14);

  // So does the screen grown to hold a frame that lies outside it: one pixel
  // far out claims all the space up to it.
  gif::Stream dot = still(1, 1);
  std::get<gif::Image>(dot.blocks.at(0)).left = 50;
  const std::string out50 = dir.write("dot50.gif", gif::encode(dot));
  EXPECT_EQ(program.run({out50, dir / "d.gif"}, withEnv("PIXTRIM_MAX_PIXELS", "50")).status, 14);
  EXPECT_EQ(program.run({out50, dir / "e.gif"}, withEnv("PIXTRIM_MAX_PIXELS", "51")).status, 0);
  auto& far = std::get<gif::Image>(dot.blocks.at(0));
  far.left = far.top = 65535;
  const std::string farthest = dir.write("farthest.gif", gif::encode(dot));
  const Result grown = program.run({"-m3", farthest, dir / "f.gif"});
  EXPECT_EQ(grown.status, 14) << grown.out << grown.err;
  EXPECT_NE(grown.err.find("grows the screen to 65535 x 65535"), std::string::npos) << grown.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "f.gif"));
}

// A frame that sticks out of its screen: the facts show the screen grown to
// hold it, as the archive has it and gifdiff reads both.
TEST(PixtrimScreen, AScreenTooSmallForItsFrameIsShownAndWrittenGrown) {
  Folder dir;
  Program program(dir);
  gif::Stream s = still(126, 16);
  s.width = s.height = 16;
  const std::string src = dir.write("wide.gif", uncompressed(s));
  for (int m = 1; m <= 3; ++m) {
    SCOPED_TRACE(m);
    const std::string out = dir / ("m" + std::to_string(m) + ".gif");
    const Result r = program.run({"-m" + std::to_string(m), "-t", src, out});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("GIF89a, 126 x 16, "), std::string::npos) << r.out;
    const gif::Stream back = gif::decode(readBytes(out));
    EXPECT_EQ(back.width, 126);
    EXPECT_EQ(back.height, 16);
    if (m == 3) {
      EXPECT_TRUE(sameFrames(src, out));
    }
  }
}

TEST(PixtrimBudget, MalformedSettingsAreUsageErrors) {
  Folder dir;
  Program program(dir);
  const std::string src = dir.write("a.gif", uncompressed(still(20, 20)));
  for (const char* name : {"PIXTRIM_MAX_PIXELS", "PIXTRIM_THREADS"})
    for (const char* value : {"0", "-5", "12x", "lots", "99999999999999999999999"}) {
      const Result r = program.run({src, dir / "out.gif"}, withEnv(name, value));
      EXPECT_EQ(r.status, 1) << name << "=" << value;
      EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.gif"));
  EXPECT_EQ(program.run({src, dir / "out.gif"}, withEnv("PIXTRIM_THREADS", "1")).status, 0);
}

TEST(PixtrimEndedEarly, ACutAnimationIsCompressedWithWhatItHoldsAndSaysSo) {
  Folder dir;
  Program program(dir);
  // Ten frames cut after the fifth: the trailer and five frames are gone.
  const gif::Stream all = animation(10, 32);
  gif::Stream five = all;
  five.blocks.resize(five.blocks.size() - 5);
  const std::vector<std::uint8_t> full = uncompressed(all), head = uncompressed(five);
  ASSERT_TRUE(std::equal(head.begin(), head.end() - 1, full.begin()));
  for (const std::size_t cut : {head.size() - 1, head.size() + 40}) {
    SCOPED_TRACE(cut);
    const std::string src =
        dir.write("cut.gif", std::vector<std::uint8_t>(full.begin(), full.begin() + long(cut)));
    std::filesystem::remove(dir / "out.gif");
    const Result r = program.run({"-m3", "-t", src, dir / "out.gif"});
    EXPECT_EQ(r.status, 15) << r.out << r.err;
    EXPECT_EQ(r.err, "pixtrim: cut.gif ends before its trailer: frames may be lost\n");
    const gif::Stream out = gif::decode(readBytes(dir / "out.gif"));
    int frames = 0;
    for (const auto& b : out.blocks) frames += std::holds_alternative<gif::Image>(b);
    EXPECT_GE(frames, 5);
    EXPECT_FALSE(out.endedEarly);
    EXPECT_NE(program.logLines().back().find(" PART "), std::string::npos) << program.logLines().back();
  }
  // The first five frames are as the source showed them.
  dir.write("five.gif", trailerless(head));
  ASSERT_EQ(program.run({"-m3", dir / "five.gif", dir / "five-out.gif"}).status, 15);
  dir.write("five-whole.gif", head);
  EXPECT_TRUE(sameFrames(dir / "five-whole.gif", dir / "five-out.gif"));

  // Among many, it is one line's note and outranks only success.
  // A folder that is not there fails every file: that outranks the early end.
  const Result noFolder = program.run({"-m3", dir / "five.gif", dir / "five-whole.gif", dir / "sub/"});
  EXPECT_EQ(noFolder.status, 8) << noFolder.out;
  std::filesystem::create_directories(dir / "sub");
  const Result again = program.run({"-m3", dir / "five.gif", dir / "five-whole.gif", dir / "sub/"});
  EXPECT_EQ(again.status, 15) << again.out;
  ASSERT_EQ(again.outLines().size(), 3u) << again.out;
  EXPECT_NE(again.outLines()[0].find("the source ends early"), std::string::npos) << again.out;
  EXPECT_EQ(again.outLines()[2].rfind("pixtrim: 2 files: 2 smaller (1 ended early); ", 0), 0u) << again.out;
  // The early end is counted with the files written, not the failed ones.
  dir.write("bad.gif", std::string("no picture"));
  std::filesystem::create_directories(dir / "sub2");
  const Result mixed = program.run({"-m3", dir / "five.gif", dir / "bad.gif", dir / "sub2/"});
  ASSERT_EQ(mixed.outLines().size(), 3u) << mixed.out;
  EXPECT_EQ(mixed.outLines()[2].rfind("pixtrim: 2 files: 1 smaller (1 ended early), 1 failed; ", 0), 0u)
      << mixed.out;
}

TEST(PixtrimQuestions, HelpAndVersionAnswerAndExitZero) {
  Folder dir;
  Program program(dir);
  const Result help = program.run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: pixtrim ", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("PIXTRIM_THREADS"), std::string::npos);
  for (const std::string& l : help.outLines()) EXPECT_LE(l.size(), 79u) << l;
  const Result version = program.run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("pixtrim ", 0), 0u);
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);
  EXPECT_EQ(program.run({"--help", "--version"}).status, 1);
  EXPECT_EQ(program.run({"--verbose"}).status, 1);
  EXPECT_FALSE(std::filesystem::exists(program.logPath()));
}

}  // namespace
}  // namespace pixtrim::test
