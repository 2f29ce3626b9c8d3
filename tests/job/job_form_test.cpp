// The compression job from the main menu to the compressor and back, with a
// fixture compressor that records the argument vector it was given.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/shell_run.h"

namespace pix {
namespace {

using test::runShell;
using test::ShellOptions;
using test::TempDir;

struct Job {
  TempDir c, d;
  std::string record;
  Job() {
    c.mkdir("TOOLS");
    c.write("pics/cat.gif", "GIF89a");
    c.write("pics/cat.bmp", "BM");
    d.mkdir("arc");
    record = c.path() + "/argv.txt";
    test::writeFixtureCompressor(c, "TOOLS/pixtrim.exe", record);
  }
  ShellOptions options(const std::string& script) const {
    return test::sessionOptions(script, c.path() + "/TOOLS", "C=" + c.path() + ",D=" + d.path());
  }
  std::vector<std::string> argv() const {
    std::ifstream in(record);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

std::string answer(const std::string& typed) { return "text " + typed + "\n<Enter>\n"; }

// The form's texts are checked as a whole screen in tests/screens/020-job-form;
// here its colours.
TEST(JobForm, FormColours) {
  Job job;
  auto run = runShell(job.options("b\nsnap form\n"));
  auto s = run.snap("form");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.at(320, 100), (Rgb{0, 0, 0xAA}));       // blue background
  EXPECT_EQ(s.at(10, 175), (Rgb{0xFF, 0x55, 0x55}));  // the example box's outline starts with a dash
  EXPECT_EQ(s.at(12, 175), (Rgb{0xFF, 0xFF, 0x55}));
}

TEST(JobForm, EveryOptionRunsItsCommandLineAndWaitsForAKey) {
  struct Case {
    std::string keys;  // menu key (and method digit)
    std::string sw;
  };
  const Case cases[] = {{"9", "-9"}, {"b", "-b"}, {"h", "-h"}, {"i", "-i"},    {"l", "-l"},
                        {"o", "-o"}, {"t", "-t"}, {"u", "-u"}, {"m\n2", "-m2"}};
  for (const Case& c : cases) {
    Job job;
    auto run = runShell(job.options(c.keys + "\nc\n" + answer("pics") + answer("cat.gif") + "D\n" + answer("arc") +
                                    answer("out.gif") + "snap done\nx\nsnap menu\nq\n"));
    ASSERT_EQ(run.status, 0) << c.keys << run.stderrText;
    EXPECT_TRUE(run.has("Run pixtrim " + c.sw + " c:\\pics\\cat.gif D:\\arc\\out.gif")) << c.keys;
    const auto argv = job.argv();
    ASSERT_EQ(argv.size(), 3u) << c.keys;
    EXPECT_EQ(argv[0], c.sw);
    EXPECT_EQ(argv[1], job.c.path() + "/pics/cat.gif");
    EXPECT_EQ(argv[2], job.d.path() + "/arc/out.gif");
    auto done = run.snap("done");
    EXPECT_EQ(done.text(10, 8, 68), "THE TIME IT TAKES TO COMPRESS AN IMAGE DEPENDS ON THE COMPLEXITY OF ");
    EXPECT_EQ(done.text(11, 8, 30), "THE IMAGE YOU ARE COMPRESSING.");
    EXPECT_EQ(done.text(12, 1, 28), "FIXTURE RAN WITH 3 ARGUMENTS");
    EXPECT_EQ(done.text(23, 20, 23), "hit any key to continue");
    EXPECT_EQ(run.snap("menu").text(2, 29, 15), " PIXTRIM SHELL ");
    // The compressor's drive is current again afterwards.
    EXPECT_EQ(run.snap("menu").text(22, 38, 8), "C:\\TOOLS");
  }
}

TEST(JobForm, SourceFileValidation) {
  struct Case {
    std::vector<std::string> typed;
    std::vector<std::string> hints;  // what row 7 shows during each pause
    std::string sent;                // the source path on the command line
  };
  const Case cases[] = {
      {{"CAT.GIF"}, {}, "c:\\pics\\CAT.GIF"},
      {{"cat.bmp"}, {}, "c:\\pics\\cat.bmp"},
      {{"cat", "cat.gif"}, {" name.gif"}, "c:\\pics\\cat.gif"},
      {{"pics\\cat.gif", "cat.gif"}, {" name.gif"}, "c:\\pics\\cat.gif"},
      {{"dog.gif", "cat.gif"}, {"no such file "}, "c:\\pics\\cat.gif"},
      {{"dog.gif", "CAT.GIF", "CAT.GIF"}, {"no such file ", " name.gif"}, "c:\\pics\\CAT.GIF"},
      {{"*.gif"}, {}, "c:\\pics\\*.gif"},
  };
  for (const Case& c : cases) {
    Job job;
    std::string script = "b\nc\n" + answer("pics");
    for (std::size_t i = 0; i < c.typed.size(); ++i) {
      script += answer(c.typed[i]);
      if (i + 1 < c.typed.size()) script += "snap hint" + std::to_string(i) + "\n";
    }
    script += "d\n" + answer("") + answer("out.gif") + "x\nq\n";
    auto run = runShell(job.options(script));
    ASSERT_EQ(run.status, 0) << c.typed[0];
    EXPECT_TRUE(run.has("Run pixtrim -b " + c.sent + " d:\\out.gif")) << c.typed[0];
    EXPECT_EQ(run.starting("Pause 1").size(), c.hints.size()) << c.typed[0];
    for (std::size_t i = 0; i < c.hints.size(); ++i)
      EXPECT_EQ(run.snap("hint" + std::to_string(i)).text(7, 25, int(c.hints[i].size())), c.hints[i])
          << c.typed[0];
  }
}

// A wildcard in the directory names no file: the form asks again instead of
// giving up on an error.
TEST(JobForm, AWildcardDirectoryFindsNoSuchFile) {
  for (const char* dir : {"p*", "pi?s"}) {
    Job job;
    auto run = runShell(
        job.options("b\nc\n" + answer(dir) + answer("cat.gif") + "snap hint\nwait 2\n<F10>\nsnap menu\nq\n"));
    ASSERT_EQ(run.status, 0) << dir << run.stderrText;
    EXPECT_TRUE(run.starting("Error").empty()) << dir;
    EXPECT_EQ(run.snap("hint").text(7, 25, 13), "no such file ") << dir;
    EXPECT_EQ(run.snap("menu").text(3, 28, 17), " SELECT ACTIVITY ") << dir;
  }
}

TEST(JobForm, SourceDirectoryWithALeadingBackslashIsAskedAgain) {
  Job job;
  auto run = runShell(job.options("b\nc\n" + answer("\\pics") + "snap hint\n" + answer("pics") +
                                  answer("cat.gif") + "d\n" + answer("") + answer("o.gif") + "x\nq\n"));
  EXPECT_EQ(run.snap("hint").text(6, 22, 22), "directory\\subdirectory");
  EXPECT_TRUE(run.has("Run pixtrim -b c:\\pics\\cat.gif d:\\o.gif"));
}

TEST(JobForm, ExitKeysAtTheSourceDrive) {
  for (const char* key : {"x", "X", "<Enter>"}) {
    Job job;
    auto run = runShell(job.options(std::string("b\n") + key + "\nsnap menu\nq\n"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.snap("menu").text(3, 28, 17), " SELECT ACTIVITY ") << key;
    EXPECT_TRUE(run.starting("Run").empty());
  }
}

TEST(JobForm, ArchiveSideXIsADriveAndDrivesAreEchoedUpperCase) {
  Job job;
  auto run = runShell(job.options("b\nc\nsnap src\n" + answer("pics") + answer("cat.gif") + "x\nsnap err\nq\n"));
  EXPECT_EQ(run.snap("src").text(5, 18, 1), "C");
  EXPECT_TRUE(run.has("Error 68"));  // drive X is not mapped
  EXPECT_EQ(run.snap("err").text(12, 25, 29), "Please use an existing drive.");
}

TEST(JobForm, TypedNamesReachTheCompressorAsOneArgumentEach) {
  Job job;
  auto run = runShell(job.options("b\nc\n" + answer("pics") + answer("cat.gif") + "d\n" + answer("") +
                                  answer("out.gif|x") + "x\nb\nc\n" + answer("pics") + answer("cat.gif") + "d\n" +
                                  answer("a&b") + answer("a>b") + "x\nq\n"));
  ASSERT_EQ(run.status, 0);
  EXPECT_TRUE(run.has("Run pixtrim -b c:\\pics\\cat.gif d:\\out.gif|x"));
  EXPECT_TRUE(run.has("Run pixtrim -b c:\\pics\\cat.gif d:\\a&b\\a>b"));
  const auto argv = job.argv();  // the second run's
  ASSERT_EQ(argv.size(), 3u);
  // Not a valid DOS path ('>' is no file name character): handed over as typed.
  EXPECT_EQ(argv[2], "d:\\a&b\\a>b");
  EXPECT_EQ(run.starting("Exec").size(), 2u);  // nothing else was started
}

TEST(JobForm, F10TakesTheUserBackToTheMainMenu) {
  struct Case {
    const char* what;
    std::string script;  // ends with "snap after" where the main menu must show
    int traps;
  };
  const Case cases[] = {
      // While the form waits for the source drive: the next key is dropped.
      {"form key", "b\n<F10>\nq\nsnap after\n", 1},
      // Inside a field: at once.
      {"form field", "b\nc\ntext pi\n<F10>\nsnap after\n", 1},
      // From the method menu after a form: the next key is dropped.
      {"method menu", "b\nx\nm\n<F10>\nz\nsnap after\n", 1},
      // From the main menu after a form: the next key is dropped, even q.
      {"main menu", "b\nx\n<F10>\nq\nsnap after\n", 1},
      // Once fired the trap rests: F10 in the main menu is only remembered,
      // and the next form's arming fires it at once.
      {"resting", "b\nx\n<F10>\nq\n<F10>\nz\nb\nsnap after\n", 2},
  };
  for (const Case& c : cases) {
    Job job;
    auto run = runShell(job.options(c.script + "q\n"));
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(run.starting("Trap F10").size(), std::size_t(c.traps)) << c.what;
    EXPECT_EQ(run.snap("after").text(3, 28, 17), " SELECT ACTIVITY ") << c.what;
    EXPECT_TRUE(run.starting("Run").empty()) << c.what;
  }
}

}  // namespace
}  // namespace pix
