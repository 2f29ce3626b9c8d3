// The file commands as a user meets them in the DOS shell item: typed at the
// prompt, their questions answered from the keyboard, the host folder
// changed accordingly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/shell_run.h"

namespace pix {
namespace {

// Reads in binary, so line ends and other bytes are compared exactly as they lie on the host. A
// file that cannot be opened reads as an empty string, which the comparisons below then report as
// a difference.
std::string readHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DosShellFiles, CopyAndDelAskAtThePrompt) {
  test::TempDir c;
  c.write("WORK/a.gif", "new a");
  c.write("WORK/b.gif", "new b");
  c.write("WORK/OLD/a.gif", "old a");
  // The y answers for a.gif alone: OLD has no b.gif, so that copy asks nothing. The n then refuses
  // the deletion.
  const auto run = runShell(test::sessionOptions(
      "d\ntext copy *.gif old\n<Enter>\ny\ntext del old\n<Enter>\nn\nsnap after\ntext exit\n<Enter>\nq\n",
      c.path() + "/WORK", "C=" + c.path()));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const test::Snapshot s = run.snap("after");
  ASSERT_TRUE(s.ok());
  const std::vector<std::string> expected{"C:\\WORK>copy *.gif old",
                                          "a.gif",
                                          "Overwrite old\\a.gif (Yes/No/All)?Y",
                                          "b.gif",
                                          "        2 file(s) copied",
                                          "",
                                          "C:\\WORK>del old",
                                          "All files in directory will be deleted!",
                                          "Are you sure (Y/N)?N"};
  // The command's row is searched for, so the checks do not depend on how many rows stand above
  // it.
  int first = 0;
  while (first < 25 && test::trimmed(s.lines[first]) != expected[0]) ++first;
  ASSERT_LT(first, 25);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(test::trimmed(s.lines[first + i]), expected[i]) << i;
  // Read after the refused DEL, so these two checks show both that the copy arrived and that
  // answering N deleted nothing.
  EXPECT_EQ(readHost(c.path() + "/WORK/OLD/a.gif"), "new a");
  EXPECT_EQ(readHost(c.path() + "/WORK/OLD/b.gif"), "new b");
}

TEST(DosShellFiles, CtrlCStopsACopyAndLeavesTheTargetAsItWas) {
  test::TempDir c;
  // 4 << 20 is 4,194,304 bytes, enough work for Ctrl-C to arrive before the copy is done. The /y
  // in the command keeps the overwrite question from taking that key instead.
  c.write("WORK/big.bin", std::string(4 << 20, 'x'));
  c.write("WORK/b.bin", "as it was");
  const auto run = runShell(
      test::sessionOptions("d\ntext copy big.bin b.bin /y\n<Enter>\n<Ctrl-C>\nsnap after\ntext exit\n<Enter>\nq\n",
                           c.path() + "/WORK", "C=" + c.path()));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const test::Snapshot s = run.snap("after");
  ASSERT_TRUE(s.ok());
  // Stops at 24, not 25, because the row after the match is read too: the last usable index is 23,
  // and 23 + 1 is the 25th row.
  int at = 0;
  while (at < 24 && test::trimmed(s.lines[at]) != "C:\\WORK>copy big.bin b.bin /y") ++at;
  ASSERT_LT(at, 24);
  EXPECT_EQ(test::trimmed(s.lines[at + 1]), "^C");
  EXPECT_EQ(readHost(c.path() + "/WORK/b.bin"), "as it was");
  // The whole folder is listed to show that the broken-off copy left no partial file under another
  // name. Directory iteration has no fixed order, hence the sort.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(c.path() + "/WORK"))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b.bin", "big.bin"}));
}

}  // namespace
}  // namespace pix
