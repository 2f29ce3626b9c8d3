// The main menu as a user meets it: drawn, keys read, notices shown, QUIT.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/colours.h"
#include "support/shell_run.h"

namespace pix {
namespace {

using test::runShell;
using test::ShellOptions;
using test::TempDir;
using namespace test;  // colours and cell tests

struct Session {
  TempDir root;
  std::string cwd;
  Session() { cwd = root.mkdir("TOOLS/GIF"); }
  ShellOptions options(const std::string& script) const {
    return test::sessionOptions(script, cwd, "C=" + root.path());
  }
};

// The texts and where they stand are checked as a whole screen in
// tests/screens/010-main-menu; here their colours.
TEST(MainMenu, ColoursOfTheTexts) {
  Session s;
  auto run = runShell(s.options("snap menu\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  auto snap = run.snap("menu");
  ASSERT_TRUE(snap.ok());
  // Colours: key texts yellow, labels light cyan, the locator item light red,
  // the title light green, the directory white, "(key)" yellow.
  EXPECT_TRUE(cellHasColour(snap, 2, 30, kLightGreen));
  EXPECT_TRUE(cellHasColour(snap, 7, 22, kYellow));
  EXPECT_TRUE(cellHasColour(snap, 7, 25, kLightCyan));
  EXPECT_TRUE(cellHasColour(snap, 19, 25, kLightRed));
  EXPECT_TRUE(cellHasColour(snap, 20, 25, kLightCyan));
  EXPECT_TRUE(cellHasColour(snap, 22, 38, kWhite));
  EXPECT_TRUE(cellHasColour(snap, 23, 33, kYellow));
  EXPECT_TRUE(cellHasColour(snap, 23, 40, kWhite));
  EXPECT_FALSE(cellHasColour(snap, 23, 40, kYellow));
}

TEST(MainMenu, FrameIsTwoDashedOutlinesOnCrimson) {
  Session s;
  auto run = runShell(s.options("snap menu\nq\n"));
  auto snap = run.snap("menu");
  ASSERT_TRUE(snap.ok());
  EXPECT_EQ(snap.at(2, 2), kCrimson);
  EXPECT_EQ(snap.at(320, 200), kCrimson);
  EXPECT_EQ(snap.at(6, 6), kCrimson);  // one pixel of background between the outlines
  for (int y : {5, 7}) {
    std::string pattern;
    for (int x = y; x < y + 8; ++x)
      pattern += snap.at(x, y) == kLightRed ? 'r' : snap.at(x, y) == kYellow ? 'y' : '?';
    EXPECT_EQ(pattern, "rryyrryy") << y;
  }
  // Down the right side and along the bottom the dashes go on in pairs.
  int reds = 0, yellows = 0;
  for (int y = 5; y <= 345; ++y) (snap.at(635, y) == kLightRed ? reds : yellows) += 1;
  EXPECT_NEAR(reds, yellows, 2);
  EXPECT_EQ(snap.lines[0].substr(0, 3), "\xEF\xBF\xBD");  // frame cells are no glyphs
}

TEST(MainMenu, QuitInEitherCaseEndsWithStatusZero) {
  for (const char* key : {"q", "Q"}) {
    Session s;
    // Alt+letter is a key without a character: not the letter's item.
    auto run = runShell(s.options(std::string("x\n<F1>\n<Up>\n<Alt-q>\n<Alt-b>\n<Alt-n>\n") + key + "\n"));
    EXPECT_EQ(run.status, 0) << key;
    EXPECT_TRUE(run.has("Exit 0"));
    EXPECT_TRUE(run.has("Mode text"));  // the start-up mode back
    // Unlisted keys change nothing: the menu is drawn once.
    EXPECT_EQ(run.starting("Mode graphics").size(), 1u);
  }
}

TEST(MainMenu, ScriptUsedUpEndsWithStatus3AndAFinalSnapshot) {
  Session s;
  auto run = runShell(s.options("z\n"));
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(run.snap("final").ok());
}

TEST(MainMenu, CompressorItemsWithoutCompressorShowTheNotice) {
  for (const char* key : {"9", "b", "H", "i", "l", "m", "o", "t", "u"}) {
    Session s;
    auto run = runShell(s.options(std::string(key) + "\nsnap notice\nwait 3\nsnap back\nq\n"));
    ASSERT_EQ(run.status, 0) << key;
    auto notice = run.snap("notice");
    EXPECT_EQ(notice.text(12, 25, 26), "YOU DIDN'T GET PIXTRIM.EXE") << key;
    EXPECT_EQ(notice.at(2, 2), (Rgb{0xFF, 0xAA, 0xAA})) << key;  // colour value 39
    EXPECT_TRUE(run.has("Tone 50 36"));
    EXPECT_TRUE(run.has("Pause 2"));
    EXPECT_EQ(run.snap("back").text(2, 29, 15), " PIXTRIM SHELL ") << key;
  }
}

TEST(MainMenu, AKeyDuringTheNoticesPauseIsTheNextChoice) {
  Session s;
  auto run = runShell(s.options("b\nwait 0.5\nq\n"));
  EXPECT_EQ(run.status, 0);
  // The pause ended early at 0.5 s and q then ended the program.
  const auto exits = run.starting("Exit");
  ASSERT_EQ(exits.size(), 1u);
  for (const auto& l : run.timedTrace)
    if (l.find("Exit 0") != std::string::npos) {
      EXPECT_EQ(l.substr(0, 5), "0.500");
    }
}

TEST(MainMenu, CompressorInTheStartingDirectoryIsLocated) {
  Session s;
  s.root.write("TOOLS/GIF/PIXTRIM.EXE", "#!/bin/sh\n", true);
  auto run = runShell(s.options("b\nsnap form\n<Esc>\n"));
  // The job form opens instead of the notice.
  EXPECT_FALSE(run.has("Tone 50 36"));
  EXPECT_EQ(run.snap("form").text(2, 27, 24), " PIXTRIM SHELL - KMQUARN");
}

TEST(MainMenu, CompressorInARootDirectoryCountsAsLocated) {
  TempDir root;
  root.write("pixtrim.exe", "#!/bin/sh\n", true);
  ShellOptions o;
  o.script = "o\nsnap form\n";
  o.cwd = root.path();
  o.env["PIXSHELL_DRIVES"] = "C=" + root.path();
  auto run = runShell(o);
  EXPECT_EQ(run.snap("form").text(2, 27, 24), " PIXTRIM SHELL - KMQUARN");
  EXPECT_EQ(run.snap("form").text(5, 5, 14), "SOURCE DRIVE:_");
}

}  // namespace
}  // namespace pix
