// Host programs a user runs from the DOS shell item, found by their bare
// names along the PATH made from the host's, each driven by a key script and
// looked at in snapshots: while they run (peek) and after they end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/colours.h"
#include "support/shell_run.h"

namespace pix {
namespace {

using namespace test;

// Drive C is a fresh folder holding the work; D is the host's root, so the
// host's /usr/bin is D:\USR\BIN on the PATH.
constexpr const char* kHostPath = "/usr/local/bin:/usr/bin:/bin";

// One per test, so no files carry over. The constructor makes WORK because options() names it as
// the starting folder, and the object has to outlive the run that uses its paths.
struct Machine {
  TempDir c;
  Machine() { c.mkdir("WORK"); }
  ShellOptions options(const std::string& script) const {
    ShellOptions o = sessionOptions(script, c.path() + "/WORK", "C=" + c.path() + ",D=/");
    // HOME points into the fresh folder, so start-up files of the user running the tests do not
    // change what vi, less or top draw.
    o.env["HOME"] = c.path();
    o.env["PATH"] = kHostPath;
    // Both variables steer less: LESS holds default options, which are set here rather than taken
    // from the host, and "-" as the history file keeps less from writing one.
    o.env["LESS"] = "";
    o.env["LESSHISTFILE"] = "-";
    return o;
  }
  std::string read(const std::string& rel) const { return readFile(c.path() + "/" + rel); }
};

// The first row (1-25) whose text contains `what`, or 0.
int rowWith(const Snapshot& s, const std::string& what) {
  // Rows count from 1, as in text() and the cell tests, while lines is indexed from 0. Since 0 is
  // no row, callers must rule it out before they index lines[row - 1].
  for (int r = 1; r <= 25; ++r)
    if (s.lines[r - 1].find(what) != std::string::npos) return r;
  return 0;
}

TEST(DosShellPrograms, PathComesFromTheHostsOrFromPixshellPath) {
  Machine m;
  auto run = runShell(m.options("d\ntext path\n<Enter>\ntext printf hello\n<Enter>\nsnap path\n"));
  // The script ends at the DOS prompt without leaving the Shell, and for such a run the expected
  // status is 3. Scripts that go on to exit and q expect 0.
  ASSERT_EQ(run.status, 3) << run.stderrText;
  const Snapshot host = run.snap("path");
  ASSERT_TRUE(host.ok());
  // Index 2 is the third row: the notice and the typed command stand above it. A blank row and the
  // next command follow, which puts the answer to printf at index 5.
  EXPECT_EQ(trimmed(host.lines[2]), "PATH=D:\\USR\\LOCAL\\BIN;D:\\USR\\BIN;D:\\BIN");
  EXPECT_EQ(trimmed(host.lines[5]), "hello");

  ShellOptions given = m.options("d\ntext path\n<Enter>\ntext printf hello\n<Enter>\nsnap path\n");
  // The variable replaces the host's PATH and is not added to it: printf, found a moment ago, is
  // in neither of these folders and must now fail.
  given.env["PIXSHELL_PATH"] = "c:\\tools;d:\\nowhere";
  run = runShell(given);
  ASSERT_EQ(run.status, 3) << run.stderrText;
  const Snapshot replaced = run.snap("path");
  EXPECT_EQ(trimmed(replaced.lines[2]), "PATH=C:\\TOOLS;D:\\NOWHERE");
  EXPECT_EQ(trimmed(replaced.lines[5]), "Bad command or file name");
}

TEST(DosShellPrograms, PrintfCursorMovesLandInTheirCells) {
  Machine m;
  // The doubled backslashes leave \033 in the typed command, and the printf program turns it into
  // the escape character. Its positions are row;column counted from 1, so [3;5H means row 3,
  // column 5.
  auto run =
      runShell(m.options("d\n"
                         "text printf \"\\033[2J\\033[3;5Hat 3,5\\033[12;70Hend\\033[7;1H\\033[1;33mbold\\033[0m "
                         "\\033[44mblue\\033[0m\\n\"\n"
                         "<Enter>\n"
                         "snap moved\n"));
  ASSERT_EQ(run.status, 3) << run.stderrText;
  const Snapshot s = run.snap("moved");
  ASSERT_TRUE(s.ok());
  // Four blanks fill columns 1 to 4 and the text takes columns 5 to 10, so a move that is off by
  // one column fails here.
  EXPECT_EQ(s.text(3, 1, 10), "    at 3,5");
  EXPECT_EQ(s.text(12, 70, 3), "end");
  EXPECT_EQ(s.text(7, 1, 10), "bold blue ");
  EXPECT_TRUE(cellHasColour(s, 7, 1, kYellow));  // bold yellow: the bright one
  // "bold" takes columns 1 to 4 and a blank column 5, so "blue" starts at 6 and ends at 9. Column
  // 11, checked next, lies past the reset and must not keep the blue background.
  EXPECT_TRUE(cellHasColour(s, 7, 6, kBlue));    // blue background
  EXPECT_TRUE(cellAll(s, 7, 11, kBlack));
  // The prompt goes on below the program's last line, after a blank one.
  EXPECT_EQ(s.text(9, 1, 8), "C:\\WORK>");
}

TEST(DosShellPrograms, LsShowsItsColours) {
  Machine m;
  m.c.mkdir("WORK/pics");
  m.c.write("WORK/run.sh", "#!/bin/sh\n", true);
  m.c.write("WORK/notes.txt", "x");
  // The option forces colours whatever ls makes of its output, and LS_COLORS below fixes the
  // scheme, so the host's own settings do not matter: 01;34 is bold blue for directories, 01;32
  // bold green for executables.
  ShellOptions o = m.options("d\ntext ls --color=always\n<Enter>\nsnap ls\n");
  o.env["LS_COLORS"] = "di=01;34:ex=01;32";
  auto run = runShell(o);
  ASSERT_EQ(run.status, 3) << run.stderrText;
  const Snapshot s = run.snap("ls");
  ASSERT_TRUE(s.ok());
  const int row = rowWith(s, "notes.txt");
  ASSERT_GT(row, 0);
  const std::string& line = s.lines[row - 1];
  // find() counts from 0 and the cell tests from 1. A missing name gives npos, which becomes -1
  // and then 0, so the checks for a column above 0 catch it. All three names are expected on the
  // same row.
  const int notes = int(line.find("notes.txt")) + 1, pics = int(line.find("pics")) + 1,
            exe = int(line.find("run.sh")) + 1;
  ASSERT_GT(pics, 0);
  ASSERT_GT(exe, 0);
  EXPECT_TRUE(cellHasColour(s, row, notes, kLightGrey));
  EXPECT_TRUE(cellHasColour(s, row, pics, egaRgb(57)));  // light blue
  EXPECT_TRUE(cellHasColour(s, row, exe, kLightGreen));
}

TEST(DosShellPrograms, ViEditsAndSavesAFile) {
  Machine m;
  m.c.write("WORK/notes.txt", "first line\n");
  // The waits give vim time to redraw before each peek. G goes to the last line, o opens a new one
  // below it, and Esc must end the insertion before :wq can be taken as a command. The -n option
  // does without a swap file.
  auto run =
      runShell(m.options("d\n"
                         "text vim.tiny -n notes.txt\n"
                         "<Enter>\n"
                         "wait 2\n"
                         "peek opened\n"
                         "G\n"
                         "o\n"
                         "text added in vi\n"
                         "<Esc>\n"
                         "wait 0.5\n"
                         "peek edited\n"
                         "text :wq\n"
                         "<Enter>\n"
                         "wait 1\n"
                         "snap back\n"));
  ASSERT_EQ(run.status, 3) << run.stderrText;
  EXPECT_EQ(m.read("WORK/notes.txt"), "first line\nadded in vi\n");

  const Snapshot opened = run.snap("opened");
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(trimmed(opened.lines[0]), "first line");
  // vim marks rows past the end of the file with a tilde. With a file of one line these run from
  // row 2 to row 24, and row 25 is left for the message.
  EXPECT_EQ(trimmed(opened.lines[1]), "~");
  EXPECT_EQ(trimmed(opened.lines[23]), "~");
  EXPECT_EQ(opened.text(25, 1, 11), "\"notes.txt\"");

  const Snapshot edited = run.snap("edited");
  EXPECT_EQ(trimmed(edited.lines[1]), "added in vi");
  EXPECT_EQ(trimmed(edited.lines[2]), "~");

  // Leaving the full screen gives back the prompt it was started from.
  const Snapshot back = run.snap("back");
  EXPECT_EQ(trimmed(back.lines[1]), "C:\\WORK>vim.tiny -n notes.txt");
  EXPECT_EQ(trimmed(back.lines[2]), "");
  EXPECT_EQ(trimmed(back.lines[3]), "C:\\WORK>");
  EXPECT_EQ(trimmed(back.lines[4]), "");
}

TEST(DosShellPrograms, LessPagesAFileAndQuits) {
  Machine m;
  std::string numbers;
  // A hundred lines are more than two pages of 24, so less is still waiting for a key after the
  // Space and the q reaches it, not the DOS prompt.
  for (int i = 1; i <= 100; ++i) numbers += "line " + std::to_string(i) + "\n";
  m.c.write("WORK/numbers.txt", numbers);
  auto run =
      runShell(m.options("d\n"
                         "text less numbers.txt\n"
                         "<Enter>\n"
                         "wait 1.5\n"
                         "peek first\n"
                         "<Space>\n"
                         "wait 0.5\n"
                         "peek second\n"
                         "q\n"
                         "wait 0.5\n"
                         "snap back\n"));
  ASSERT_EQ(run.status, 3) << run.stderrText;
  const Snapshot first = run.snap("first");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(trimmed(first.lines[0]), "line 1");
  EXPECT_EQ(trimmed(first.lines[23]), "line 24");
  EXPECT_EQ(first.text(25, 1, 11), "numbers.txt");
  // This is a pixel, not a cell: rows are 14 pixels high, so y = 24 * 14 = 336 is the top of row
  // 25. The name fills columns 1 to 11, and column 12 has to be black again.
  EXPECT_EQ(first.at(0, 24 * 14), kLightGrey);  // the prompt in reverse
  EXPECT_TRUE(cellAll(first, 25, 12, kBlack));

  const Snapshot second = run.snap("second");
  // Row 25 belongs to the prompt, so a page holds 24 lines: the second runs from 24 + 1 = 25 to 24
  // + 24 = 48.
  EXPECT_EQ(trimmed(second.lines[0]), "line 25");
  EXPECT_EQ(trimmed(second.lines[23]), "line 48");
  EXPECT_EQ(second.text(25, 1, 1), ":");

  const Snapshot back = run.snap("back");
  EXPECT_EQ(trimmed(back.lines[1]), "C:\\WORK>less numbers.txt");
  EXPECT_EQ(trimmed(back.lines[3]), "C:\\WORK>");
}

TEST(DosShellPrograms, TopDrawsItsTable) {
  Machine m;
  // With -n 1 top draws a single time and ends by itself, so no key is needed and the snapshot
  // shows the finished output.
  auto run = runShell(m.options("d\ntext top -n 1\n<Enter>\nsnap top\n"));
  ASSERT_EQ(run.status, 3) << run.stderrText;
  const Snapshot s = run.snap("top");
  ASSERT_TRUE(s.ok());
  // The header is looked up by its text because the number of summary lines above it is not fixed
  // here. As header counts from 1, lines[header] is the row just below it.
  const int header = rowWith(s, "PID USER");
  ASSERT_GT(header, 0) << s.lines[0];
  EXPECT_NE(s.lines[header - 1].find("%CPU"), std::string::npos);
  EXPECT_NE(s.lines[header - 1].find("COMMAND"), std::string::npos);
  EXPECT_GT(rowWith(s, "%Cpu(s):"), 0);
  EXPECT_GT(rowWith(s, "MiB Mem"), 0);
  EXPECT_TRUE(cellAll(s, header, 1, kLightGrey));  // the header in reverse
  // Under it the table's lines, each from a process number; then the prompt.
  EXPECT_NE(trimmed(s.lines[header]), "");
  // The number of processes varies, so the loop ends at the first blank row or at row 23,
  // whichever comes first.
  for (int r = header + 1; r <= 23 && !trimmed(s.lines[r - 1]).empty(); ++r) {
    const std::string pid = trimmed(s.text(r, 1, 5));
    EXPECT_TRUE(!pid.empty() && pid.find_first_not_of(" 0123456789") == std::string::npos) << s.lines[r - 1];
  }
  EXPECT_EQ(trimmed(s.lines[24]), "C:\\WORK>");
}

TEST(DosShellPrograms, TheCompressorsOutputIsInterpretedOnTheGraphicsScreen) {
  Machine m;
  m.c.write("cat.gif", "GIF89a");
  // A shell script plays the compressor. Each \r returns to column 1 so that the next text
  // overwrites the last, and \033[K clears the row before "done: OK". Without that clearing, the
  // 99% in columns 9 to 11 would remain.
  m.c.write(
      "WORK/pixtrim.exe",
      "#!/bin/sh\nprintf 'packing  0%%\\rpacking 50%%\\rpacking 99%%\\r\\033[Kdone: \\033[1;32mOK\\033[0m\\n'\n",
      true);
  m.c.mkdir("D");
  ShellOptions o =
      m.options("b\nc\n<Enter>\ntext cat.gif\n<Enter>\nd\n<Enter>\ntext out.gif\n<Enter>\nsnap job\n");
  // Replaces the drives set by options(): D is now an empty folder for the output and no longer
  // the host's root.
  o.env["PIXSHELL_DRIVES"] = "C=" + m.c.path() + ",D=" + m.c.path() + "/D";
  auto run = runShell(o);
  ASSERT_EQ(run.status, 3) << run.stderrText;
  const Snapshot s = run.snap("job");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.text(11, 8, 30), "THE IMAGE YOU ARE COMPRESSING.");
  EXPECT_EQ(trimmed(s.lines[11]), "done: OK");
  EXPECT_TRUE(cellHasColour(s, 12, 1, kYellow));
  // "done: " takes six columns, so OK starts at column 7 with its own colour, while the text
  // before it has the screen's yellow.
  EXPECT_TRUE(cellHasColour(s, 12, 7, kLightGreen));
  EXPECT_EQ(s.text(23, 20, 23), "hit any key to continue");
}

}  // namespace
}  // namespace pix
