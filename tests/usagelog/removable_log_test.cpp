// A usage log on a removable drive whose medium goes out in the middle of a
// view: the disk prompt, a key, and the view goes on where it was.
#include <gtest/gtest.h>

#include "support/shell_run.h"

namespace pix {
namespace {

TEST(UsageLogViewer, MediumOutDuringTheViewAsksAndGoesOn) {
  test::TempDir a, c;
  a.write("pixtrim.exe", "#!/bin/sh\n", true);
  std::string log;
  for (int i = 1; i <= 20; ++i) log += "LINE " + std::to_string(i) + "\r\n";
  a.write("pixtrim.use", log);
  test::ShellOptions o;
  o.cwd = a.path();
  o.env["PIXSHELL_DRIVES"] = "A=" + a.path() + ",C=" + c.path();
  // The first page waits for a key; the medium goes out before it.
  o.script = "s\n1\nsnap page\neject A\nx\nsnap prompt\ninsert A\ny\nsnap rest\nz\nsnap menu\nq\n";
  auto run = test::runShell(o);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(run.snap("page").text(19, 1, 7), "LINE 15");
  EXPECT_TRUE(run.has("Error 71"));
  auto prompt = run.snap("prompt");
  EXPECT_EQ(prompt.text(12, 25, 50), "Please put a disk in the drive and press a key, or");
  EXPECT_EQ(prompt.text(13, 1, 21), "press Enter to abort:");
  // After the retry the rest of the log follows on the same screen.
  auto rest = run.snap("rest");
  bool last = false;
  for (const auto& l : rest.lines) last |= l.rfind("LINE 20", 0) == 0;
  EXPECT_TRUE(last);
  EXPECT_EQ(run.snap("menu").text(3, 28, 17), " SELECT ACTIVITY ");
  EXPECT_EQ(run.starting("Open").size(), 1u);
  EXPECT_EQ(run.starting("Close").size(), 1u);
}

}  // namespace
}  // namespace pix
