// Files as users have them: links in place of pictures, and jobs refused
// before their archive is touched, which the usage log must still name right.
#include <gtest/gtest.h>

#include <filesystem>

#include "pixtrim/paths.h"
#include "pixtrim/pixtrim_fixture.h"
#include "pixtrim/usage_log.h"

namespace pixtrim::test {
namespace {

// Replacing a link in place replaces the picture it leads to: the backup
// must hold that picture's old bytes, not a second link to the new ones.
TEST(PixtrimBackup, ALinkReplacedInPlaceKeepsThePicturesOldBytes) {
  struct Case {
    const char* name;
    const char* target;  // relative to the link's folder
  };
  const Case cases[] = {
      {"beside", "real.gif"},
      {"in another folder", "../elsewhere/real.gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    Program program(f);
    const std::string real =
        f.write(std::filesystem::path("pics/" + std::string(c.target)).lexically_normal().string(),
                uncompressed(still(90, 60)));
    std::filesystem::create_directories(f / "pics");
    std::filesystem::create_symlink(c.target, f / "pics/cat.gif");
    const auto original = readBytes(real);

    const Result r = program.run({"-m3", "-t", f / "pics/cat.gif", f / "pics/cat.gif"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(readBytes(real) != original);
    EXPECT_TRUE(std::filesystem::is_symlink(f / "pics/cat.gif"));
    ASSERT_TRUE(std::filesystem::exists(f / "pics/cat.bak")) << r.out;
    EXPECT_FALSE(std::filesystem::is_symlink(f / "pics/cat.bak"));
    EXPECT_TRUE(readBytes(f / "pics/cat.bak") == original);
  }
}

// A link that leads nowhere still holds the archive's name: it is an
// archive that exists, refused without -o and replaced, not followed, with it.
TEST(PixtrimOverwrite, AnArchiveNameHeldByALinkToNothingNeedsMinusOAndIsThenReplaced) {
  Folder f;
  Program program(f);
  const std::string source = f.write("in/cat.gif", uncompressed(still(60, 40)));
  std::filesystem::create_directories(f / "out");
  std::filesystem::create_symlink("nowhere.gif", f / "out/cat.gif");

  const Result refused = program.run({"-m3", source, f / "out/cat.gif"});
  EXPECT_EQ(refused.status, 9);
  EXPECT_NE(refused.err.find("exists"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find("meanwhile"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "") << refused.out;
  EXPECT_TRUE(std::filesystem::is_symlink(f / "out/cat.gif"));

  const Result replaced = program.run({"-m3", "-o", source, f / "out/cat.gif"});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_FALSE(std::filesystem::is_symlink(f / "out/cat.gif"));
  EXPECT_FALSE(std::filesystem::exists(f / "out/nowhere.gif"));
  EXPECT_TRUE(sameFrames(source, f / "out/cat.gif"));
}

// Output read by a script or saved to a file is plain lines: the progress
// bar is drawn once, complete, with no carriage return to redraw it.
TEST(PixtrimPicture, OutputToAPipeIsPlainLines) {
  Folder f;
  Program program(f);
  const std::string source = f.write("cat.gif", uncompressed(still(60, 40)));
  const Result r = program.run({"-m3", source, f / "small.gif"}, withEnv("TERM", "xterm-256color"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nCompressing "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
}

// The Shell finds a name whatever its case: an archive asked for as CAT.GIF
// is the cat.gif already there, never a second file beside it.
TEST(PixtrimOverwrite, AnArchiveNamedInAnotherCaseIsTheFileAlreadyThere) {
  Folder f;
  Program program(f);
  const std::string source = f.write("in/cat.gif", uncompressed(still(60, 40)));
  f.write("out/cat.gif", std::string("older"));
  const Result refused = program.run({"-m3", source, f / "out/CAT.GIF"});
  EXPECT_EQ(refused.status, 9) << refused.out << refused.err;
  EXPECT_EQ(readText(f / "out/cat.gif"), "older");
  EXPECT_FALSE(std::filesystem::exists(f / "out/CAT.GIF"));
  ASSERT_EQ(program.run({"-m3", "-o", source, f / "out/CAT.GIF"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(f / "out/CAT.GIF"));
  EXPECT_TRUE(sameFrames(source, f / "out/cat.gif"));

  // In its own folder under another case, a picture is replaced in place.
  const auto original = readBytes(source);
  const Result inPlace = program.run({"-m3", f / "in/*.gif", f / "in/*.GIF"});
  ASSERT_EQ(inPlace.status, 0) << inPlace.out;
  EXPECT_FALSE(std::filesystem::exists(f / "in/cat.GIF"));
  EXPECT_TRUE(readBytes(f / "in/cat.bak") == original);
  EXPECT_EQ(inPlace.outLines()[0].rfind("in/cat.gif -> cat.gif: ", 0), 0u) << inPlace.out;
}

// Every note stays one line, however the file is named.
TEST(PixtrimBackup, TheBackupsNoteIsOneLineWhateverTheName) {
  Folder f;
  Program program(f);
  const std::string source = f.write("a\nb.gif", uncompressed(still(60, 40)));
  const Result r = program.run({"-m3", "-t", source, source});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(f / "a\nb.bak"));
  const std::vector<std::string> lines = r.outLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("original kept as a?b.bak"), std::string::npos) << r.out;
}

// A refused job's log line names the archive it was asked for, not the
// source's own name as if the archive sat beside it.
TEST(PixtrimLog, ARefusedJobIsLoggedWithTheArchiveItWasMeantFor) {
  Folder f;
  Program program(f);
  f.write("in/a.gif", uncompressed(still(40, 30)));
  f.write("other/A.GIF", uncompressed(still(30, 20)));
  std::filesystem::create_directories(f / "out");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* logged;  // the job as the FAIL line ends
  };
  const Case cases[] = {
      {"missing source", {"-m3", f / "in/none.gif", f / "out/x.gif"}, "in/none.gif -> out/x.gif"},
      {"archive folder missing", {"-m3", f / "in/a.gif", f / "no/x.gif"}, "in/a.gif -> no/x.gif"},
      {"a second source for one archive",
       {"-m3", f / "in/a.gif", f / "other/A.GIF", f / "out"},
       "other/A.GIF -> out/A.GIF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(program.logPath());
    program.run(c.args);
    const std::vector<std::string> log = program.logLines();
    ASSERT_GE(log.size(), 2u);
    const auto e = parseLogLine(log.back());
    ASSERT_TRUE(e) << log.back();
    EXPECT_EQ(e->status, "FAIL");
    EXPECT_EQ(e->job, c.logged);
  }
}

// A log that takes no line must not cost the user the names on the lines
// that say what became of each file.
TEST(PixtrimLog, ALogThatCannotBeWrittenIsToldOnceAfterTheFilesLines) {
  Folder f;
  Program program(f);
  const std::string deep = "pictures from the camera/december 2026/";
  f.write(deep + "a_long_name_for_the_first.gif", uncompressed(still(40, 30)));
  f.write(deep + "a_long_name_for_the_second.gif", uncompressed(still(30, 20)));
  std::filesystem::create_directories(f / "smaller pictures");
  std::filesystem::create_directories(program.logPath());  // no file can be opened there
  const Result r = program.run({"-m3", f / (deep + "*.gif"), f / "smaller pictures"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = r.outLines();
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_NE(lines[0].find("a_long_name_for_the_first.gif -> "), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("a_long_name_for_the_second.gif -> "), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].rfind("pixtrim: 2 files: 2 smaller", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("pixtrim: usage log not written for 2 files: ", 0), 0u) << lines[3];
  for (const std::string& l : lines) EXPECT_LE(columns(l), 79u) << l;
}

}  // namespace
}  // namespace pixtrim::test
