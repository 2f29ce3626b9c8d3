// The README's first job, run through the Shell with the real compressor in a
// copy of the demo folder: the archive, the log line, the viewer and the
// statistics screen, as the user sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/shell_run.h"

namespace pix {
namespace {

namespace fs = std::filesystem;

#ifdef PIXSHELL_DEMO_DIR

bool succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string answer(const std::string& text) { return "text " + text + "\n<Enter>\n"; }

// Rows from..to of a snapshot, each without trailing blanks.
std::vector<std::string> rows(const test::Snapshot& s, int from, int to) {
  std::vector<std::string> out;
  for (int r = from; r <= to; ++r) {
    std::string l = s.lines.at(r - 1);
    l.erase(l.find_last_not_of(' ') + 1);
    out.push_back(l);
  }
  return out;
}

TEST(FirstJob, CompressesLogsViewsAndSumsUpThroughTheShell) {
  test::TempDir dir;
  const std::string demo = dir.path() + "/demo";
  // The demo as the build made it, without whatever a user left in it.
  fs::create_directories(demo + "/samples");
  for (const char* f :
       {"pixtrim.exe", "samples/sunset.gif", "samples/mandel.gif", "samples/spinner.gif", "samples/LICENCE.txt"})
    fs::copy_file(std::string(PIXSHELL_DEMO_DIR) + "/" + f, demo + "/" + f);
  // The build's copy, not a link, so that the log goes into the demo folder.
  ASSERT_FALSE(fs::is_symlink(std::string(PIXSHELL_DEMO_DIR) + "/pixtrim.exe"));

  const std::string script =
      // The README's keys: option b, source C:\samples\sunset.gif, archive C:\small.gif.
      "b\nc\n" + answer("samples") + answer("sunset.gif") + "c\n" + answer("") + answer("small.gif") +
      "snap job\n<Enter>\n"
      // Method 3, lossless: the animation.
      "m\n3\nc\n" +
      answer("samples") + answer("spinner.gif") + "c\n" + answer("samples") + answer("spin3.gif") +
      "snap lossless\n<Enter>\n"
      // View the log, then the statistics.
      "s\n1\nsnap view\n<Enter>\n"
      "s\n2\nsnap stats\n<Enter>\n"
      "q\n";
  test::ShellOptions o = test::sessionOptions(script, demo, "C=" + demo + ",D=/");
  const test::ShellRun run = test::runShell(o);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(run.has("Run pixtrim -b c:\\samples\\sunset.gif c:\\small.gif"));
  EXPECT_TRUE(run.has("Run pixtrim -m3 c:\\samples\\spinner.gif c:\\samples\\spin3.gif"));
  EXPECT_TRUE(run.has("Run pixtrim -s :\\ :\\"));

  // The archives: both decode, the lossless one shows the same frames.
  ASSERT_TRUE(fs::exists(demo + "/small.gif"));
  EXPECT_TRUE(succeeds("gifsicle --info '" + demo + "/small.gif'"));
  EXPECT_LE(fs::file_size(demo + "/small.gif"), fs::file_size(demo + "/samples/sunset.gif"));
  EXPECT_TRUE(succeeds("gifdiff '" + demo + "/samples/spinner.gif' '" + demo + "/samples/spin3.gif'"));

  // The log: a heading and one line per job, CR LF, paths as the user gave them on drive C.
  const std::string log = test::readFile(demo + "/pixtrim.use");
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(log.substr(at, end - at));
  ASSERT_EQ(lines.size(), 3u) << log;
  EXPECT_EQ(lines[0].rfind("DATE ", 0), 0u);
  EXPECT_NE(lines[1].find(" 1 DONE ") + lines[1].find(" 1 SAME "), 2 * std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(" samples/sunset.gif -> small.gif"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(" samples/spinner.gif -> spin3.gif"), std::string::npos) << lines[2];
  for (const auto& l : lines) EXPECT_LE(l.size(), 80u) << l;

  // The job's output lies between the timing note and the Shell's own line.
  const test::Snapshot job = run.snap("job");
  ASSERT_TRUE(job.ok());
  EXPECT_EQ(job.text(12, 1, 58), "pixtrim method 1 (maximum compression): samples/sunset.gif");
  EXPECT_EQ(job.text(23, 20, 23), "hit any key to continue");
  const auto below = rows(job, 12, 22);
  EXPECT_EQ(below[10], "");  // row 22: ten rows are the compressor's
  std::string result;
  for (const auto& l : below)
    if (l.find("bytes") != std::string::npos && l.find("small.gif") != std::string::npos) result = l;
  EXPECT_NE(result, "") << job.lines.at(19);
  const test::Snapshot lossless = run.snap("lossless");
  EXPECT_NE(lossless.lines.at(12).find("   GIF89a, 96 x 96"), std::string::npos) << lossless.lines.at(12);

  // The viewer shows the log's lines as they are.
  const test::Snapshot view = run.snap("view");
  EXPECT_EQ(rows(view, 5, 5)[0], lines[0]);
  EXPECT_EQ(rows(view, 6, 6)[0], lines[1]);
  EXPECT_EQ(rows(view, 7, 7)[0], lines[2]);
  EXPECT_EQ(view.text(22, 30, 21), "PRESS KEY TO CONTINUE");

  // The statistics, from row 1, above the Shell's line.
  const test::Snapshot stats = run.snap("stats");
  EXPECT_EQ(stats.text(1, 1, 36), "pixtrim statistics of the usage log ");
  std::string all;
  for (const auto& l : rows(stats, 1, 22)) all += l + "\n";
  EXPECT_NE(all.find("2 jobs from "), std::string::npos) << all;
  EXPECT_NE(all.find("3 least, lossless       1"), std::string::npos) << all;
  EXPECT_EQ(stats.text(23, 20, 23), "hit any key to continue");
}

#else

TEST(FirstJob, CompressesLogsViewsAndSumsUpThroughTheShell) { GTEST_SKIP() << "the compressor is not built"; }

#endif

}  // namespace
}  // namespace pix
