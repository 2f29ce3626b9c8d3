// Ending a child program from the keyboard: Ctrl-Break ends even one that
// ignores Ctrl-C, while Ctrl-C stays a key the child reads. Real programs in
// the DOS shell item, driven by key scripts.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "support/shell_run.h"

namespace pix {
namespace {

using namespace test;

struct Machine {
  TempDir c;
  Machine() { c.mkdir("WORK"); }
  ShellOptions options(const std::string& script) const {
    ShellOptions o = sessionOptions(script, c.path() + "/WORK", "C=" + c.path() + ",D=/");
    o.env["PATH"] = "/usr/bin:/bin";
    return o;
  }
  std::string read(const std::string& rel) const { return readFile(c.path() + "/" + rel); }
};

// Gone, or a zombie nobody has reaped yet: either way it runs no more.
bool runs(const std::string& pidText) {
  const int pid = std::atoi(pidText.c_str());
  if (pid <= 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}

TEST(ChildBreak, CtrlBreakEndsAProgramThatIgnoresCtrlCAndTheShellGoesOn) {
  struct Case {
    const char* what;
    const char* ignored;  // the signals the program ignores
    bool killed;          // only SIGKILL ends it
  };
  const Case cases[] = {
      {"ignores Ctrl-C", "INT", false},
      {"ignores Ctrl-C and SIGTERM", "INT TERM", true},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    Machine m;
    // The sleep inherits the ignored signals, as the compressor's own
    // helpers would.
    m.c.write("WORK/hung",
              std::string("#!/bin/sh\ntrap '' ") + cs.ignored +
                  "\necho $$ > sh.pid\nsleep 60 &\necho $! > sleep.pid\necho stuck\nwait\nwait\n",
              true);
    auto run =
        runShell(m.options("d\n"
                           "text hung\n"
                           "<Enter>\n"
                           "wait 1\n"
                           "<Ctrl-C>\n"
                           "wait 0.5\n"
                           "peek stuck\n"
                           "<Ctrl-Break>\n"
                           // Typed at once, while the program is being ended: for the prompt.
                           "text echo next\n"
                           "<Enter>\n"
                           "snap ended\n"
                           "text exit\n"
                           "<Enter>\n"
                           "q\n"));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    // Ctrl-C went to the program's terminal, which echoed it; the program
    // took no notice.
    const Snapshot stuck = run.snap("stuck");
    ASSERT_TRUE(stuck.ok());
    EXPECT_EQ(trimmed(stuck.lines[2]), "stuck");
    EXPECT_EQ(trimmed(stuck.lines[3]), "^C");

    const Snapshot ended = run.snap("ended");
    ASSERT_TRUE(ended.ok());
    EXPECT_EQ(trimmed(ended.lines[1]), "C:\\WORK>hung");
    EXPECT_EQ(trimmed(ended.lines[2]), "stuck");
    EXPECT_EQ(trimmed(ended.lines[3]), "^C^C");  // the echo, then the break
    EXPECT_EQ(trimmed(ended.lines[5]), "C:\\WORK>echo next");
    EXPECT_EQ(trimmed(ended.lines[6]), "next");

    EXPECT_TRUE(run.has("Break TERM"));
    EXPECT_EQ(run.has("Break KILL"), cs.killed);
    EXPECT_FALSE(runs(m.read("WORK/sh.pid")));
    EXPECT_FALSE(runs(m.read("WORK/sleep.pid")));
    // The DOS shell was left with EXIT and the menu's QUIT ended the run.
    EXPECT_EQ(run.trace.back(), "Exit 0");
  }
}

// Inside a batch file the program Ctrl-Break ended counts as interrupted:
// the batch asks before its next line, as after Ctrl-C.
TEST(ChildBreak, ABatchFileAsksAfterItsProgramIsEnded) {
  Machine m;
  m.c.write("WORK/hung", "#!/bin/sh\ntrap '' INT\necho stuck\nexec sleep 60\n", true);
  m.c.write("WORK/T.BAT", "@echo off\r\nhung\r\necho after the program\r\n");
  auto run = runShell(m.options("d\ntext t\n<Enter>\nwait 0.5\n<Ctrl-Break>\nwait 0.5\ny\nsnap after\n"));
  ASSERT_EQ(run.status, 3) << run.stderrText;
  const Snapshot s = run.snap("after");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(trimmed(s.lines[2]), "stuck");
  EXPECT_EQ(trimmed(s.lines[3]), "^C");
  EXPECT_EQ(trimmed(s.lines[4]), "Terminate batch job (Y/N)? Y");  // no second ^C
  int asked = 0;
  for (const std::string& line : s.lines) asked += trimmed(line) == "Terminate batch job (Y/N)? Y";
  EXPECT_EQ(asked, 1);
  for (const std::string& line : s.lines) EXPECT_EQ(line.find("after the program"), std::string::npos);
}

TEST(ChildBreak, CtrlCIsAKeyForAProgramThatReadsIt) {
  Machine m;
  m.c.write("WORK/readkey",
            "#!/bin/sh\necho ready\nstty raw -echo\nc=$(dd bs=1 count=1 2>/dev/null | od -An -tx1)\n"
            "stty sane\necho \"got$c\"\n",
            true);
  auto run =
      runShell(m.options("d\n"
                         "text readkey\n"
                         "<Enter>\n"
                         "wait 1\n"
                         "<Ctrl-C>\n"
                         "snap after\n"));
  ASSERT_EQ(run.status, 3) << run.stderrText;
  const Snapshot after = run.snap("after");
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(trimmed(after.lines[2]), "ready");
  EXPECT_EQ(trimmed(after.lines[3]), "got 03");
  EXPECT_EQ(trimmed(after.lines[5]), "C:\\WORK>");
  EXPECT_TRUE(run.starting("Break").empty());
}

}  // namespace
}  // namespace pix
