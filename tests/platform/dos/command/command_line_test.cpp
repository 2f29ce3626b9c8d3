// Splitting command lines and filling in batch parameters as DOS does.
#include <gtest/gtest.h>

#include "platform/dos/command/command_processor.h"

namespace pix {
namespace {

// Checks the pure text steps of the command processor, with tables of literal inputs and no DOS,
// screen or files. A typed line is first cut into a command word and a rest. The rest is then cut
// again, either into arguments for a program or into parameters for a batch file, and the
// parameters are filled into the batch's lines together with environment values.
TEST(CommandLineSplit, WordEndsWhereDosEndedIt) {
  struct Case {
    const char* line;
    const char* word;
    const char* rest;
  };
  // The rest keeps the character that ended the word unless it was a blank: "cd\x" gives "cd" and
  // "\x". A dot ends the word in "cd..", but not in "pixtrim.exe".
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
      // A quoted program name may hold blanks.
      {"\"my tool\" -x \"a b\"", "my tool", "-x \"a b\""},
      {"  \"c:\\long name\\run\"", "c:\\long name\\run", ""},
      {"\"unclosed name", "unclosed name", ""},
  };
  for (const Case& c : cases) {
    const CommandLine cl = splitCommand(c.line);
    EXPECT_EQ(cl.word, c.word) << c.line;
    EXPECT_EQ(cl.rest, c.rest) << c.line;
  }
}

TEST(CommandLineSplit, ArgumentsAreBlankSeparatedWordsWithNothingSpecial) {
  // A tab separates like a space, and the trailing blank adds no empty argument.
  EXPECT_EQ(splitArguments("-b  c:\\a.gif\tout.gif|x "),
            (std::vector<std::string>{"-b", "c:\\a.gif", "out.gif|x"}));
  EXPECT_EQ(splitArguments("a>b & c<d;e"), (std::vector<std::string>{"a>b", "&", "c<d;e"}));
  EXPECT_EQ(splitArguments("-s :\\ :\\"), (std::vector<std::string>{"-s", ":\\", ":\\"}));
  EXPECT_TRUE(splitArguments("   ").empty());
}

TEST(CommandLineSplit, QuotesMakeOneArgumentAndGoAway) {
  struct Case {
    const char* rest;
    std::vector<std::string> args;    // for a program
    std::vector<std::string> params;  // for a batch file: quotes kept
  };
  // A quote inside a word does not start a new one: x"y z"w is one argument, "xy zw". An empty
  // pair of quotes still counts as an argument, and an unclosed quote runs to the end of the line.
  const Case cases[] = {
      {"\"a b\" c", {"a b", "c"}, {"\"a b\"", "c"}},
      {"-o \"c:\\my pics\\cat.gif\"", {"-o", "c:\\my pics\\cat.gif"}, {"-o", "\"c:\\my pics\\cat.gif\""}},
      {"x\"y z\"w", {"xy zw"}, {"x\"y z\"w"}},
      {"\"\" end", {"", "end"}, {"\"\"", "end"}},
      {"\"open to the end", {"open to the end"}, {"\"open to the end"}},
      {"\"a|b\" \"&\"", {"a|b", "&"}, {"\"a|b\"", "\"&\""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitArguments(c.rest), c.args) << c.rest;
    EXPECT_EQ(batchParameters(c.rest), c.params) << c.rest;
  }
}

TEST(BatchLine, ParametersAndVariablesAreFilledIn) {
  // Element 0 fills %0. The environment's keys are upper case, yet %name% and %Path% must find
  // them.
  const std::vector<std::string> params{"GO", "\"a b\"", "two"};
  const std::map<std::string, std::string> env{{"NAME", "cat.gif"}, {"PATH", "C:\\BIN"}};
  struct Case {
    const char* line;
    const char* expanded;
  };
  // A digit after % is a parameter by itself, so "%1%2" is two parameters and not a variable
  // called "1". A % with no partner is dropped, and an unset name becomes nothing.
  const Case cases[] = {
      {"echo %0 %1 %2", "echo GO \"a b\" two"},
      {"echo [%3][%9]", "echo [][]"},
      {"pixtrim -b %name% %Path%", "pixtrim -b cat.gif C:\\BIN"},
      {"echo %UNSET%end", "echo end"},
      {"echo 100%% done", "echo 100% done"},
      {"echo 50% off", "echo 50 off"},
      {"echo trailing %", "echo trailing "},
      {"echo %1%2", "echo \"a b\"two"},
  };
  for (const Case& c : cases) EXPECT_EQ(expandBatchLine(c.line, params, env), c.expanded) << c.line;
}

}  // namespace
}  // namespace pix
