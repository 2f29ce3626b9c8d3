// The usage log menu and what it leads to: paging the log on the text screen,
// copying it to the printer, and the compressor's statistics.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/colours.h"
#include "support/shell_run.h"

namespace pix {
namespace {

using test::runShell;
using test::ShellOptions;
using test::TempDir;
using namespace test;  // colours and cell tests

// The compressor and its log in C:\TOOLS, where the Shell starts; the printer
// is a file of its own folder.
struct Machine {
  TempDir c, out;
  std::string lpt1, record;
  std::string cwd;
  explicit Machine(bool located = true) {
    lpt1 = out.path() + "/lpt1.txt";
    record = out.path() + "/argv.txt";
    c.mkdir("WORK");
    test::writeFixtureCompressor(c, "TOOLS/pixtrim.exe", record);
    cwd = c.path() + (located ? "/TOOLS" : "/WORK");
  }
  void log(const std::string& content) const { c.write("TOOLS/pixtrim.use", content); }
  ShellOptions options(const std::string& script) const {
    ShellOptions o = test::sessionOptions(script, cwd, "C=" + c.path());
    o.env["PIXSHELL_LPT1"] = lpt1;
    return o;
  }
  std::string printed() const {
    std::ifstream in(lpt1, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

std::string numberedLines(int n, int from = 1) {
  std::string s;
  for (int i = from; i < from + n; ++i) s += "LINE " + std::to_string(i) + "\r\n";
  return s;
}

// What the printer receives for those lines: a form feed after every 65th.
std::string printedLines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    s += "LINE " + std::to_string(i) + "\r\n";
    if (i % 65 == 0) s += "\f\r\n";
  }
  return s;
}

// "" when the printer got what was expected, else where it went wrong (the
// copies can be long).
std::string difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  const std::size_t from = i < 40 ? 0 : i - 40;
  return "sizes " + std::to_string(got.size()) + "/" + std::to_string(want.size()) + ", first difference at " +
         std::to_string(i) + ": got \"" + got.substr(from, 80) + "\" want \"" + want.substr(from, 80) + "\"";
}

bool isMainMenu(const test::Snapshot& s) { return s.ok() && s.text(3, 28, 17) == " SELECT ACTIVITY "; }

// --- the menu -----------------------------------------------------------------

// The panel's texts are checked whole in tests/screens/060-usage-log-menu.
TEST(UsageLogMenu, PanelColoursAfterThreeBeeps) {
  Machine m;
  auto run = runShell(m.options("s\nsnap menu\na\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(run.starting("Beep").size(), 3u);
  auto s = run.snap("menu");
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(cellHasColour(s, 5, 23, kLightCyan));
  EXPECT_TRUE(cellHasColour(s, 10, 25, kYellow));
  EXPECT_TRUE(cellAll(s, 10, 35, kRed));  // trailing blanks of the band
  EXPECT_EQ(s.at(300, 160), kRed);
  EXPECT_EQ(s.at(20, 20), kBlack);
}

TEST(UsageLogMenu, KeysAndWhereTheyLead) {
  struct Case {
    const char* keys;
    bool located;
    int beeps;             // three for every drawing of the menu
    const char* mustHave;  // a trace line, or ""
  };
  const Case cases[] = {
      {"a", true, 3, ""},
      {"A", false, 3, ""},
      {"<F3>\nx\n<Enter>\na", true, 12, ""},
      {"1\na", false, 6, "Tone 50 56"},
      {"3\na", false, 6, "Tone 50 56"},
      {"2\n<Space>", false, 3, "Run pixtrim -s :\\ :\\"},
      {"2\nwait 1\n<Space>", true, 3, "Run pixtrim -s :\\ :\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Machine m(c.located);
    m.log(numberedLines(3));
    auto run = runShell(m.options(std::string("s\n") + c.keys + "\nwait 4\nsnap back\nq\n"));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.starting("Beep").size(), std::size_t(c.beeps));
    if (*c.mustHave) {
      EXPECT_TRUE(run.has(c.mustHave));
    }
    EXPECT_TRUE(run.starting("Open").empty());
    EXPECT_TRUE(isMainMenu(run.snap("back")));
  }
}

TEST(UsageLogMenu, NoticeWhenNotLocatedThenTheMenuAgain) {
  Machine m(false);
  auto run = runShell(m.options("s\n3\nsnap notice\nwait 4\nsnap again\na\nq\n"));
  auto notice = run.snap("notice");
  ASSERT_TRUE(notice.ok());
  EXPECT_EQ(notice.text(12, 25, 26), "YOU DIDN'T GET PIXTRIM.EXE");
  EXPECT_EQ(notice.at(2, 2), (Rgb{0xFF, 0xAA, 0xAA}));
  EXPECT_EQ(run.snap("again").text(7, 25, 19), "(1) VIEW USAGE LOG ");
}

TEST(UsageLogMenu, StatisticsRunTheCompressorWithAnEmptyJob) {
  Machine m;
  auto run = runShell(m.options("s\n2\nsnap stats\n<Space>\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  std::ifstream in(m.record);
  std::vector<std::string> argv;
  for (std::string l; std::getline(in, l);) argv.push_back(l);
  ASSERT_FALSE(argv.empty());
  EXPECT_EQ(argv[0], "-s");
  bool note = false;
  for (const auto& l : run.snap("stats").lines) note |= l.find("THE TIME IT TAKES") != std::string::npos;
  EXPECT_FALSE(note);
}

// --- viewing ------------------------------------------------------------------

TEST(UsageLogViewer, FifteenLinesAPageOnTheTextScreen) {
  Machine m;
  m.log(numberedLines(15));
  auto run = runShell(m.options("s\n1\nsnap page\n<Space>\nsnap last\n<F2>\nsnap menu\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(run.has("Mode text"));
  auto page = run.snap("page");
  ASSERT_TRUE(page.ok());
  for (int i = 1; i <= 15; ++i)
    EXPECT_EQ(page.text(4 + i, 1, 8), ("LINE " + std::to_string(i) + "   ").substr(0, 8));
  EXPECT_EQ(page.text(20, 1, 10), std::string(10, ' '));
  EXPECT_EQ(page.text(22, 30, 21), "PRESS KEY TO CONTINUE");
  EXPECT_TRUE(cellHasColour(page, 22, 30, kLightCyan));
  EXPECT_TRUE(cellHasColour(page, 5, 1, kBlue));
  // Exactly fifteen lines: a key after them, and one more at the end.
  EXPECT_EQ(run.snap("last").lines, page.lines);
  EXPECT_TRUE(isMainMenu(run.snap("menu")));
  EXPECT_TRUE(run.has("Close"));
}

TEST(UsageLogViewer, TheWindowScrollsUnderTheFixedPrompt) {
  Machine m;
  m.log(numberedLines(16));
  auto run = runShell(m.options("s\n1\n<Space>\nsnap last\n<Space>\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  auto last = run.snap("last");
  EXPECT_EQ(last.text(5, 1, 7), "LINE 2 ");
  EXPECT_EQ(last.text(19, 1, 7), "LINE 16");
  EXPECT_EQ(last.text(22, 30, 21), "PRESS KEY TO CONTINUE");
}

TEST(UsageLogViewer, EmptyLogShowsOnlyThePrompt) {
  Machine m;
  m.log("");
  auto run = runShell(m.options("s\n1\nsnap page\n<Space>\nsnap menu\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  auto page = run.snap("page");
  EXPECT_EQ(page.text(22, 30, 21), "PRESS KEY TO CONTINUE");
  EXPECT_EQ(page.text(5, 1, 20), std::string(20, ' '));
  EXPECT_TRUE(isMainMenu(run.snap("menu")));
}

TEST(UsageLogViewer, MissingLogReportsNothingToReport) {
  Machine m;
  auto run = runShell(m.options("s\n1\nsnap nothing\nwait 3\nsnap menu\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  auto s = run.snap("nothing");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.text(12, 30, 19), " NOTHING TO REPORT ");
  EXPECT_EQ(s.at(2, 2), (Rgb{0xFF, 0x00, 0x55}));  // colour value 44
  EXPECT_TRUE(cellHasColour(s, 12, 32, kRed));
  const int tone = run.find("Tone 100 36");
  ASSERT_GE(tone, 0);
  EXPECT_EQ(run.find("Pause 2", tone), tone + 1);
  EXPECT_EQ(run.starting("Mode text").size(), 1u);  // only the one of the ending
  EXPECT_TRUE(run.starting("Open").empty());
  EXPECT_TRUE(isMainMenu(run.snap("menu")));
}

TEST(UsageLogViewer, CompressorInARootDirectoryGivesTwoBackslashes) {
  Machine m;
  m.c.write("pixtrim.exe", "#!/bin/sh\n", true);
  m.c.write("pixtrim.use", "AT THE ROOT\r\n");
  m.cwd = m.c.path();
  auto run = runShell(m.options("s\n1\nsnap page\n<Space>\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(run.has("Open C:\\\\pixtrim.use"));
  EXPECT_EQ(run.snap("page").text(5, 1, 11), "AT THE ROOT");
}

// --- printing -----------------------------------------------------------------

TEST(UsageLogPrinter, FormFeedAfterEvery65LinesAndNoneAtTheEnd) {
  // 40000 lines pass the line count beyond what 16 bits would hold, and the
  // progress dots beyond the 80th column many times over.
  for (int n : {0, 1, 64, 65, 130, 131, 40000}) {
    SCOPED_TRACE(n);
    Machine m;
    m.log(numberedLines(n));
    auto run = runShell(m.options("s\n3\nwait 1\nsnap menu\nq\n"));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_TRUE(run.starting("Error").empty());
    EXPECT_EQ(difference(m.printed(), printedLines(n)), "");
    EXPECT_TRUE(run.has("Close"));
    EXPECT_TRUE(isMainMenu(run.snap("menu")));
  }
}

TEST(UsageLogPrinter, WorkingNoticeAndItsFirstDot) {
  Machine m;
  m.log(numberedLines(2));
  // The first poll for a key comes before the first line is printed.
  auto run = runShell(m.options("s\n3\nsnap working\nq\n"));
  auto s = run.snap("working");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.text(10, 30, 15), "......working  ");
  EXPECT_EQ(s.at(2, 2), (Rgb{0xAA, 0x55, 0xAA}));  // colour value 21
  EXPECT_TRUE(cellHasColour(s, 10, 30, kYellow));
}

TEST(UsageLogPrinter, LongLinesCountOnceAndCtrlZEndsTheLog) {
  Machine m;
  const std::string longLine(200, 'x');
  std::string log = longLine + "\r\n" + numberedLines(62, 2) + "CR ONLY\rLAST\r\n" + "\x1a" + "HIDDEN\r\n";
  m.log(log);
  auto run = runShell(m.options("s\n3\nwait 1\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // 200 characters are broken after 80 and 160; the 65th log line is LAST.
  const std::string expect = longLine.substr(0, 80) + "\r\n" + longLine.substr(80, 80) + "\r\n" +
                             longLine.substr(160) + "\r\n" + numberedLines(62, 2) + "CR ONLY\r\nLAST\r\n\f\r\n";
  EXPECT_EQ(difference(m.printed(), expect), "");
}

// A line far longer than the platform holds at once, whose rows can be told
// apart: row r begins "R" and its five-digit number, the last one cut short.
std::string rowsLine(int fullRows, int lastRow) {
  std::string line;
  for (int r = 0; r <= fullRows; ++r) {
    char head[16];
    std::snprintf(head, sizeof head, "R%05d", r);
    std::string row = head;
    row.resize(r < fullRows ? 80 : lastRow, '.');
    line += row;
  }
  return line;
}

TEST(UsageLogPrinter, AVeryLongLineIsPrintedAsItsRowsAndCountsOnce) {
  Machine m;
  const std::string line = rowsLine(2048, 43);  // two pieces of whole rows and 43 characters
  m.log(line + "\r\n" + numberedLines(63, 2) + "LAST\r\n");
  auto run = runShell(m.options("s\n3\nwait 1\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  std::string expect;
  for (std::size_t i = 0; i < line.size(); i += 80) expect += line.substr(i, 80) + "\r\n";
  expect += numberedLines(63, 2) + "LAST\r\n\f\r\n";  // LAST is the 65th line
  EXPECT_EQ(difference(m.printed(), expect), "");
}

// NULs are dropped, and a hole of a sparse file reads as NULs: HEAD and TAIL
// are the first two lines, however far apart.
TEST(UsageLogViewer, ASparseLogShowsItsFirstPage) {
  Machine m;
  m.log("HEAD\r\n");
  const std::string log = m.c.path() + "/TOOLS/pixtrim.use";
  ASSERT_EQ(::truncate(log.c_str(), off_t(2) << 30), 0);
  std::ofstream(log, std::ios::binary | std::ios::app) << "TAIL\r\n";
  auto run = runShell(m.options("s\n1\nsnap page\n<Space>\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  auto page = run.snap("page");
  EXPECT_EQ(page.text(5, 1, 5), "HEAD ");
  EXPECT_EQ(page.text(6, 1, 5), "TAIL ");
}

TEST(UsageLogViewer, AVeryLongLineFillsItsRows) {
  Machine m;
  m.log(rowsLine(1024, 43) + "\r\nNEXT\r\n");  // one piece of whole rows, then 43 characters
  auto run = runShell(m.options("s\n1\nsnap end\n<Space>\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  auto end = run.snap("end");
  ASSERT_TRUE(end.ok());
  for (int r = 0; r < 14; ++r) {
    char head[16];
    std::snprintf(head, sizeof head, "R%05d", 1011 + r);
    EXPECT_EQ(end.text(5 + r, 1, 6), head) << "row " << 5 + r;
  }
  EXPECT_EQ(end.text(18, 43, 2), ". ");  // the last row of the line is cut short
  EXPECT_EQ(end.text(19, 1, 5), "NEXT ");
}

TEST(UsageLogPrinter, EscStopsTheCopyOtherKeysAreSwallowedOnePerLine) {
  {
    Machine m;
    m.log(numberedLines(5));
    auto run = runShell(m.options("s\n3\n<Esc>\nq\n"));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(m.printed(), "");
    EXPECT_TRUE(run.starting("Print").empty());
    EXPECT_TRUE(run.has("Close"));
  }
  {
    // Five lines eat the three keys: nothing is left for the main menu.
    Machine m;
    m.log(numberedLines(5));
    auto run = runShell(m.options("s\n3\nq\n<F1>\nq\n"));
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(m.printed(), printedLines(5));
  }
  {
    // Two lines eat two keys; the third ends the Shell from the main menu.
    Machine m;
    m.log(numberedLines(2));
    auto run = runShell(m.options("s\n3\nq\nq\nq\n"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(m.printed(), printedLines(2));
  }
  {
    // Esc after some lines: those stay printed, no form feed follows.
    Machine m;
    m.log(numberedLines(70));
    auto run = runShell(m.options("s\n3\nx\nx\n<Esc>\nq\n"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(m.printed(), printedLines(2));
  }
}

TEST(UsageLogPrinter, MissingLogReturnsSilently) {
  Machine m;
  auto run = runShell(m.options("s\n3\nsnap menu\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(isMainMenu(run.snap("menu")));
  EXPECT_TRUE(run.starting("Open").empty());
  EXPECT_TRUE(run.starting("Tone").empty());
  EXPECT_EQ(m.printed(), "");
}

// A printer that takes no data never hangs the Shell: Esc stops the wait, a
// spooler's failure is 57.
TEST(UsageLogPrinter, APrinterThatTakesNoDataIsStoppedWithEscAndAFailingSpoolerIs57) {
  Machine m;
  m.log(numberedLines(3));
  const std::string fifo = m.out.path() + "/lpt1.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string failing = m.out.write("failing.sh", "#!/bin/sh\ncat > /dev/null\nexit 3\n", true);
  struct Case {
    const char* what;
    std::string lpt1;
    std::string keys;
    std::vector<std::string> errors;
    std::size_t printed;
  };
  const Case cases[] = {
      // The timeout is long, the Esc comes soon: the wait ends at the Esc.
      {"Esc while it waits", fifo, "s\n3\nwait 1\n<Esc>\nsnap menu\nq\n", {}, 0},
      {"a spooler that exits with a failure", "|" + failing, "s\n3\nwait 4\nsnap menu\nq\n", {"Error 57"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto opts = m.options(c.keys);
    opts.env["PIXSHELL_LPT1"] = c.lpt1;
    opts.env["PIXSHELL_LPT1_TIMEOUT"] = "30";
    auto run = runShell(opts);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.starting("Error"), c.errors);
    EXPECT_EQ(run.starting("Print").size(), c.printed);
    EXPECT_TRUE(run.has("Close"));
    EXPECT_TRUE(isMainMenu(run.snap("menu")));
  }
}

// No printer, one that cannot be started, and one that takes no data in
// time are all a printer that is off: the message shows, then the menu, and
// the Shell goes on to QUIT.
TEST(UsageLogPrinter, EveryPrinterThatCannotPrintAsksToTurnItOnAndTheShellGoesOn) {
  Machine m;
  m.log(numberedLines(3));
  const std::string fifo = m.out.path() + "/lpt1.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string deaf = m.out.write("deaf.sh", "#!/bin/sh\nexec sleep 30\n", true);
  struct Case {
    const char* what;
    std::string lpt1;
  };
  const Case cases[] = {
      {"no printer", ""},
      {"a spooler that cannot be started", "|" + m.out.path() + "/no-such-spooler"},
      {"a named pipe nobody opens", fifo},
      {"a spooler that reads nothing", "|" + deaf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto opts = m.options("s\n3\nwait 1.5\nsnap fault\nwait 3\nsnap menu\nq\n");
    opts.env["PIXSHELL_LPT1"] = c.lpt1;
    opts.env["PIXSHELL_LPT1_TIMEOUT"] = "0.3";
    auto run = runShell(opts);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.starting("Error"), std::vector<std::string>{"Error 25"});
    EXPECT_TRUE(run.starting("Print").empty());
    EXPECT_TRUE(run.has("Close"));
    EXPECT_EQ(run.snap("fault").text(12, 25, 26), "Please turn on the printer");
    EXPECT_TRUE(isMainMenu(run.snap("menu")));
    EXPECT_TRUE(run.has("Exit 0"));
  }
}

// However the view or print ends, the log is closed: the next one opens it.
TEST(UsageLog, TheLogIsClosedOnEveryWayOut) {
  struct Case {
    const char* way;
    std::string firstVisit;
    std::string lpt1;  // "" keeps the machine's file
    int error;
  };
  const Case cases[] = {
      {"printer off", "s\n3\nprinter off\nwait 1\n", "", 25},
      {"printer out of paper", "s\n3\nprinter nopaper\nwait 1\n", "", 27},
      {"a full disk as the printer", "s\n3\nwait 1\n", "/dev/full", 27},
      {"F10 while viewing", "b\nx\ns\n1\nwait 1\n<F10>\n<Space>\n", "", 0},
      {"Esc while printing", "s\n3\n<Esc>\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    Machine m;
    m.log(numberedLines(20));
    auto opts = m.options(c.firstVisit + "wait 3\ns\n1\nsnap again\n<Space>\n<Space>\nq\n");
    if (!c.lpt1.empty()) opts.env["PIXSHELL_LPT1"] = c.lpt1;
    auto run = runShell(opts);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const auto errors = run.starting("Error");
    if (c.error) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], "Error " + std::to_string(c.error));
      if (c.lpt1.empty()) {
        EXPECT_EQ(m.printed(), "");
      }
    } else {
      EXPECT_TRUE(errors.empty()) << errors.front();
    }
    EXPECT_EQ(run.starting("Open").size(), 2u);
    const int firstClose = run.find("Close");
    EXPECT_GT(firstClose, run.find("Open"));
    EXPECT_EQ(run.snap("again").text(5, 1, 7), "LINE 1 ");
  }
}

}  // namespace
}  // namespace pix
