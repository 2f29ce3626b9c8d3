// The DOS shell, the memory report and the notes page of the main menu.
#include <gtest/gtest.h>

#include "support/colours.h"
#include "support/shell_run.h"

namespace pix {
namespace {

using test::runShell;
using test::ShellOptions;
using test::TempDir;
using namespace test;  // colours and cell tests

// SUB exists so that a test can change into it from WORK, where each script begins. The object
// must live until the run is over.
struct Machine {
  TempDir c;
  Machine() { c.mkdir("WORK/SUB"); }
  ShellOptions options(const std::string& script) const {
    return test::sessionOptions(script, c.path() + "/WORK", "C=" + c.path());
  }
};

TEST(DosShell, NoticeThenTheInteractiveProcessorAndBackToTheGraphicsMenu) {
  Machine m;
  auto run = runShell(m.options("d\nsnap prompt\ntext cd sub\n<Enter>\ntext exit\n<Enter>\nsnap menu\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  auto prompt = run.snap("prompt");
  ASSERT_TRUE(prompt.ok());
  EXPECT_EQ(prompt.text(1, 1, 50), "'Type EXIT at the operating system prompt to exit ");
  EXPECT_TRUE(cellHasColour(prompt, 1, 2, kLightGrey));
  EXPECT_EQ(prompt.at(600, 300), (Rgb{0, 0, 0}));
  bool promptShown = false;
  // Any row from 2 to 4 will do for the prompt; only the notice is tied to row 1.
  for (int r = 2; r <= 4; ++r) promptShown |= prompt.lines[r - 1].find("C:\\WORK>") != std::string::npos;
  EXPECT_TRUE(promptShown);

  // find() gives a position in the trace and takes one to start from. Chaining the three calls
  // checks the order: text mode, then the command processor, then graphics mode. A missing entry
  // gives a negative number, so it fails too.
  const int text = run.find("Mode text");
  ASSERT_GE(text, 0);
  const int shell = run.find("Run", text);
  EXPECT_GT(shell, text);
  EXPECT_GT(run.find("Mode graphics", shell), shell);

  // The way back is a real mode change, which resets the palette; the
  // directory the user left stays current.
  auto menu = run.snap("menu");
  // C:\WORK\SUB has 11 characters; the twelfth cell must be blank, so a longer path would fail.
  EXPECT_EQ(menu.text(22, 38, 12), "C:\\WORK\\SUB ");
  EXPECT_EQ(menu.at(2, 2), kCrimson);
  EXPECT_EQ(menu.at(9, 7), kYellow);
}

TEST(MemoryReport, ReportThenThePromptOnRow23AndAnyKeyLeaves) {
  Machine m;
  auto run = runShell(m.options("#\nsnap report\n<F5>\nsnap menu\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // The fresh drive C has no DOS folder, so this entry is about the command given and not about a
  // file of that name.
  EXPECT_TRUE(run.has("Run c:\\dos\\mem"));
  EXPECT_EQ(run.starting("Mode text").size(), 1u);  // only the one of the ending
  auto report = run.snap("report");
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report.text(23, 30, 23), "HIT ANY KEY TO CONTINUE");
  EXPECT_TRUE(cellHasColour(report, 23, 30, kWhite));
  EXPECT_EQ(report.at(2, 2), kCrimson);  // the menu's background stays
  EXPECT_EQ(run.snap("menu").text(2, 29, 15), " PIXTRIM SHELL ");
}

TEST(NotesScreen, FramedPageInOrangeOnDarkCyanAndAnyKeyLeaves) {
  Machine m;
  // The page is opened twice and left once with a cursor key and once with a letter, since any key
  // has to work.
  auto run = runShell(m.options("n\nsnap notes\n<Left>\nsnap menu\nn\nsnap again\nx\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  auto notes = run.snap("notes");
  ASSERT_TRUE(notes.ok());
  EXPECT_EQ(notes.text(5, 20, 31), "PIXTRIM SHELL vrs.2.1 - KMQuarn");
  // The blanks at the ends of these strings count: each line is compared over its full length,
  // which covers the cells behind the words as well.
  const char* const lines[] = {
      "If pixtrim.exe isn't in same directory as  ",
      "shell, make sure you get pixtrim.exe before ",
      "attempting any operations. If you have not ",
      "yet compressed any gif files, you will not ",
      "have any usage log.",
  };
  // The five lines stand in rows 7 to 11, all from column 20: k = 0 is row 7 and k = 4 is row 11.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(notes.text(7 + k, 20, int(std::string(lines[k]).size())), lines[k]) << k;
  EXPECT_EQ(notes.text(6, 20, 10), std::string(10, ' '));
  EXPECT_EQ(notes.text(23, 20, 23), "PRESS ANY KEY TO RESUME");
  EXPECT_TRUE(cellHasColour(notes, 5, 20, kOrange));
  EXPECT_TRUE(cellHasColour(notes, 23, 20, kOrange));
  EXPECT_EQ(notes.at(320, 200), kDarkCyan);
  EXPECT_EQ(notes.at(5, 5), kLightRed);  // the frame keeps its colours
  EXPECT_EQ(notes.at(9, 7), kYellow);
  EXPECT_EQ(run.snap("menu").text(2, 29, 15), " PIXTRIM SHELL ");
  // Comparing all rows shows that the menu drawn in between left no text on the page.
  EXPECT_EQ(run.snap("again").lines, notes.lines);
}

// The user's way: typed in the DOS shell item, read off the snapshot.
TEST(DosShell, AFolderTypedWithAnAccentIsReachedAndListed) {
  TempDir c;
  // Mixed case and accents on the host, while the command is typed in lower case, so the lookup
  // has to ignore case.
  c.mkdir("Work/Résumé/Été");
  auto run = runShell(test::sessionOptions(
      "d\ntext cd résumé\n<Enter>\ntext dir/w\n<Enter>\nsnap listing\ntext exit\n<Enter>\nq\n", c.path() + "/Work",
      "C=" + c.path()));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const test::Snapshot s = run.snap("listing");
  ASSERT_TRUE(s.ok());
  bool header = false, entry = false;
  for (const std::string& line : s.lines) {
    // The header puts only the plain letters in capitals: résumé becomes RéSUMé, with each é
    // unchanged. The listed entry, in contrast, keeps the host's spelling, with the brackets that
    // dir/w puts around a directory.
    header |= line.find(" Directory of C:\\WORK\\RéSUMé") != std::string::npos;
    entry |= line.find("[Été]") != std::string::npos;
  }
  EXPECT_TRUE(header);
  EXPECT_TRUE(entry);
}

}  // namespace
}  // namespace pix
