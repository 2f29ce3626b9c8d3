// What the headless harness is given and cannot use ends the program before
// start-up, or at the failing snapshot, with status 2 and one line that names
// the cause: never an abort.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/shell_run.h"

namespace pix {
namespace {

using test::runShell;
using test::ShellOptions;
using test::TempDir;

TEST(StartupChecks, UnusableHarnessFilesAreStatusTwoWithOneLine) {
  TempDir tmp;
  const std::string longName(300, 'n');
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::string script;
    std::string says;  // the start of the one line, after "pixshell: "
  };
  const Case cases[] = {
      {"snapshot folder missing", {{"PIXSHELL_SNAPDIR", tmp.path() + "/none"}}, "snap a\n", "PIXSHELL_SNAPDIR: "},
      {"snapshot folder is a file", {{"PIXSHELL_SNAPDIR", tmp.write("file", "x")}}, "q\n", "PIXSHELL_SNAPDIR: "},
      {"snapshot name too long for the host", {}, "snap " + longName + "\n", "cannot write "},
      {"trace in a missing folder", {{"PIXSHELL_TRACE", tmp.path() + "/none/trace"}}, "q\n", "PIXSHELL_TRACE: "},
      {"key script is a folder", {{"PIXSHELL_KEYS", tmp.path()}}, "", "PIXSHELL_KEYS: "},
      {"key script is an endless device", {{"PIXSHELL_KEYS", "/dev/zero"}}, "", "PIXSHELL_KEYS: "},
      {"key script missing", {{"PIXSHELL_KEYS", tmp.path() + "/none"}}, "", "PIXSHELL_KEYS: "},
      {"recording over a file", {{"PIXSHELL_RECORD", tmp.write("old.keys", "q\n")}}, "q\n", "PIXSHELL_RECORD: "},
      {"recording into a missing folder",
       {{"PIXSHELL_RECORD", tmp.path() + "/none/keys"}},
       "q\n",
       "PIXSHELL_RECORD: "},
      {"animation over a file", {{"PIXSHELL_CAST", tmp.write("old.gif", "GIF89a")}}, "q\n", "PIXSHELL_CAST: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellOptions o;
    o.script = c.script;
    o.env = c.env;
    const auto run = runShell(o);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.stderrText.rfind("pixshell: " + c.says, 0), 0u) << run.stderrText;
    EXPECT_EQ(run.stderrText.find('\n'), run.stderrText.size() - 1) << run.stderrText;
  }
  // What was there is kept as it was.
  EXPECT_EQ(std::filesystem::file_size(tmp.path() + "/old.keys"), 2u);
  EXPECT_EQ(std::filesystem::file_size(tmp.path() + "/old.gif"), 6u);
}

}  // namespace
}  // namespace pix
