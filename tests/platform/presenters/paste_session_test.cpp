// Pasting into a whole session: a paste types into the job form's fields,
// the DOS prompt and a running program as typed keys would, its control
// characters gone and characters code page 437 lacks as '?'.
#include <gtest/gtest.h>

#include <fstream>

#include "support/shell_run.h"

namespace pix {
namespace {

using namespace test;

TEST(PasteSession, PastedFieldsMakeTheJobsCommandLine) {
  TempDir c, d;
  c.mkdir("TOOLS");
  c.write("pics/cat.gif", "GIF89a");
  d.mkdir("arc");
  writeFixtureCompressor(c, "TOOLS/pixtrim.exe", c.path() + "/argv.txt");
  // The Esc and Ctrl-C inside the pastes would leave the form or stop the
  // job if they were keys.
  auto run =
      runShell(sessionOptions("b\nc\n"
                              "paste pi\x1b"
                              "cs\n<Enter>\n"
                              "paste cat\x03.gif\n<Enter>\n"
                              "D\n"
                              "paste arc\n<Enter>\n"
                              "paste \xE2\x82\xAC"
                              "ut.gif\n<Enter>\n"
                              "snap done\nx\nq\n",
                              c.path() + "/TOOLS", "C=" + c.path() + ",D=" + d.path()));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(run.has("Run pixtrim -b c:\\pics\\cat.gif D:\\arc\\?ut.gif"));
  std::ifstream argv(c.path() + "/argv.txt");
  std::string first;
  std::getline(argv, first);
  EXPECT_EQ(first, "-b");
}

TEST(PasteSession, APasteAtThePromptAndIntoARunningProgram) {
  TempDir c;
  c.mkdir("WORK");
  c.write("WORK/ask", "#!/bin/sh\nprintf 'name? '\nread name\necho \"hello $name\"\n", true);
  ShellOptions o = sessionOptions(
      "d\n"
      "paste echo R\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC\x1b end\n<Enter>\n"
      "text ask\n<Enter>\n"
      "wait 1\n"
      "paste P\xC3\xA9ter\n<Enter>\n"
      "wait 1\n"
      "snap prompt\n",
      c.path() + "/WORK", "C=" + c.path());
  o.env["PATH"] = "/usr/bin:/bin";
  auto run = runShell(o);
  ASSERT_EQ(run.status, 3) << run.stderrText;
  const Snapshot s = run.snap("prompt");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(trimmed(s.lines[1]), "C:\\WORK>echo R\xC3\xA9sum\xC3\xA9 ? end");
  EXPECT_EQ(trimmed(s.lines[2]), "R\xC3\xA9sum\xC3\xA9 ? end");
  EXPECT_EQ(trimmed(s.lines[5]), "name? P\xC3\xA9ter");
  EXPECT_EQ(trimmed(s.lines[6]), "hello P\xC3\xA9ter");
}

}  // namespace
}  // namespace pix
