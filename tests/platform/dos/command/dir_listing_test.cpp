// DIR's switches and orders, on entries made in the test.
#include "platform/dos/command/commands/dir_listing.h"
#include "platform/dos/files/wildcard.h"

#include <gtest/gtest.h>

#include "platform/dos/command/commands/text_format.h"

namespace pix {
namespace {

// Checks DIR's argument parsing, sorting, line formatting, paging and wildcard matching as plain
// function calls, with no drive, console or host folder involved. Small builders make the entries
// in memory, and a helper reduces a sorted list to its names so that one comparison covers the
// whole order. The sorting tests reorder the same list several times, so a later expectation must
// hold whatever order the earlier sort left. The text expectations are exact, blanks included,
// because the column positions are what is being tested.
DirEntry file(std::string name, std::uint64_t size = 0, DosStamp stamp = {}) {
  return DirEntry{std::move(name), false, size, stamp};
}
DirEntry folder(std::string name) { return DirEntry{std::move(name), true, 0, {}}; }

// Copies the names in list order, so a failed comparison prints readable names in place of whole
// entries.
std::vector<std::string> names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> out;
  for (const DirEntry& e : entries) out.push_back(e.name);
  return out;
}

TEST(DirListingSwitches, AnyOrderAndNoBlanksNeeded) {
  struct Case {
    const char* rest;
    bool wide, pause;
    const char* order;
    const char* path;
  };
  // With no /O the order is "N", while a bare /O gives "GN". A slash ends an unquoted path and
  // starts a switch, as in c:\gif/w, but inside quotes it stays part of the path.
  const Case cases[] = {
      {"/w/p/oe", true, true, "E", ""},
      {"/W /P /O:E", true, true, "E", ""},
      {"/oe/w", true, false, "E", ""},
      {"c:\\gif/w", true, false, "N", "c:\\gif"},
      {"/p c:\\gif", false, true, "N", "c:\\gif"},
      {"", false, false, "N", ""},
      {"/o", false, false, "GN", ""},
      {"/o:-s", false, false, "-S", ""},
      {"\"new folder\"/w", true, false, "N", "new folder"},
      {"/p \"d:\\a b/c\\*.gif\"", false, true, "N", "d:\\a b/c\\*.gif"},
  };
  for (const Case& c : cases) {
    const DirArguments a = parseDirArguments(c.rest);
    EXPECT_EQ(a.error, "") << c.rest;
    EXPECT_EQ(a.switches.wide, c.wide) << c.rest;
    EXPECT_EQ(a.switches.pause, c.pause) << c.rest;
    EXPECT_EQ(a.switches.order, c.order) << c.rest;
    EXPECT_EQ(a.switches.path, c.path) << c.rest;
  }
  // An unknown letter is refused, and so are a bad sort letter after /O and extra text after a
  // letter that is valid alone.
  EXPECT_EQ(parseDirArguments("/x").error, "Invalid switch - /x");
  EXPECT_EQ(parseDirArguments("/oq").error, "Invalid switch - /oq");
  EXPECT_EQ(parseDirArguments("/w2").error, "Invalid switch - /w2");
  // A second bare word is one parameter too many. Quotes join "a b" into one path, so there the
  // error names c.
  EXPECT_EQ(parseDirArguments("a b").error, "Too many parameters - b");
  EXPECT_EQ(parseDirArguments("\"a b\" c").error, "Too many parameters - c");
  EXPECT_TRUE(parseDirArguments("/a").switches.all);
}

TEST(DirListingOrder, ByExtensionThenNameIgnoringCase) {
  std::vector<DirEntry> e{file("b.GIF"), file("readme"), folder(".."), file("A.txt"), folder("Pics"),
                          file("a.gif"), file("C.Gif"),  folder("."),  file("z.bat"), file("archive.tar.gz")};
  // Folders are not grouped here: Pics stands with readme because neither has an extension. The
  // text after the last dot counts, so archive.tar.gz sorts as gz, between gif and txt.
  sortEntries(e, "E");
  EXPECT_EQ(names(e), (std::vector<std::string>{".", "..", "Pics", "readme", "z.bat", "a.gif", "b.GIF", "C.Gif",
                                                "archive.tar.gz", "A.txt"}));
  // Pics now falls among the files by name, while the two dot entries stay in front.
  sortEntries(e, "N");
  EXPECT_EQ(names(e), (std::vector<std::string>{".", "..", "a.gif", "A.txt", "archive.tar.gz", "b.GIF", "C.Gif",
                                                "Pics", "readme", "z.bat"}));
  // The dot entries fill places 0 and 1, so the first real folder is at 2. Under "N" alone Pics
  // was at 7.
  sortEntries(e, "GN");
  EXPECT_EQ(e[2].name, "Pics");
}

TEST(DirListingOrder, SizeDateAndReversal) {
  // Sizes and dates rank the files differently, so sorting by the wrong field shows: b, c, a by
  // size, but c, a, b by date.
  std::vector<DirEntry> e{file("a", 30, {1994, 5, 1, 0, 0}), file("b", 10, {1995, 1, 1, 0, 0}),
                          file("c", 20, {1993, 1, 1, 0, 0})};
  sortEntries(e, "S");
  EXPECT_EQ(names(e), (std::vector<std::string>{"b", "c", "a"}));
  sortEntries(e, "-S");
  EXPECT_EQ(names(e), (std::vector<std::string>{"a", "c", "b"}));
  sortEntries(e, "D");
  EXPECT_EQ(names(e), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(DirListingFormat, ThousandsSeparators) {
  EXPECT_EQ(thousands(0), "0");
  EXPECT_EQ(thousands(999), "999");
  EXPECT_EQ(thousands(1000), "1,000");
  EXPECT_EQ(thousands(12345), "12,345");
  EXPECT_EQ(thousands(123456), "123,456");
  EXPECT_EQ(thousands(1234567), "1,234,567");
  // The largest 64-bit value: a signed or narrower type on the way would change the digits.
  EXPECT_EQ(thousands(18446744073709551615ull), "18,446,744,073,709,551,615");
}

TEST(DirListingFormat, EntryLines) {
  // The name is padded to 8 places, then come a blank and the extension, and the size ends in
  // column 26. Hour 6 prints as 6:22a.
  EXPECT_EQ(entryLine(file("COMMAND.COM", 54645, {1994, 5, 31, 6, 22})),
            "COMMAND  COM        54,645 05-31-94   6:22a");
  // Noon is 12:00p. Below, five past midnight turns hour 0 into 12:05a.
  EXPECT_EQ(entryLine(file("cat.gif", 1234567, {2024, 12, 1, 12, 0})),
            "cat      gif     1,234,567 12-01-24  12:00p");
  EXPECT_EQ(entryLine(file("README", 0, {1994, 1, 2, 0, 5})), "README                   0 01-02-94  12:05a");
  EXPECT_EQ(entryLine(DirEntry{"DOS", true, 0, {1994, 5, 31, 23, 59}}),
            "DOS             <DIR>      05-31-94  11:59p");
  // The dots of ".." are not taken as the start of an extension; the name stays whole in the name
  // field.
  EXPECT_EQ(entryLine(DirEntry{"..", true, 0, {1994, 5, 31, 6, 22}}),
            "..              <DIR>      05-31-94   6:22a");
  // A name DOS could not have held is shown whole, never cut.
  EXPECT_EQ(entryLine(file("holiday photos 2024.jpeg", 9, {1994, 5, 31, 6, 22})),
            "                         9 05-31-94   6:22a  holiday photos 2024.jpeg");
  EXPECT_EQ(entryLine(DirEntry{"Very Long Folder", true, 0, {1994, 5, 31, 6, 22}}),
            "                <DIR>      05-31-94   6:22a  Very Long Folder");
}

TEST(DirListingFormat, EightDotThreeNames) {
  for (const char* yes : {"A", "COMMAND.COM", "cat.gif", "12345678.123", "A-B_C~1.$$$", ".", ".."})
    EXPECT_TRUE(eightDotThree(yes)) << yes;
  // In turn: nine characters, a four-letter extension, two dots, a blank, an empty extension, an
  // empty name, a non-ASCII letter and a plus sign.
  for (const char* no : {"123456789", "a.gifs", "a.b.c", "a b", "a.", ".profile", "caf\xc3\xa9", "a+b"})
    EXPECT_FALSE(eightDotThree(no)) << no;
}

TEST(DirListingFormat, WideColumnsBracketsAndLongNames) {
  // Columns are 16 wide, five to a row. A 15-character name still leaves a blank in its column,
  // but a 16-character one takes two, which puts G at offset 32. The 85-character name gets a row
  // of its own.
  std::vector<DirEntry> e{folder("."),
                          folder(".."),
                          folder("PICS"),
                          file("A.GIF"),
                          file("B.GIF"),
                          file("C.GIF"),
                          file("D.GIF"),
                          file("E.GIF"),
                          file("fifteen-chars15"),
                          file("F"),
                          file("sixteen-chars-16"),
                          file("G"),
                          file(std::string(85, 'x')),
                          file("H")};
  const std::vector<std::string> rows = wideRows(e);
  // A fatal check, because the lines below index into rows.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], "[.]             [..]            [PICS]          A.GIF           B.GIF");
  EXPECT_EQ(rows[1], "C.GIF           D.GIF           E.GIF           fifteen-chars15 F");
  EXPECT_EQ(rows[2], "sixteen-chars-16                G");
  EXPECT_EQ(rows[3], std::string(85, 'x'));
  EXPECT_EQ(rows[4], "H");
  EXPECT_LE(rows[0].size(), 80u);
}

TEST(DirListingFormat, HeaderAndSummary) {
  EXPECT_EQ(headerLines('C', "1A2B-3C4D", "C:\\TOOLS"),
            (std::vector<std::string>{"", " Volume in drive C has no label", " Volume Serial Number is 1A2B-3C4D",
                                      "", " Directory of C:\\TOOLS", ""}));
  // Both byte counts end in column 32, so the total and the free space line up.
  EXPECT_EQ(summaryLines(3, 1234567, 987654321),
            (std::vector<std::string>{"        3 file(s)      1,234,567 bytes",
                                      "                     987,654,321 bytes free"}));
}

TEST(DirListingPages, PausesKeepEveryLineOnAScreenWithThePrompt) {
  std::vector<std::string> listing(60, "x");
  // A pause point is the index of the line that waits for the next screen: 60 lines break before
  // 24 and 48, and the last 12 need no pause.
  EXPECT_EQ(pausePoints(listing, 24), (std::vector<std::size_t>{24, 48}));
  EXPECT_TRUE(pausePoints(std::vector<std::string>(24, "x"), 24).empty());
  // A line that wraps takes two rows and is not split over a pause.
  std::vector<std::string> wrapped(23, "x");
  // The 81 characters need two rows. After 23 single rows that makes 25, over the limit of 24, so
  // the pause comes before index 23.
  wrapped.push_back(std::string(81, 'y'));
  wrapped.push_back("z");
  EXPECT_EQ(screenRows(wrapped[23]), 2);
  EXPECT_EQ(screenRows(std::string(80, 'y')), 1);
  EXPECT_EQ(screenRows(""), 1);
  EXPECT_EQ(pausePoints(wrapped, 24), (std::vector<std::size_t>{23}));
}

TEST(DirListingPattern, DosWildcards) {
  EXPECT_TRUE(matchesPattern("CAT.GIF", "*.gif"));
  // "*.*" also matches a name without a dot.
  EXPECT_TRUE(matchesPattern("readme", "*.*"));
  EXPECT_TRUE(matchesPattern("a.b.c", "*.*"));
  EXPECT_TRUE(matchesPattern("cat.gif", "c?t.*"));
  EXPECT_TRUE(matchesPattern("anything at all", "*"));
  EXPECT_FALSE(matchesPattern("cat.gifs", "*.gif"));
  EXPECT_FALSE(matchesPattern("ct", "c?t"));
  // The stars can take X, Yb and ZZ, so a star may run past a letter that also follows it in the
  // pattern.
  EXPECT_TRUE(matchesPattern("aXbYbcZZd", "a*b*c*d"));
}

}  // namespace
}  // namespace pix
