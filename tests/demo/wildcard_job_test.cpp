// A job over many files from the Shell's form: "*.gif" in the file field,
// the archive "*.gif" in another directory, run by the real compressor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/shell_run.h"

namespace pix {
namespace {

namespace fs = std::filesystem;

#ifdef PIXSHELL_DEMO_DIR

std::string answer(const std::string& text) { return "text " + text + "\n<Enter>\n"; }

TEST(WildcardJob, EveryMatchingFileGoesToTheArchiveFolderUnderItsName) {
  test::TempDir dir;
  const std::string demo = dir.path() + "/demo";
  fs::create_directories(demo + "/samples");
  fs::create_directories(demo + "/small");
  fs::copy_file(std::string(PIXSHELL_DEMO_DIR) + "/pixtrim.exe", demo + "/pixtrim.exe");
  for (const char* f : {"sunset.gif", "mandel.gif", "spinner.gif", "LICENCE.txt"})
    fs::copy_file(std::string(PIXSHELL_DEMO_DIR) + "/samples/" + f, demo + "/samples/" + f);
  // Beside the drive, where no pattern may reach.
  fs::create_directories(dir.path() + "/outside");
  fs::copy_file(std::string(PIXSHELL_DEMO_DIR) + "/samples/mandel.gif", dir.path() + "/outside/secret.gif");
  fs::create_symlink(dir.path() + "/outside/secret.gif", demo + "/samples/secret.gif");

  const std::string script = "m\n3\nc\n" + answer("samples") + answer("*.gif") + "c\n" + answer("small") +
                             answer("*.gif") + "snap job\n<Enter>\nq\n";
  const test::ShellRun run = test::runShell(test::sessionOptions(script, demo, "C=" + demo));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(run.has("Run pixtrim -m3 c:\\samples\\*.gif c:\\small\\*.gif")) << [&] {
    std::string t;
    for (const auto& l : run.starting("Run")) t += l + "\n";
    return t;
  }();

  for (const char* f : {"sunset.gif", "mandel.gif", "spinner.gif"}) {
    ASSERT_TRUE(fs::exists(demo + "/small/" + f)) << f;
    EXPECT_EQ(std::system(
                  ("gifdiff '" + demo + "/samples/" + f + "' '" + demo + "/small/" + f + "' >/dev/null").c_str()),
              0)
        << f;
  }
  EXPECT_FALSE(fs::exists(demo + "/small/LICENCE.txt"));
  EXPECT_FALSE(fs::exists(demo + "/small/secret.gif"));

  // One log line a file, in name order; each line fits the viewer.
  const std::string log = test::readFile(demo + "/pixtrim.use");
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(log.substr(at, end - at));
  ASSERT_EQ(lines.size(), 4u) << log;
  for (const auto& l : lines) EXPECT_LE(l.size(), 80u) << l;
  EXPECT_NE(lines[1].find("samples/mandel.gif -> small/"), std::string::npos) << lines[1];
  EXPECT_NE(lines[3].find("samples/sunset.gif -> small/"), std::string::npos) << lines[3];

  // The screen: a line a file, then the summary.
  const test::Snapshot job = run.snap("job");
  ASSERT_TRUE(job.ok());
  std::string all;
  for (const auto& l : job.lines) all += l + "\n";
  EXPECT_NE(all.find("samples/spinner.gif -> small/spinner.gif: "), std::string::npos) << all;
  EXPECT_NE(all.find("pixtrim: 3 files: 3 smaller; "), std::string::npos) << all;
}

#else

TEST(WildcardJob, EveryMatchingFileGoesToTheArchiveFolderUnderItsName) {
  GTEST_SKIP() << "the compressor is not built";
}

#endif

}  // namespace
}  // namespace pix
