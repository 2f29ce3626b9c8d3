// DOS wildcards: name and extension matched apart, without regard to case.
#include "platform/dos/files/wildcard.h"

#include <gtest/gtest.h>

namespace pix {
namespace {

// The last dot divides a name: "x.y.gif" has the extension gif and fits "*.gif", while "a.gif.bak"
// has bak and does not. "?" needs exactly one character, so neither "ab.gif" nor ".gif" fits
// "?.gif".
TEST(DosWildcardTest, BaseAndExtensionMatchSeparatelyWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  // A pattern without a dot asks for a name without an extension, so "pix*" turns down "pix.exe";
  // the lone "*" is the exception and takes "a.b" too.
  const Case cases[] = {
      {"a.gif", "*.gif", true},
      {"Photo.GIF", "*.gif", true},
      {"x.y.gif", "*.gif", true},
      {"a.gif.bak", "*.gif", false},
      {"gif", "*.gif", false},
      {"noext", "*", true},
      {"noext", "*.*", true},
      {"a.b", "*", true},
      {"a.b", "*.*", true},
      {"ab.gif", "?.gif", false},
      {"a.gif", "?.gif", true},
      {".gif", "?.gif", false},
      {"pixtrim.exe", "PIXTRIM.EXE", true},
      {"pixtrim.exe", "pixtrim", false},
      {"readme", "README", true},
      {"readme", "readme.", true},
      {"pix.exe", "pix*", false},
      {"pixtrim", "pix*", true},
      {"pixtrim.use", "pix*.u?e", true},
      {"longname_archive.gif", "long*arch*.g*", true},
      {"a.txt", "a.*", true},
      {"a", "a.*", true},
      {"ab", "a?", true},
      {"a", "a?", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(DosWildcardTest, ANewNameWithWildcardsKeepsTheOldNamesCharacters) {
  struct Case {
    const char* name;
    const char* pattern;
    const char* result;
  };
  // "?" copies the old character at its own position and "*" the rest from there on: "new*" over
  // "report" gives "new" plus "ort". Where the old name is too short, "?" adds nothing. Here a
  // lone "*" drops the extension.
  const Case cases[] = {
      {"notes.txt", "*.bak", "notes.bak"},
      {"notes.txt", "*.*", "notes.txt"},
      {"a1.txt", "x?.dat", "x1.dat"},
      {"c.gif", "x?.dat", "x.dat"},
      {"report.doc", "??PORT.*", "rePORT.doc"},
      {"report.doc", "new*.*", "newort.doc"},
      {"report.doc", "*", "report"},
      {"archive.tar.gz", "*.zip", "archive.tar.zip"},
      {"noext", "*.txt", "noext.txt"},
      {"a.txt", "b", "b"},
      {"abc.txt", "?.?", "a.t"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(applyNamePattern(c.name, c.pattern), c.result) << c.name << " -> " << c.pattern;
}

}  // namespace
}  // namespace pix
