// DIR on real folders: wide, paged, ordered, with long and UTF-8 names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/dos/command_fixture.h"

namespace pix::test {
namespace {

// Lists folders with known contents and compares the screen row by row. SetUp builds one folder
// with mixed-case, long, extensionless and hidden names, and the tests then run DIR with various
// switches, patterns and extra files. A listing begins with six header rows, so entries start at
// row 7 on a fresh screen. Tests that compare several listings clear the screen between them, or
// count on through the earlier output.
class DirCommandTest : public CommandTest {
 protected:
  // The visible sizes, 1234 + 10 + 1 + 2000 + 1, make the 3,246 bytes in the summaries; .hidden is
  // not counted. A change to a file here changes those totals.
  void SetUp() override {
    std::filesystem::create_directories(c() + "/Gif/PICS");
    writeFile(c() + "/Gif/CAT.GIF", std::string(1234, 'c'));
    writeFile(c() + "/Gif/dog.gif", std::string(10, 'd'));
    writeFile(c() + "/Gif/README", "r");
    writeFile(c() + "/Gif/notes.txt", std::string(2000, 'n'));
    writeFile(c() + "/Gif/holiday photos 2024.jpeg", "j");
    writeFile(c() + "/Gif/.hidden", "h");
  }
  // Rows 1.. of the screen from the first entry (after the six header lines).
  std::vector<std::string> entriesShown() {
    std::vector<std::string> out;
    for (int r = 7; r <= 25 && !row(r).empty(); ++r) out.push_back(row(r));
    return out;
  }
};

TEST_F(DirCommandTest, WidePagedByExtensionAsTheDirectoryViewerAsksForIt) {
  // CD prints nothing, so the listing still starts on row 1.
  processor->execute("cd gif");
  processor->RunCommand("dir/w/p/oe");
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), " Volume in drive C has no label");
  EXPECT_EQ(row(3).substr(0, 25), " Volume Serial Number is ");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), " Directory of C:\\GIF");
  EXPECT_EQ(row(6), "");
  // Names without an extension come first, then GIF, jpeg and txt without regard to case. Columns
  // are 16 wide, so the 24-character long name on the next row takes two of them.
  EXPECT_EQ(row(7), "[.]             [..]            [PICS]          README          CAT.GIF");
  EXPECT_EQ(row(8), "dog.gif         holiday photos 2024.jpeg        notes.txt");
  EXPECT_EQ(row(9), "        5 file(s)          3,246 bytes");
  EXPECT_EQ(row(10).substr(row(10).size() - 11), " bytes free");
  EXPECT_FALSE(shows(".hidden"));
  EXPECT_EQ(console->row(), 11);
}

TEST_F(DirCommandTest, SerialNumberIsStableAndShaped) {
  processor->execute("dir gif");
  const std::string first = row(3);
  console->ClearScreen();
  processor->execute("dir \\");
  EXPECT_EQ(row(3), first);
  // The label takes 25 characters and the number nine, four on each side of the hyphen, which puts
  // the hyphen at index 29.
  ASSERT_EQ(first.size(), 34u);
  EXPECT_EQ(first[29], '-');
}

TEST_F(DirCommandTest, NormalFormatWithDotEntriesAndLongNamesWhole) {
  processor->execute("dir c:\\GIF");
  const std::vector<std::string> shown = entriesShown();
  // The helper stops at an empty row, so it also returns the two summary rows: eight entries and
  // two more make ten.
  ASSERT_EQ(shown.size(), 10u);
  EXPECT_EQ(shown[0].substr(0, 27), ".               <DIR>      ");
  EXPECT_EQ(shown[1].substr(0, 27), "..              <DIR>      ");
  EXPECT_EQ(shown[2].substr(0, 26), "CAT      GIF         1,234");
  EXPECT_EQ(shown[3].substr(0, 26), "dog      gif            10");
  // Name and extension have columns of their own. A name too long for them leaves them blank and
  // stands whole at the end of its row.
  EXPECT_EQ(shown[4].substr(0, 26), "                         1");
  EXPECT_EQ(shown[4].substr(shown[4].size() - 26), "  holiday photos 2024.jpeg");
  EXPECT_EQ(shown[5].substr(0, 26), "notes    txt         2,000");
  EXPECT_EQ(shown[6].substr(0, 21), "PICS            <DIR>");
  EXPECT_EQ(shown[7].substr(0, 26), "README                   1");
  EXPECT_EQ(shown[8], "        5 file(s)          3,246 bytes");
}

TEST_F(DirCommandTest, RootHasNoDotEntriesAndPatternsFilter) {
  processor->execute("dir/w");
  EXPECT_EQ(row(5), " Directory of C:\\");
  EXPECT_EQ(row(7), "[Gif]           [sub]");
  console->ClearScreen();
  // The pattern ignores case and drops the dot entries; 1234 + 10 gives the 1,244 bytes.
  processor->execute("dir gif\\*.GIF /w");
  EXPECT_EQ(row(5), " Directory of C:\\GIF");
  EXPECT_EQ(row(7), "CAT.GIF         dog.gif");
  EXPECT_EQ(row(8), "        2 file(s)          1,244 bytes");
}

