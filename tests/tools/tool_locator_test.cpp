// Locating the compressor from the main menu's * item. What ToolLocation holds
// afterwards shows in what the Shell then does with it: the directory viewer
// puts the compressor's drive and directory back with "X:" and "cd\DIR".
#include <gtest/gtest.h>

#include "support/colours.h"
#include "support/shell_run.h"

namespace pix {
namespace {

using test::runShell;
using test::ShellOptions;
using test::TempDir;
using namespace test;  // colours and cell tests

// C holds the compressor in TOOLS\GIF, D in its root; the Shell starts in
// C:\WORK, where there is none.
struct Machine {
  TempDir c, d;
  Machine() {
    c.mkdir("WORK");
    c.write("TOOLS/GIF/pixtrim.exe", "#!/bin/sh\n", true);
    d.write("pixtrim.exe", "#!/bin/sh\n", true);
  }
  ShellOptions options(const std::string& script) const {
    return test::sessionOptions(script, c.path() + "/WORK", "C=" + c.path() + ",D=" + d.path());
  }
};

// Views the root of C and leaves: the viewer's last two commands restore the
// compressor's drive and directory.
const char* const kRevealLocation = "g\ny\nc\n<Enter>\n<Space>\n";

TEST(ToolLocator, EachWayLeavesToolLocationAndTheCurrentDirectoryAsItsTable) {
  struct Case {
    const char* way;
    std::string keys;
    const char* restoreDrive;  // "Run " + ToolDrive + ":"
    const char* restoreDir;    // "Run cd\" + ToolDir
    const char* currentDir;    // on the main menu afterwards
    int error;                 // 0: none
  };
  const Case cases[] = {
      {"n", "*\nn\n", "Run :", "Run cd\\", "C:\\WORK", 0},
      {"other keys, then N", "*\nx\n<F1>\n<Enter>\nN\n", "Run :", "Run cd\\", "C:\\WORK", 0},
      {"asked, all steps succeed: kept as typed", "*\ny\nc\ntext TOOLS\\GIF\n<Enter>\n",
       "Run c:", "Run cd\\TOOLS\\GIF", "C:\\TOOLS\\GIF", 0},
      {"an empty directory line is asked again", "*\ny\nc\n<Enter>\n<Enter>\ntext tools\n<Enter>\n",
       "Run c:", "Run cd\\tools", "C:\\TOOLS", 0},
      {"found: current drive and directory, lower case", "*\ny\nc\ntext TOOLS\\GIF\n<Enter>\n*\nY\n",
       "Run C:", "Run cd\\tools\\gif", "C:\\TOOLS\\GIF", 0},
      {"found in a root directory", "*\ny\nd\ntext .\n<Enter>\n*\ny\n", "Run D:", "Run cd\\", "D:\\", 0},
      {"ChangeDrive fails: no such drive", "*\ny\nq\n", "Run q:", "Run cd\\", "C:\\WORK", 68},
      {"ChangeDir fails", "*\ny\nd\ntext NOPE\n<Enter>\n", "Run d:", "Run cd\\NOPE", "D:\\", 76},
      {"ChangeDir fails: no directory has such a name", "*\ny\nd\ntext p*\n<Enter>\n", "Run d:", "Run cd\\p*",
       "D:\\", 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    Machine m;
    auto run = runShell(m.options(c.keys + "wait 3\nsnap located\n" + kRevealLocation + "q\n"));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const auto errors = run.starting("Error");
    if (c.error) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], "Error " + std::to_string(c.error));
    } else {
      EXPECT_TRUE(errors.empty()) << errors.front();
    }
    auto located = run.snap("located");
    ASSERT_TRUE(located.ok());
    EXPECT_EQ(located.text(22, 38, 20), (c.currentDir + std::string(20, ' ')).substr(0, 20));
    const auto runs = run.starting("Run");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], "Run dir/w/p/oe");
    EXPECT_EQ(runs[1], c.restoreDrive);
    EXPECT_EQ(runs[2], c.restoreDir);
  }
}

