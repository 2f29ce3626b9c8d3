// An installed Shell started from a desktop menu or a plain command, with the
// default drives, finds the compressor installed beside it and runs a job at
// once; drives the user maps, and a compressor in the current folder, come first.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/shell_run.h"

namespace pix {
namespace {

namespace fs = std::filesystem;

// A prefix with the Shell in bin/ and, when asked, a compressor beside it
// (a fixture that writes its arguments to `record`).
struct Prefix {
  test::TempDir root;
  std::string bin = root.mkdir("usr/bin");
  std::string home = root.mkdir("home/user");
  std::string record = root.path() + "/argv.txt";
  std::string program = bin + "/pixshell";
  explicit Prefix(const char* compressorName) {
    // A link of its own (the running program's folder is where it is
    // reached from), or a copy where the file systems differ.
    std::error_code linked;
    fs::create_hard_link(PIXSHELL_BINARY, program, linked);
    if (linked) fs::copy_file(PIXSHELL_BINARY, program);
    if (compressorName) test::writeFixtureCompressor(root, std::string("usr/bin/") + compressorName, record);
    root.write("home/user/sunset.gif", "GIF89a");
  }
  // The home folder as a DOS directory on drive C = "/".
  std::string homeOnC() const {
    std::string dir = home.substr(1);
    for (char& ch : dir)
      if (ch == '/') ch = '\\';
    return dir;
  }
  test::ShellOptions options(const std::string& script) const {
    test::ShellOptions o;
    o.script = script;
    o.cwd = home;
    o.program = program;
    return o;
  }
  // Option b on the home folder's sunset.gif, into small.gif beside it.
  std::string firstJob() const {
    const std::string dir = "text " + homeOnC() + "\n<Enter>\n";
    return "b\nc\n" + dir + "text sunset.gif\n<Enter>\nc\n" + dir + "text small.gif\n<Enter>\nsnap job\n<Enter>\n";
  }
};

TEST(InstalledCompressor, FoundBesideTheProgramWithTheDefaultDrives) {
  for (const char* name : {"pixtrim", "pixtrim.exe"}) {
    Prefix p(name);
    const auto run = test::runShell(p.options("snap menu\n" + p.firstJob() + "q\n"));
    ASSERT_EQ(run.status, 0) << name << run.stderrText;
    // The user's own folder stays current until a job runs.
    std::string shown = "C:" + p.home;
    for (char& ch : shown) ch = ch == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(ch)));
    shown = "current dir: " + shown;
    EXPECT_EQ(run.snap("menu").text(22, 25, int(shown.size())), shown) << name;
    const std::string homeDos = "c:\\" + p.homeOnC();
    EXPECT_TRUE(run.has("Run pixtrim -b " + homeDos + "\\sunset.gif " + homeDos + "\\small.gif")) << name;
    EXPECT_TRUE(run.has("Exec " + p.bin + "/" + name + " -b " + p.home + "/sunset.gif " + p.home + "/small.gif"))
        << name;
    bool ran = false;
    for (const std::string& line : run.snap("job").lines) ran |= line.find("FIXTURE RAN WITH 3 ARGUMENTS") == 0;
    EXPECT_TRUE(ran) << name;
  }
}

TEST(InstalledCompressor, NotTakenWhereTheUserChoseOrNoneIsThere) {
  struct Case {
    const char* compressor;  // beside the program
    bool userDrives;         // PIXSHELL_DRIVES set
    bool inCurrentFolder;    // a pixtrim.exe where the Shell starts
    bool located;            // else b shows the notice
  };
  const Case cases[] = {
      {"pixtrim", true, false, false},
      {nullptr, false, false, false},
      {"pixtrim", false, true, true},
  };
  for (const Case& c : cases) {
    Prefix p(c.compressor);
    if (c.inCurrentFolder) test::writeFixtureCompressor(p.root, "home/user/pixtrim.exe", p.record);
    test::ShellOptions o = p.options(c.located ? p.firstJob() + "q\n" : "b\nsnap notice\nwait 3\nq\n");
    if (c.userDrives) o.env["PIXSHELL_DRIVES"] = "C=/";
    const auto run = test::runShell(o);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const auto execs = run.starting("Exec ");
    if (!c.located) {
      EXPECT_EQ(run.snap("notice").text(12, 25, 26), "YOU DIDN'T GET PIXTRIM.EXE");
      EXPECT_TRUE(execs.empty());
    } else {
      ASSERT_EQ(execs.size(), 1u);
      EXPECT_EQ(execs[0].rfind("Exec " + p.home + "/pixtrim.exe -b ", 0), 0u) << execs[0];
    }
  }
}

// Started in its own folder, the Shell finds the compressor there as in any
// other folder: on drive C, with no drive added.
TEST(InstalledCompressor, StartedInItsOwnFolderItStaysOnDriveC) {
  Prefix p("pixtrim");
  test::ShellOptions o = p.options("snap menu\n" + p.firstJob() + "q\n");
  o.cwd = p.bin;
  const auto run = test::runShell(o);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  std::string shown = "C:" + p.bin;
  for (char& ch : shown) ch = ch == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(run.snap("menu").text(22, 38, int(shown.size())), shown);
  EXPECT_FALSE(run.has("Drive D"));
  ASSERT_EQ(run.starting("Exec ").size(), 1u);
  EXPECT_EQ(run.starting("Exec ")[0].rfind("Exec " + p.bin + "/pixtrim -b ", 0), 0u);
}

}  // namespace
}  // namespace pix
