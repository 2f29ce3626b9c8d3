// The usage log's line format, its reading back, and -s over it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "pixtrim/paths.h"
#include "pixtrim/pixtrim_fixture.h"
#include "pixtrim/statistics.h"
#include "pixtrim/usage_log.h"

namespace pixtrim::test {
namespace {

// Pins down the usage log from the single line up to the running program. The first tests format
// entries, compare the exact text and parse it back; the statistics tests build whole logs in
// memory from such lines and search the report for sums worked out by hand. The others run the
// real program on a log in its own folder, with the log absent, unreadable, damaged or shared by
// many processes. The path tests cover how names are shortened so that a job fits its line.
std::tm at(int y, int mo, int d, int h, int mi) {
  std::tm t{};
  // tm counts years from 1900 and months from 0, so 2026 and 3 become 126 and 2. Seconds stay 0;
  // the log shows minutes only.
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi;
  return t;
}

TEST(PixtrimLogLine, ColumnsAreFixedAndReadBack) {
  // The saving is 8,096 of 48,213 bytes, 16.79%, and the line must show 16.7%: it is cut, not
  // rounded to nearest.
  const LogEntry e = logEntry(at(2026, 3, 7, 9, 5), 3, "DONE", 48213, 40117, "samples/cat.gif -> out.gif");
  const std::string line = formatLogLine(e);
  // Sizes are right-aligned in eight columns and the saving in five, which makes the job start at
  // the same column in each line.
  EXPECT_EQ(line, "2026-03-07 09:05 3 DONE    48213    40117 16.7% samples/cat.gif -> out.gif");
  EXPECT_EQ(logHeading().find("SOURCE"), line.find("samples"));
  // AFTER and 40117 are both five characters long, so equal starts also mean equal ends.
  EXPECT_EQ(logHeading().find("AFTER") + 5, line.find("40117") + 5);  // right-aligned under their headings
  const auto back = parseLogLine(line);
  // Fatal, because the checks after it dereference the result.
  ASSERT_TRUE(back);
  EXPECT_EQ(back->method, 3);
  EXPECT_EQ(*back->before, 48213u);
  EXPECT_EQ(*back->after, 40117u);
  EXPECT_EQ(back->job, "samples/cat.gif -> out.gif");

  // Without an archive size both the size and the saving become "-", padded to the same widths, so
  // the job column does not move.
  const std::string fail =
      formatLogLine(logEntry(at(2026, 3, 7, 9, 6), 1, "FAIL", 120, std::nullopt, "x.gif -> y.gif"));
  EXPECT_EQ(fail, "2026-03-07 09:06 1 FAIL      120        -     - x.gif -> y.gif");
  ASSERT_TRUE(parseLogLine(fail));
  // The heading must not parse as a job, or it would be counted as one.
  EXPECT_FALSE(parseLogLine(logHeading()));
}

TEST(PixtrimLogLine, DamagedLinesAreNotTakenForJobs) {
  // After the empty line and the plain word, each line spoils one thing: method 4, an archive
  // larger than its source, an hour of one digit, an unknown status, a size that is not a number,
  // and no job at all.
  for (const char* bad : {"", "garbage", "2026-03-07 09:05 4 DONE 1 1 0.0% a -> b",
                          "2026-03-07 09:05 1 DONE 10 20 0.0% a -> b",  // larger: never written
                          "2026-03-07 9:05 1 DONE 10 5 50.0% a -> b", "2026-03-07 09:05 1 GOOD 10 5 50.0% a -> b",
                          "2026-03-07 09:05 1 DONE 10 x5 50.0% a -> b", "2026-03-07 09:05 1 DONE 10 5 50.0%"})
    EXPECT_FALSE(parseLogLine(bad)) << bad;
}

TEST(PixtrimLogLine, SavingIsRoundedDownToATenth) {
  // Unchanged size still gives a figure, "0.0%", not a dash.
  EXPECT_EQ(savingText(1000, 1000), "0.0%");
  EXPECT_EQ(savingText(1000, 999), "0.1%");
  EXPECT_EQ(savingText(3, 2), "33.3%");
  // 99.99% is cut to 99.9%, so a file that still has a byte left is never shown as saving
  // everything.
  EXPECT_EQ(savingText(10000, 1), "99.9%");
}

TEST(PixtrimLogLine, LinesSplitAsTheShellReadsThem) {
  // CR LF, a lone CR and a lone LF each end a line, and Ctrl-Z ends the text, so "e" is not
  // returned. The literal is split in two because \x1ae would be read as one longer hex escape.
  EXPECT_EQ(splitLines("a\r\nb\rc\nd\x1a"
                       "e\r\n"),
            (std::vector<std::string>{"a", "b", "c", "d"}));
  // Text after the last line end is a line of its own.
  EXPECT_EQ(splitLines("last"), (std::vector<std::string>{"last"}));
}

// Builds one log line with its CR LF, dated by day in one fixed month. For FAIL the after argument
// is ignored and the size left out, as in a real failed job.
std::string job(int day, int method, const char* status, int before, int after, const char* name) {
  return formatLogLine(logEntry(at(2026, 12, day, 10, 0), method, status, before,
                                status == std::string("FAIL") ? std::nullopt : std::optional<std::uint64_t>(after),
                                name)) +
         "\r\n";
}

TEST(PixtrimStatistics, SumsJobsByStatusAndMethodAndNamesTheBestFile) {
  // Five jobs in all, three DONE, one SAME and one FAIL. The handwritten line is reported as
  // unreadable and is not a sixth job; the heading is neither.
  const std::string log = logHeading() + "\r\n" + job(1, 1, "DONE", 1000, 600, "a.gif -> a1.gif") +
                          job(2, 3, "DONE", 2000, 1800, "b.gif -> b3.gif") +
                          job(3, 3, "SAME", 500, 500, "c.gif -> c.gif") + "this line was typed in by hand\r\n" +
                          job(4, 2, "FAIL", 70, 0, "d.txt -> d.gif") +
                          job(5, 1, "DONE", 4000, 2400, "e.gif -> e1.gif");
  const std::vector<std::string> lines = statisticsReport(log, "/home/u/demo/pixtrim.use");
  std::string all;
  for (const auto& l : lines) {
    // Each line of the report has to fit 79 columns, and the whole report 22 lines.
    EXPECT_LE(columns(l), 79u) << l;
    all += l + "\n";
  }
  EXPECT_LE(lines.size(), 22u);
  EXPECT_NE(all.find("5 jobs from 2026-12-01 10:00 to 2026-12-05 10:00"), std::string::npos) << all;
  EXPECT_NE(all.find("3 smaller (DONE), 1 kept the source's bytes (SAME), 1 failed (FAIL)"), std::string::npos);
  EXPECT_NE(all.find("1 line of the log could not be read"), std::string::npos);
  // Method 1: 5,000 -> 3,000 bytes; all: 7,500 -> 5,300.
  EXPECT_NE(all.find("1 maximum               2          5,000          3,000   40.0%"), std::string::npos) << all;
  // The count is 4, not 5: the failed job made no archive, so its 70 bytes are in neither sum.
  // 2,200 of 7,500 bytes saved is 29.3%.
  EXPECT_NE(all.find("all                     4          7,500          5,300   29.3%"), std::string::npos) << all;
  // Two files saved 40%: the one that saved more bytes wins.
  EXPECT_NE(all.find("Best file: e.gif -> e1.gif"), std::string::npos) << all;
}

TEST(PixtrimStatistics, ArchivesFromSourcesThatEndedEarlyCountApartAndInTheTotals) {
  // Both jobs use method 1, so its row has to add them up: 4,000 bytes before, 1,600 after, 60%
  // saved.
  const std::string log = logHeading() + "\r\n" + job(1, 1, "DONE", 1000, 600, "a.gif -> a1.gif") +
                          job(2, 1, "PART", 3000, 1000, "cut.gif -> c1.gif");
  std::string all;
  for (const auto& l : statisticsReport(log, "pixtrim.use")) all += l + "\n";
  EXPECT_NE(all.find("2 jobs from "), std::string::npos) << all;
  EXPECT_NE(all.find("1 from sources that ended early, frames perhaps lost (PART)"), std::string::npos) << all;
  EXPECT_NE(all.find("1 maximum               2          4,000          1,600   60.0%"), std::string::npos) << all;
  // PART has to be a status the parser knows, or the line would be counted as unreadable.
  EXPECT_EQ(all.find("could not be read"), std::string::npos) << all;
}

TEST(PixtrimStatistics, TheStatisticsCallReadsTheProgramsOwnLog) {
  Folder f;
  Program program(f);
  // Run before any job, so there is no log yet. That is not an error: the status is 0 and a
  // message explains it.
  const Result missing = program.run({"-s", ":\\", ":\\"});
  EXPECT_EQ(missing.status, 0);
  EXPECT_NE(missing.out.find("no usage log yet: pixtrim.use beside the program"), std::string::npos)
      << missing.out;
  EXPECT_EQ(missing.out.find(f.path()), std::string::npos) << missing.out;  // never the host path
  // Asking for statistics must not create the log.
  EXPECT_FALSE(std::filesystem::exists(program.logPath()));

  const std::string src = writeGif(f, "a.gif", still(80, 60));
  ASSERT_EQ(program.run({"-m3", src, f / "b.gif"}).status, 0);
  // The same command again: b.gif now exists, so the job is refused with 9 and logged as FAIL.
  // Together with the first this makes two jobs.
  ASSERT_EQ(program.run({"-m3", src, f / "b.gif"}).status, 9);
  const Result stats = program.run({"-s", ":\\", ":\\"});
  EXPECT_EQ(stats.status, 0);
  EXPECT_NE(stats.out.find("2 jobs"), std::string::npos) << stats.out;
  EXPECT_EQ(stats.outLines().at(0), "pixtrim statistics of the usage log pixtrim.use");
  // The report names the log by its file name, not by where the folder lies on the host.
  EXPECT_EQ(stats.out.find(f.path()), std::string::npos) << stats.out;
  EXPECT_NE(stats.out.find("1 failed (FAIL)"), std::string::npos) << stats.out;
  EXPECT_LE(stats.outLines().size(), 22u);
}

TEST(PixtrimStatistics, AnUnreadableLogHasItsOwnStatus) {
  Folder f;
  Program program(f);
  // A directory in the log's place exists but cannot be read as a file. Unlike removed
  // permissions, this also works when the tests run as root.
  std::filesystem::create_directories(program.logPath());
  const Result r = program.run({"-s", ":\\", ":\\"});
  EXPECT_EQ(r.status, 13);
  EXPECT_EQ(r.out, "");
  // rfind with position 0 can match only at the start, so this tests the beginning of the message.
  EXPECT_EQ(r.err.rfind("pixtrim: the usage log pixtrim.use cannot be read: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find(f.path()), std::string::npos) << r.err;
  // The first line end is also the last character: the message is exactly one line.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST(PixtrimUsageLog, LinesAreAppendedWithCrLfAndPathsShownFromTheProgramsFolder) {
  Folder f;
  Program program(f);
  // A log with a last line that lost its line end, and a Ctrl-Z after it.
  f.write("pixtrim.use", std::string("an old line\r\nan unfinished one\x1a"));
  const std::string src = writeGif(f, "pics/a.gif", still(80, 60));
  // The folder out does not exist, so the job fails with 8. It is logged all the same.
  ASSERT_EQ(program.run({"-m3", src, f / "out/b.gif"}).status, 8);
  std::filesystem::create_directories(f / "out");
  ASSERT_EQ(program.run({"-m3", src, f / "pics/c.gif"}).status, 0);
  const std::vector<std::string> lines = program.logLines();
  // Two old lines and two jobs: a log that already has text gets no heading.
  ASSERT_EQ(lines.size(), 4u) << program.log();
  EXPECT_EQ(lines[0], "an old line");
  EXPECT_EQ(lines[1], "an unfinished one");
  // The dash is the saving column of a failed job, directly before the paths.
  EXPECT_NE(lines[2].find(" - pics/a.gif -> out/b.gif"), std::string::npos) << lines[2];
  // An archive in the source's folder is shown by its name alone, without pics/.
  EXPECT_NE(lines[3].find("% pics/a.gif -> c.gif"), std::string::npos) << lines[3];
  for (const auto& l : lines) EXPECT_LE(l.size(), 80u) << l;
}

// Processes started together, each with its own job, all on one log: every
// line comes whole, the heading once, none lost.
TEST(PixtrimUsageLog, ThirtyTwoProcessesAppendToOneLog) {
  Folder f;
  Program program(f);
  const std::string src = f.write("a.gif", uncompressed(still(24, 16)));
  constexpr int kProcesses = 32;
  // Forked by hand, not through Program::run, which waits for its child and would use the same
  // capture files for each.
  const std::string exe = f / "pixtrim.exe";
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    // Every process writes an archive of its own, so the log is the one file they compete for.
    const std::string out = f / ("out" + std::to_string(i) + ".gif");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1), ::dup2(null, 2);
      ::execl(exe.c_str(), exe.c_str(), "-m3", "-t", src.c_str(), out.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    children.push_back(pid);
  }
  // Waiting begins once all have been started, so their runs can overlap. A failed exec ends with
  // 127 and is caught here.
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::vector<std::string> lines = program.logLines();  // throws on a line without CR LF
  // 33 lines. No log exists at the start, so the processes also race to write the heading, and a
  // second one would make the count wrong.
  ASSERT_EQ(lines.size(), std::size_t(kProcesses) + 1);
  EXPECT_TRUE(isLogHeading(lines[0]));
  // A set drops duplicates, so 32 entries at the end prove that each job was logged and none
  // twice.
  std::set<std::string> jobs;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto e = parseLogLine(lines[i]);
    ASSERT_TRUE(e) << lines[i];
    EXPECT_EQ(e->status, "DONE");
    jobs.insert(e->job);
  }
  EXPECT_EQ(jobs.size(), std::size_t(kProcesses));
  EXPECT_TRUE(jobs.count("a.gif -> out31.gif"));
}

TEST(PixtrimPaths, ALogJobFitsItsRoomWithTheNamesWhole) {
  // room is the longest the whole job text may be, arrow included.
  struct Case {
    const char* source;
    const char* archive;
    std::size_t room;
    const char* shown;
  };
  // The mandel.gif pair shows how room decides: the full text has 38 characters, so it fits 40 but
  // not 31, where the archive is cut to its folder because its name equals the source's. Folders
  // are given up before names; only when a name still does not fit is its middle replaced by dots,
  // keeping the extension. The sunset case comes out at exactly 31.
  const Case cases[] = {
      {"samples/cat.gif", "out.gif", 31, "samples/cat.gif -> out.gif"},
      {"samples/mandel.gif", "small/mandel.gif", 31, "samples/mandel.gif -> small/"},
      {"samples/mandel.gif", "small/mandel.gif", 40, "samples/mandel.gif -> small/mandel.gif"},
      {"~/pictures/2026/holiday/samples/x.gif", "y.gif", 31, "~/.../samples/x.gif -> y.gif"},
      {"/srv/archive/pictures/2026/x.gif", "/srv/small/pictures/2026/x.gif", 31, ".../x.gif -> /srv/.../2026/"},
      {"/srv/a/b/c/d/e/f/g/x.gif", "/mnt/out/x.gif", 40, "/srv/a/b/c/d/e/f/g/x.gif -> /mnt/out/"},
      {"~/a/sunset over the bay.gif", "~/b/sunset.gif", 31, "sunse...e bay.gif -> sunset.gif"},
      {"~/in/a_very_long_name_for_a_picture.gif", "b.gif", 31, "a_very_l...picture.gif -> b.gif"},
      // Names are cut between characters, never inside one.
      {"/srv/\u00e9/caf\u00e9 \u4e2d\u6587.gif", "/srv/out/caf\u00e9 \u4e2d\u6587.GIF", 32,
       "caf...\u6587.gif -> caf...\u6587.GIF"},
      {"/srv/\u4e2d\u6587\u4e2d\u6587\u4e2d\u6587.gif", "x.gif", 22, "\u4e2d...\u6587.gif -> x.gif"},
  };
  for (const Case& c : cases) {
    const std::string got = fittedJob(c.source, c.archive, c.room);
    EXPECT_EQ(got, c.shown) << c.source;
  }
}

TEST(PixtrimUsageLog, LongHostPathsKeepTheLineWithinTheViewersRow) {
  Folder f;
  Program program(f);
  // Folder names with spaces, long enough that the full paths cannot fit one log line.
  const std::string deep = "pictures/from the camera/2026/december/holiday at the sea/";
  const std::string src = f.write(deep + "sunset.gif", uncompressed(still(30, 20)));
  std::filesystem::create_directories(f / "small/and/smaller/still");
  ASSERT_EQ(program.run({"-m3", "-t", src, f / "small/and/smaller/still/small.gif"}).status, 0);
  const std::vector<std::string> lines = program.logLines();
  ASSERT_EQ(lines.size(), 2u);
  // The limit holds for the whole line, with date, status and sizes, not just for the job.
  EXPECT_LE(lines[1].size(), kLogWidth) << lines[1];
  const auto e = parseLogLine(lines[1]);
  ASSERT_TRUE(e) << lines[1];
  // Both file names must come through whole; the dots checked below stand for folders.
  EXPECT_NE(e->job.find("/sunset.gif -> "), std::string::npos) << e->job;
  EXPECT_NE(e->job.find("/small.gif"), std::string::npos) << e->job;
  EXPECT_NE(e->job.find("..."), std::string::npos) << e->job;
}

TEST(PixtrimPaths, HostPathsAreShownShort) {
  // A path below the program's folder loses that prefix; one below the home folder gets "~" in its
  // place.
  EXPECT_EQ(shownPath("/demo/samples/a.gif", "/demo", "/home/u"), "samples/a.gif");
  EXPECT_EQ(shownPath("/home/u/pics/a.gif", "/demo", "/home/u"), "~/pics/a.gif");
  // A line end in a file name becomes "?", since it would otherwise split the log line in two.
  EXPECT_EQ(shownPath("/srv/a\nb.gif", "/demo", "/home/u"), "/srv/a?b.gif");
  // The prefix has to end at a slash, so /demo does not match /demonstration. An empty home
  // matches nothing.
  EXPECT_EQ(shownPath("/demonstration/a.gif", "/demo", ""), "/demonstration/a.gif");
  // The end of the path is kept behind three dots. The result has 12 characters but 14 bytes, as
  // each accented letter takes two, so the width is not counted in bytes.
  EXPECT_EQ(fitLeft("/a/very/long/path/to/\u00e9t\u00e9.gif", 12), "...o/\u00e9t\u00e9.gif");
  EXPECT_EQ(fitLeft("short", 12), "short");
}

}  // namespace
}  // namespace pixtrim::test