TEST_F(DirCommandTest, HiddenNamesWithA) {
  processor->execute("dir gif /w /a");
  EXPECT_TRUE(shows(".hidden"));
}

// What TYPE, CD and FindFile treat as missing DIR does not list either.
TEST_F(DirCommandTest, LinksLeadingOutOfTheDriveAreNotListed) {
  namespace fs = std::filesystem;
  const std::string outside = root.path() + "/outside";
  writeFile(outside + "/secret.txt", std::string(77, 's'));
  fs::create_directory_symlink(outside, c() + "/Gif/outdir");
  fs::create_symlink(outside + "/secret.txt", c() + "/Gif/secret.txt");
  fs::create_symlink(root.path() + "/nowhere", c() + "/Gif/dangling");
  // This link and the next stay inside the drive, so they must be listed, unlike the three before
  // them.
  fs::create_symlink(c() + "/Gif/dog.gif", c() + "/Gif/inlink.gif");
  fs::create_directory_symlink(c() + "/Gif/PICS", c() + "/Gif/alias");
  for (const char* listing : {"dir gif /w", "dir gif"}) {
    console->ClearScreen();
    processor->execute(listing);
    EXPECT_FALSE(shows("outdir") || shows("OUTDIR")) << listing;
    EXPECT_FALSE(shows("secret") || shows("SECRET")) << listing;
    EXPECT_FALSE(shows("dangling")) << listing;
    EXPECT_TRUE(shows("inlink")) << listing;
    EXPECT_TRUE(shows("alias")) << listing;
    // The link counts with its target's 10 bytes, taking 3,246 to 3,256. The alias is a directory
    // and adds no file.
    EXPECT_TRUE(shows("6 file(s)          3,256 bytes")) << listing;  // inlink.gif counts, secret.txt does not
  }
}

TEST_F(DirCommandTest, Failures) {
  // The first two fail before any header, one row each. The third prints its six header rows, 3 to
  // 8, before the message on row 9.
  run({"dir nothere", "dir q:", "dir gif\\*.zip", "dir /z"});
  EXPECT_EQ(row(1), "File not found");
  EXPECT_EQ(row(2), "Invalid drive specification");
  EXPECT_EQ(row(7), " Directory of C:\\GIF");  // a pattern that matches nothing
  EXPECT_EQ(row(9), "File not found");
  EXPECT_EQ(row(10), "Invalid switch - /z");
}

TEST_F(DirCommandTest, PausesEveryScreenfulUntilAKey) {
  std::filesystem::create_directories(c() + "/many");
  // Counting from 100 keeps the names the same length, so name order is also number order.
  for (int i = 0; i < 40; ++i) writeFile(c() + "/many/f" + std::to_string(100 + i) + ".dat", "x");
  presenter.type(0, "  ");
  processor->execute("dir many /p");
  // 6 header lines and 18 entries fill the first page, 24 entries the second;
  // the two keys took both pauses and the listing ran to its end.
  EXPECT_TRUE(presenter.keys.empty());
  EXPECT_TRUE(shows("f139     dat"));
  EXPECT_TRUE(shows("40 file(s)"));
  EXPECT_TRUE(shows("Press any key to continue . . ."));
  // The second pause came after the last entry, before the summary.
  int pauseRow = 0;
  // The loop goes on after a match, so it keeps the lowest prompt, which is the second pause.
  for (int r = 1; r <= 25; ++r)
    if (row(r) == "Press any key to continue . . .") pauseRow = r;
  ASSERT_GT(pauseRow, 1);
  EXPECT_EQ(row(pauseRow - 1).substr(0, 12), "f139     dat");
  EXPECT_EQ(row(pauseRow + 1).substr(0, 17), "       40 file(s)");
}

TEST_F(DirCommandTest, PausedListingWaitsForTheKey) {
  std::filesystem::create_directories(c() + "/many");
  for (int i = 0; i < 30; ++i) writeFile(c() + "/many/f" + std::to_string(100 + i) + ".dat", "x");
  // No key comes: the listing stops at the first pause and asks for one.
  EXPECT_THROW(processor->execute("dir many /p"), ScriptEnded);
  EXPECT_EQ(row(25), "Press any key to continue . . .");
  // The first page's 18 entries are the two dot entries and 16 files, f100 to f115. With six
  // header rows that fills 24 rows, and the prompt takes the last without scrolling the top away.
  EXPECT_EQ(row(24).substr(0, 12), "f115     dat");
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), " Volume in drive C has no label");
}

}  // namespace
}  // namespace pix::test
