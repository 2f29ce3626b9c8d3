// Listing a directory from the main menu's g item, and the compressor's drive
// and directory put back afterwards.
#include <gtest/gtest.h>

#include "support/colours.h"
#include "support/shell_run.h"

namespace pix {
namespace {

using test::runShell;
using test::ShellOptions;
using test::TempDir;
using namespace test;  // colours and cell tests

// C holds the compressor in TOOLS\GIF, A a folder DATA with a picture.
struct Machine {
  TempDir c, a;
  bool located = true;
  Machine() {
    c.mkdir("WORK");
    c.write("TOOLS/GIF/pixtrim.exe", "#!/bin/sh\n", true);
    a.write("DATA/PHOTO.GIF", "GIF89a");
    a.write("README.TXT", "hello");
  }
  ShellOptions options(const std::string& script) const {
    return test::sessionOptions(script, c.path() + (located ? "/TOOLS/GIF" : "/WORK"),
                                "A=" + a.path() + ",C=" + c.path());
  }
};

TEST(DirectoryViewer, EachWayLeavesTheCurrentDirectoriesAsItsTable) {
  struct Case {
    const char* way;
    bool located;
    std::string keys;
    std::vector<std::string> runs;  // the command lines, in order
    const char* currentDir;         // on the main menu afterwards
    const char* driveADir;          // A's current directory, seen in a later entry panel ("" not looked at)
    int error;
    std::string comspec;
  };
  const Case cases[] = {
      {"n", true, "g\nn\n", {}, "C:\\TOOLS\\GIF", "A:\\", 0, ""},
      {"other keys, then N", true, "g\nx\n<Down>\n<Enter>\nN\n", {}, "C:\\TOOLS\\GIF", "", 0, ""},
      {"y, all steps succeed",
       true,
       "g\ny\na\ntext DATA\n<Enter>\n<Space>\n",
       {"Run dir/w/p/oe", "Run C:", "Run cd\\tools\\gif"},
       "C:\\TOOLS\\GIF",
       "A:\\DATA",
       0,
       ""},
      {"Y, an empty path lists the root",
       true,
       "g\nY\nA\n<Enter>\n<Space>\n",
       {"Run dir/w/p/oe", "Run C:", "Run cd\\tools\\gif"},
       "C:\\TOOLS\\GIF",
       "A:\\",
       0,
       ""},
      {"never located: a lone colon and cd\\",
       false,
       "g\ny\na\ntext DATA\n<Enter>\n<Space>\n",
       {"Run dir/w/p/oe", "Run :", "Run cd\\"},
       "A:\\",
       "A:\\",
       0,
       ""},
      {"ChangeDrive fails: no such drive", true, "g\ny\nq\n", {}, "C:\\TOOLS\\GIF", "", 68, ""},
      {"ChangeDir fails", true, "g\ny\na\ntext NOPE\n<Enter>\n", {}, "A:\\", "", 76, ""},
      {"ChangeDir fails: no directory has such a name",
       true,
       "g\ny\na\ntext a|b\n<Enter>\n",
       {},
       "A:\\",
       "",
       76,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    Machine m;
    m.located = c.located;
    std::string script = c.keys + "wait 3\nsnap after\n";
    if (*c.driveADir) script += "g\ny\na\nsnap panel\n<Enter>\n<Space>\n";
    auto opts = m.options(script + "q\n");
    if (!c.comspec.empty()) opts.env["COMSPEC"] = c.comspec;
    auto run = runShell(opts);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const auto errors = run.starting("Error");
    if (c.error) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], "Error " + std::to_string(c.error));
    } else {
      EXPECT_TRUE(errors.empty()) << errors.front();
    }
    auto after = run.snap("after");
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after.text(22, 38, 16), (c.currentDir + std::string(16, ' ')).substr(0, 16));
    // Only the runs of this visit, before the later look at the panel.
    std::vector<std::string> runs;
    for (const auto& l : run.timedTrace) {
      const std::string event = l.substr(l.find(' ') + 1);
      if (std::stod(l) < 3 && event.rfind("Run", 0) == 0) runs.push_back(event);
    }
    EXPECT_EQ(runs, c.runs);
    if (*c.driveADir) {
      EXPECT_EQ(run.snap("panel").text(8, 22, 8), (c.driveADir + std::string(8, ' ')).substr(0, 8));
    }
  }
}

// Error 5 is not one of the error trap's messages: it ends the Shell at once,
// and nothing of the viewer runs after it.
TEST(DirectoryViewer, ANonLetterDriveOrAListingThatCannotStartEndsTheShell) {
  struct Case {
    const char* way;
    std::string keys, comspec;
    std::size_t chdirs;
  };
  const Case cases[] = {
      {"Enter as the drive", "g\ny\n<Enter>\n", "", 0},
      {"a digit as the drive", "g\ny\n7\n", "", 0},
      {"no command processor", "g\ny\na\ntext DATA\n<Enter>\n", "\\NOPE\\NONE.COM", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    Machine m;
    auto opts = m.options(c.keys + "q\n");
    if (!c.comspec.empty()) opts.env["COMSPEC"] = c.comspec;
    auto run = runShell(opts);
    EXPECT_EQ(run.status, 0);
    EXPECT_GE(run.find("Error 5"), 0);
    EXPECT_EQ(run.trace.back(), "Exit 0");
    EXPECT_EQ(run.starting("Chdir").size(), c.chdirs);
    for (const auto& l : run.starting("Run")) EXPECT_EQ(l, "Run dir/w/p/oe");
  }
}

// The screens' texts are checked whole in tests/screens/050-directory-viewer;
// here their colours, and the listing, whose free space is the host's.
TEST(DirectoryViewer, ScreensColoursAndTheListing) {
  Machine m;
  auto run =
      runShell(m.options("g\nsnap ask\ny\nsnap drive\na\nsnap path\ntext data\n<Enter>\nsnap listing\n"
                         "<F2>\nsnap menu\nq\n"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  auto ask = run.snap("ask");
  ASSERT_TRUE(ask.ok());
  EXPECT_TRUE(cellHasColour(ask, 8, 27, kYellow));
  EXPECT_TRUE(cellAll(ask, 8, 31, kMagenta));  // background argument 21 shows as magenta
  EXPECT_EQ(ask.at(300, 140), kRed);
  EXPECT_EQ(ask.at(20, 20), kBlack);

  auto drive = run.snap("drive");
  EXPECT_TRUE(cellHasColour(drive, 5, 23, kLightCyan));
  EXPECT_TRUE(cellAll(drive, 5, 22, kLightRed));  // background argument 44 shows as light red
  EXPECT_TRUE(cellAll(drive, 6, 43, kRed));
  EXPECT_EQ(drive.at(145, 60), kRed);  // the large panel's interior
  EXPECT_EQ(drive.at(140, 55), kLightRed);

  auto path = run.snap("path");
  EXPECT_TRUE(cellHasColour(path, 6, 44, kYellow));
  EXPECT_TRUE(cellAll(path, 8, 25, kRed));  // a box as long as the path, on the red interior

  auto listing = run.snap("listing");
  bool photo = false, prompt = false;
  for (const auto& l : listing.lines) {
    photo |= l.find("PHOTO") != std::string::npos;
    prompt |= l.find("hit key to continue") != std::string::npos;
  }
  EXPECT_TRUE(photo);
  EXPECT_TRUE(prompt);
  EXPECT_EQ(run.snap("menu").text(22, 38, 12), "C:\\TOOLS\\GIF");
}

}  // namespace
}  // namespace pix
