// Many sources in one run: wildcards matched as DOS matches them, an archive
// folder or name pattern, one line per file in the order given, and the
// worst file's status.
#include <gtest/gtest.h>

#include <filesystem>

#include "pixtrim/failure.h"
#include "pixtrim/paths.h"
#include "pixtrim/pixtrim_fixture.h"
#include "pixtrim/wildcards.h"

namespace pixtrim::test {
namespace {

TEST(PixtrimWildcards, MatchAsDosDoesInEitherCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.GIF", "cat.gif", true},   {"*.gif", "CAT.GIF", true},   {"*.gif", "cat.gif.bak", false},
      {"c?t.gif", "cot.gif", true}, {"c?t.gif", "ct.gif", false}, {"*.*", "README", true},
      {"*", "a.b.c", true},         {"a*b*c", "axxbyyc", true},   {"a*b*c", "axxbyy", false},
      {"*.g?f", "x.gef", true},     {"*b", "bab", true},          {"?", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dosMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(PixtrimWildcards, AnArchivePatternNamesEachCopyAsCopyDoes) {
  EXPECT_EQ(copyName("*.GIF", "cat.gif"), "cat.GIF");
  EXPECT_EQ(copyName("*.*", "cat.gif"), "cat.gif");
  EXPECT_EQ(copyName("*", "cat.gif"), "cat.gif");
  EXPECT_EQ(copyName("new_*.gif", "cat.gif"), "new_.gif");  // the star stands where the source's name begins
  EXPECT_EQ(copyName("??x*.gif", "cat.png"), "cax.gif");
  EXPECT_EQ(copyName("*.", "cat.gif"), "cat");
}

struct Pictures {
  Folder dir;
  Program program{dir};
  Pictures() {
    dir.write("in/b.gif", uncompressed(still(60, 40)));
    dir.write("in/A.GIF", uncompressed(animation(4, 32)));
    dir.write("in/c.gif", uncompressed(still(50, 30, "87a", 16)));
    dir.write("in/notes.txt", std::string("not a picture"));
    std::filesystem::create_directories(dir / "in/sub.gif");  // a folder is never matched
    // A link counts where it stays in the folder, not where it leads out.
    dir.write("elsewhere/d.gif", uncompressed(still(20, 20)));
    std::filesystem::create_symlink(dir / "elsewhere/d.gif", dir / "in/d.gif");
    std::filesystem::create_symlink("b.gif", dir / "in/link.gif");
    std::filesystem::create_directories(dir / "out");
  }
};

TEST(PixtrimManyFiles, APatternTakesEveryMatchInNameOrderIntoAFolder) {
  Pictures p;
  const Result r = p.program.run({"-m3", p.dir / "in/*.gif", p.dir / "out"}, withEnv("PIXTRIM_THREADS", "3"));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> lines = r.outLines();
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0].rfind("in/A.GIF -> out/A.GIF: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("in/b.gif -> out/b.gif: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("in/c.gif -> out/c.gif: ", 0), 0u) << lines[2];
  EXPECT_NE(lines[1].find(" saved"), std::string::npos);
  EXPECT_EQ(lines[3].rfind("in/link.gif -> out/link.gif: ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4].rfind("pixtrim: 4 files: 4 smaller; ", 0), 0u) << lines[4];
  EXPECT_FALSE(std::filesystem::exists(p.dir / "out/d.gif"));
  for (const std::string& l : lines) EXPECT_LE(columns(l), 79u) << l;
  for (const char* name : {"A.GIF", "b.gif", "c.gif", "link.gif"})
    EXPECT_TRUE(sameFrames(p.dir / ("in/" + std::string(name)), p.dir / ("out/" + std::string(name)))) << name;
  EXPECT_FALSE(std::filesystem::exists(p.dir / "out/notes.txt"));
  // One log line a file, in the same order.
  const std::vector<std::string> log = p.program.logLines();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_NE(log[1].find(" DONE "), std::string::npos);
  EXPECT_NE(log[1].find("in/A.GIF -> out/A.GIF"), std::string::npos) << log[1];
  EXPECT_NE(log[3].find("in/c.gif -> out/c.gif"), std::string::npos) << log[3];
}

TEST(PixtrimManyFiles, ABadFileIsReportedInItsPlaceAndTheOthersGoOn) {
  Pictures p;
  p.dir.write("in/bad.gif", std::string("no GIF at all"));
  p.dir.write("out/c.GIF", std::string("already there"));
  // Relative names from the working folder, a pattern for the archive names.
  const Result r =
      p.program.run({"-m2", "in/b.gif", "in/bad.gif", "in/none*.gif", "in/c.gif", "in/A.GIF", "out/*.GIF"},
                    withEnv("PIXTRIM_THREADS", "2", p.dir.path()));
  const std::vector<std::string> lines = r.outLines();
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(lines[0].rfind("in/b.gif -> out/b.GIF: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "pixtrim: in/bad.gif is not a GIF file");
  EXPECT_EQ(lines[2], "pixtrim: in/none*.gif matches no file");
  EXPECT_EQ(lines[3].rfind("pixtrim: out/c.GIF exists; -o replaces it", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4].rfind("in/A.GIF -> out/A.GIF: ", 0), 0u) << lines[4];
  EXPECT_EQ(lines[5].rfind("pixtrim: 5 files: 2 smaller, 3 failed; ", 0), 0u) << lines[5];
  // Bad sources (2 to 7) outrank a refusal to overwrite (9): the worst is the
  // higher of the bad sources' statuses, 5 (none matched) over 2 or 3.
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(readText(p.dir / "out/c.GIF"), "already there");
  EXPECT_TRUE(std::filesystem::exists(p.dir / "out/A.GIF"));
  const std::vector<std::string> log = p.program.logLines();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_NE(log[2].find(" FAIL "), std::string::npos) << log[2];
  EXPECT_NE(log[5].find(" DONE "), std::string::npos) << log[5];
}

TEST(PixtrimManyFiles, TheArchiveMustTakeManyNamesAndNoTwoSourcesShareOne) {
  Pictures p;
  const Result named = p.program.run({p.dir / "in/b.gif", p.dir / "in/c.gif", p.dir / "out/one.gif"});
  EXPECT_EQ(named.status, 1);
  EXPECT_NE(named.err.find("a folder or a name such as *.GIF"), std::string::npos) << named.err;

  p.dir.write("other/b.gif", uncompressed(still(40, 40)));
  const Result twice = p.program.run({"-m3", p.dir / "in/b.gif", p.dir / "other/B.GIF", p.dir / "out/*.gif"});
  EXPECT_EQ(twice.status, 9);
  const std::vector<std::string> lines = twice.outLines();
  ASSERT_EQ(lines.size(), 3u) << twice.out;
  EXPECT_NE(lines[1].find("is the archive of an earlier source too"), std::string::npos) << lines[1];
  EXPECT_TRUE(sameFrames(p.dir / "in/b.gif", p.dir / "out/b.gif"));
}

TEST(PixtrimManyFiles, WorstOfOutcomes) {
  // The order documented in the manual: machine trouble, too large, bad
  // source, a refusal, an early end, done.
  EXPECT_EQ(worse(Done, EndedEarly), EndedEarly);
  EXPECT_EQ(worse(EndedEarly, AlreadyProcessed), AlreadyProcessed);
  EXPECT_EQ(worse(BackupExists, NotGif), NotGif);
  EXPECT_EQ(worse(SourceIsFolder, NotGif), SourceIsFolder);
  EXPECT_EQ(worse(SourceIsFolder, CanvasTooLarge), CanvasTooLarge);
  EXPECT_EQ(worse(TooLarge, CanvasTooLarge), CanvasTooLarge);
  EXPECT_EQ(worse(CanvasTooLarge, OutputUnwritable), OutputUnwritable);
}

}  // namespace
}  // namespace pixtrim::test
