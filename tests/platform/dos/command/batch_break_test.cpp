// A batch file is stopped between two of its lines by Ctrl-C or Ctrl-Break,
// with DOS's question, and so is one whose program Ctrl-C interrupted; keys
// typed ahead for the Shell still reach it.
#include <gtest/gtest.h>

#include <string>

#include "support/shell_run.h"

namespace pix {
namespace {

using test::runShell;
using test::TempDir;

// The DOS shell item in C:\WORK, which holds LOOP.BAT: a batch file that
// names itself and so runs until it is stopped.
struct Machine {
  TempDir c;
  Machine() { c.write("WORK/LOOP.BAT", "@echo off\r\nloop\r\n"); }
  test::ShellRun run(const std::string& keys) const {
    return runShell(test::sessionOptions("d\n" + keys + "snap after\ntext exit\n<Enter>\nq\n", c.path() + "/WORK",
                                         "C=" + c.path()));
  }
};

int rowsWith(const test::Snapshot& s, const std::string& text) {
  int n = 0;
  for (const std::string& line : s.lines) n += line.find(text) != std::string::npos;
  return n;
}

TEST(BatchBreak, CtrlCOrCtrlBreakAsksAndYEndsTheBatch) {
  for (const char* key : {"<Ctrl-C>", "<Ctrl-Break>"}) {
    SCOPED_TRACE(key);
    Machine m;
    const auto run = m.run(std::string("text loop\n<Enter>\nwait 0.2\n") + key + "\nx\ny\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;  // the prompt came back, EXIT and q were read
    const auto s = run.snap("after");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(rowsWith(s, "^C"), 1);
    EXPECT_EQ(rowsWith(s, "Terminate batch job (Y/N)? Y"), 1);  // x was no answer
    EXPECT_EQ(rowsWith(s, "C:\\WORK>"), 2);                     // where loop was typed, and again
  }
}

TEST(BatchBreak, NGoesOnWithTheBatch) {
  Machine m;
  const auto run = m.run("text loop\n<Enter>\nwait 0.2\n<Ctrl-C>\nn\nwait 0.2\n<Ctrl-C>\ny\n");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const auto s = run.snap("after");
  EXPECT_EQ(rowsWith(s, "Terminate batch job (Y/N)? N"), 1);
  EXPECT_EQ(rowsWith(s, "Terminate batch job (Y/N)? Y"), 1);
}

TEST(BatchBreak, KeysTypedAheadDuringABatchReachTheShell) {
  Machine m;
  m.c.write("WORK/TWO.BAT", "@echo off\r\necho one\r\necho two\r\n");
  // EXIT and q are typed before the batch has run: they wait for the prompt
  // and the main menu.
  const auto run = runShell(test::sessionOptions("d\ntext two\n<Enter>\ntext exit\n<Enter>\nq\n",
                                                 m.c.path() + "/WORK", "C=" + m.c.path()));
  EXPECT_EQ(run.status, 0) << run.stderrText;
}

// A batch file whose program waits: Ctrl-C interrupts the program, then the
// batch asks before its next line. A program that reads Ctrl-C as a key
// (raw mode, as an editor does) was not interrupted, and the batch goes on.
TEST(BatchBreak, CtrlCInABatchFilesProgramAsksBeforeTheNextLine) {
  struct Case {
    const char* program;  // what the batch runs
    const char* answer;   // to the question, "" when none is asked
    bool after;           // the batch's next line ran
  };
  const Case cases[] = {
      {"#!/bin/sh\nexec /bin/sleep 30\n", "y", false},
      {"#!/bin/sh\n/bin/sleep 30\necho not reached\n", "n", true},
      {"#!/bin/sh\n/bin/stty raw -echo\n/usr/bin/head -c1 >/dev/null\n/bin/stty sane\n", "", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.program);
    test::TempDir c;
    c.write("WORK/WAITS", k.program, true);
    c.write("WORK/T.BAT", "@echo off\r\nwaits\r\necho after the program\r\n");
    std::string keys = "d\ntext t\n<Enter>\nwait 0.5\n<Ctrl-C>\nwait 0.5\n";
    if (*k.answer) keys += std::string(k.answer) + "\n";
    const auto run = runShell(
        test::sessionOptions(keys + "snap after\ntext exit\n<Enter>\nq\n", c.path() + "/WORK", "C=" + c.path()));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const auto s = run.snap("after");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(rowsWith(s, "Terminate batch job (Y/N)?"), *k.answer ? 1 : 0);
    EXPECT_LE(rowsWith(s, "^C"), 1);  // the program's own, not a second one
    EXPECT_EQ(rowsWith(s, "after the program"), k.after ? 1 : 0);
    EXPECT_EQ(rowsWith(s, "not reached"), 0);
  }
}

}  // namespace
}  // namespace pix
