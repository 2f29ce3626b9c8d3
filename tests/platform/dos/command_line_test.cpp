/*
 * Checks the two steps that cut a typed command line. splitCommand drops leading blanks and parts
 * the command word from the rest, and splitArguments cuts such a rest into words at blanks and
 * tabs. Both are plain functions on strings, so no drives or console are set up.
 */
#include <gtest/gtest.h>

#include "platform/dos/command_processor.h"

namespace pix {
namespace {

TEST(CommandLineSplit, WordEndsWhereDosEndedIt) {
  struct Case {
    const char* line;
    const char* word;
    const char* rest;
  };
  // A built-in name ends at a slash, backslash, dot or equals sign, so cd.. gives cd and .., yet
  // directory.exe stays whole although it begins with dir.
  const Case cases[] = {
      {"dir/w/p/oe", "dir", "/w/p/oe"},
      {"cd\\x", "cd", "\\x"},
      {"cd\\", "cd", "\\"},
      {"c:", "c:", ""},
      {"C:", "C:", ""},
      {"cd..", "cd", ".."},
      {"  dir  ", "dir", ""},
      {"CHDIR\\tools\\gif", "CHDIR", "\\tools\\gif"},
      {"echo.", "echo", "."},
      {"path=c:\\dos", "path", "=c:\\dos"},
      {"\tver", "ver", ""},
      {"", "", ""},
      {"   ", "", ""},
      // A program's path and name keep their dots and backslashes.
      {"c:\\dos\\mem", "c:\\dos\\mem", ""},
      {"pixtrim.exe -b a b", "pixtrim.exe", "-b a b"},
      {"tools\\pixtrim -s :\\ :\\", "tools\\pixtrim", "-s :\\ :\\"},
      {"directory.exe", "directory.exe", ""},
      {"pixtrim -b c:\\a.gif out.gif|x", "pixtrim", "-b c:\\a.gif out.gif|x"},
  };
  for (const Case& c : cases) {
    const CommandLine cl = splitCommand(c.line);
    EXPECT_EQ(cl.word, c.word) << c.line;
    EXPECT_EQ(cl.rest, c.rest) << c.line;
  }
}

TEST(CommandLineSplit, ArgumentsAreBlankSeparatedWordsWithNothingSpecial) {
  EXPECT_EQ(splitArguments("-b  c:\\a.gif\tout.gif|x "),
            (std::vector<std::string>{"-b", "c:\\a.gif", "out.gif|x"}));
  EXPECT_EQ(splitArguments("a>b & c<d;e"), (std::vector<std::string>{"a>b", "&", "c<d;e"}));
  EXPECT_EQ(splitArguments("-s :\\ :\\"), (std::vector<std::string>{"-s", ":\\", ":\\"}));
  // Blanks alone give no words, not one empty word.
  EXPECT_TRUE(splitArguments("   ").empty());
}

}  // namespace
}  // namespace pix