// Error 5 is not one of the error trap's messages: it ends the Shell at once.
TEST(ToolLocator, ANonLetterAtTheDriveQuestionEndsTheShell) {
  for (const char* key : {"5", "<Enter>", "<F4>"}) {
    SCOPED_TRACE(key);
    Machine m;
    auto run = runShell(m.options(std::string("*\ny\n") + key + "\nq\n"));
    EXPECT_EQ(run.status, 0);
    const int error = run.find("Error 5");
    ASSERT_GE(error, 0);
    EXPECT_EQ(run.trace.back(), "Exit 0");
    EXPECT_TRUE(run.starting("Drive").empty());
    EXPECT_TRUE(run.starting("Chdir").empty());
  }
}

TEST(ToolLocator, ConfirmationDialogBeepsOncePerDrawing) {
  Machine m;
  auto run = runShell(m.options("*\nsnap ask\nx\n<F1>\nn\nq\n"));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.starting("Beep").size(), 3u);
  auto s = run.snap("ask");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.text(8, 30, 23), "GET PIXTRIM.EXE (y/n)? ");
  EXPECT_TRUE(cellHasColour(s, 8, 30, kLightCyan));
  EXPECT_EQ(s.at(8 * 52 + 3, 14 * 7 + 3), kRed);  // the band's last, blank cell
  EXPECT_EQ(s.at(300, 130), kRed);                // the panel's interior
  EXPECT_EQ(s.at(20, 20), kBlack);
  EXPECT_EQ(s.at(149, 74), (Rgb{0xFF, 0x55, 0x55}));  // the outline starts with a dash
}

TEST(ToolLocator, AskingScreenEchoesTheDriveUpperCaseAndShowsItsCurrentDirectory) {
  Machine m;
  auto run = runShell(m.options("*\ny\nsnap drive\nc\nsnap dir\ntext tools\n<Enter>\nq\n"));
  ASSERT_EQ(run.status, 0);
  auto drive = run.snap("drive");
  EXPECT_EQ(drive.text(9, 10, 50), "What Drive is the directory for pixtrim.exe on ? _");
  EXPECT_EQ(drive.at(4, 4), kBlue);
  auto dir = run.snap("dir");
  EXPECT_EQ(dir.text(9, 59, 1), "C");
  EXPECT_TRUE(cellHasColour(dir, 9, 59, kYellow));
  EXPECT_EQ(dir.text(10, 10, 34), "Your current directory is C:\\WORK ");
  EXPECT_TRUE(cellHasColour(dir, 10, 40, kYellow));
  EXPECT_EQ(dir.text(11, 10, 55), "What directory and/or subdirectory is pixtrim.exe in ? ");
  EXPECT_TRUE(cellHasColour(dir, 11, 10, kLightCyan));
  EXPECT_EQ(dir.text(12, 10, 2), "? ");
  EXPECT_TRUE(run.has("Beep"));
}

TEST(ToolLocator, FoundNoticeSoundsAndPausesOneSecond) {
  TempDir c;
  c.write("TOOLS/pixtrim.exe", "#!/bin/sh\n", true);
  ShellOptions o;
  o.script = "*\ny\nsnap found\n";
  o.cwd = c.path() + "/TOOLS";
  o.env["PIXSHELL_DRIVES"] = "C=" + c.path();
  auto run = runShell(o);
  auto s = run.snap("found");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.text(10, 20, 22), "PIXTRIM.EXE IS PRESENT");
  EXPECT_TRUE(cellHasColour(s, 10, 20, kYellow));
  EXPECT_EQ(s.at(4, 4), kBlack);
  const int tone = run.find("Tone 200 18");
  ASSERT_GE(tone, 0);
  EXPECT_EQ(run.find("Pause 1", tone), tone + 1);
}

}  // namespace
}  // namespace pix
