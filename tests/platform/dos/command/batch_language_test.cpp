// The batch language on real batch files: labels and GOTO, each form of IF,
// FOR over words and wildcards, CALL and its return, SHIFT past %9, PAUSE,
// and how lines echo; also what TYPE and batch lines make of a file's bytes.
#include <gtest/gtest.h>

#include "platform/dos/command_fixture.h"

namespace pix::test {
namespace {

class Batch : public CommandTest {
 protected:
  // Runs a batch file of these lines (CR LF between) and returns the screen
  // rows it printed, up to the first empty one.
  std::vector<std::string> runBatch(const std::string& text, const std::string& line = "t") {
    writeFile(c() + "/t.bat", text);
    console->ClearScreen();
    processor->execute(line);
    std::vector<std::string> out;
    for (int r = 1; r <= 25 && !row(r).empty(); ++r) out.push_back(row(r));
    return out;
  }
  using Rows = std::vector<std::string>;
};

TEST_F(Batch, GotoJumpsForwardAndBackAndShiftWalksTheParameters) {
  const std::string loop =
      "@echo off\r\n:top\r\nif \"%1\"==\"\" goto end\r\necho %1\r\nshift\r\ngoto TOP\r\n:end\r\necho done %0\r\n";
  EXPECT_EQ(runBatch(loop, "t one two"), (Rows{"one", "two", "done two"}));  // %0 shifted too
  // Past %9: the tenth word becomes reachable.
  EXPECT_EQ(runBatch("@echo off\r\necho %9\r\nshift\r\necho %9 %0\r\n", "t 1 2 3 4 5 6 7 8 9 10"),
            (Rows{"9", "10 1"}));
}

TEST_F(Batch, LabelsAreFoundByTheirFirstEightLettersInAnyCase) {
  EXPECT_EQ(runBatch("@echo off\r\ngoto skipthisone\r\necho not shown\r\n:SKIPTHIS\r\necho shown\r\n"),
            (Rows{"shown"}));
  // A missing label ends the batch file; the processor goes on.
  EXPECT_EQ(runBatch("@echo off\r\ngoto nowhere\r\necho not shown\r\n"), (Rows{"Label not found"}));
  EXPECT_TRUE(processor->execute("echo after"));
  EXPECT_TRUE(shows("after"));
}

TEST_F(Batch, IfInEachForm) {
  writeFile(c() + "/here.txt", "x");
  writeFile(c() + "/.secret.txt", "x");
  writeFile(c() + "/three", "#!/bin/sh\nexit 3\n", true);
  const std::string text =
      "@echo off\r\n"
      "if exist here.txt echo 1\r\n"
      "if exist HERE.TXT echo 2\r\n"
      "if exist h*.t?t echo 3\r\n"
      "if not exist gone.txt echo 4\r\n"
      "if exist gone.txt echo no\r\n"
      "if exist .s*.txt echo no\r\n"
      "if exist sub\\nul echo 5\r\n"
      "if %1==abc echo 6\r\n"
      "if not \"%1\"==\"ABC\" echo 7\r\n"
      "three\r\n"
      "if errorlevel 3 echo 8\r\n"
      "if errorlevel 4 echo no\r\n"
      "if not errorlevel 4 echo 9\r\n"
      "if ==x echo no\r\n"
      "if errorlevel x echo no\r\n";
  EXPECT_EQ(runBatch(text, "t abc"),
            (Rows{"1", "2", "3", "4", "5", "6", "7", "8", "9", "Syntax error", "Syntax error"}));
}

TEST_F(Batch, ForRunsTheCommandForEachWordAndFile) {
  writeFile(c() + "/sub/one.gif", "");
  writeFile(c() + "/sub/two.gif", "");
  writeFile(c() + "/sub/.hid.gif", "");
  EXPECT_EQ(runBatch("@echo off\r\nfor %%f in (sub\\*.gif red,green) do echo [%%f]\r\n"),
            (Rows{"[sub\\one.gif]", "[sub\\two.gif]", "[red]", "[green]"}));
  EXPECT_EQ(runBatch("@echo off\r\nfor %%a in (x) do for %%b in (y) do echo no\r\nfor %%a in x do echo no\r\n"),
            (Rows{"FOR cannot be nested", "Syntax error"}));
  // Typed at the prompt with ECHO on, each command echoes with the prompt.
  console->ClearScreen();
  processor->execute("for %v in (a b) do echo %v");
  EXPECT_EQ(row(2), "C:\\>echo a");
  EXPECT_EQ(row(3), "a");
  EXPECT_EQ(row(5), "C:\\>echo b");
  EXPECT_EQ(row(6), "b");
}

TEST_F(Batch, CallReturnsAndAPlainNameHandsOver) {
  writeFile(c() + "/inner.bat", "@echo in inner %1\r\n");
  EXPECT_EQ(runBatch("@echo off\r\ncall inner x\r\necho back\r\ninner y\r\necho not resumed\r\n"),
            (Rows{"in inner x", "back", "in inner y"}));
  // A batch file that calls itself without end runs out, and nothing breaks.
  EXPECT_EQ(runBatch("@call t\r\n").back(), "Insufficient memory");
}

TEST_F(Batch, PauseWaitsForAKey) {
  presenter.type(0, "q");
  EXPECT_EQ(runBatch("@echo off\r\npause\r\necho next\r\n"), (Rows{"Press any key to continue . . .", "next"}));
  EXPECT_TRUE(presenter.keys.empty());
  // Ctrl-C shows where it was pressed, and the question follows on a line of its own.
  presenter.type(0, "\x03n");
  EXPECT_EQ(runBatch("@echo off\r\npause\r\necho next\r\n"),
            (Rows{"Press any key to continue . . .^C", "Terminate batch job (Y/N)? N", "next"}));
  console->ClearScreen();
  presenter.type(0, "\x03");
  run({"pause", "echo prompt"});
  EXPECT_EQ(row(1), "Press any key to continue . . .^C");
  EXPECT_EQ(row(2), "prompt");
}

TEST_F(Batch, EchoedLinesShowThePromptAfterABlankLine) {
  writeFile(c() + "/t.bat", "echo x\r\n@echo y\r\necho off\r\necho z\r\n");
  console->ClearScreen();
  processor->execute("t");
  const std::vector<std::string> expected{"", "C:\\>echo x", "x", "y", "", "C:\\>echo off", "z"};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(row(int(i) + 1), expected[i]) << i;
}

TEST_F(Batch, TypeAndBatchLinesReadCodePage437FilesAsBytes) {
  struct Case {
    const char* bytes;
    const char* shown;  // the screen's code page 437 cells
  };
  const Case cases[] = {
      {"\xC9\xCD\xBB caf\x82", "\xC9\xCD\xBB caf\x82"},                              // a PC's own file
      {"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 caf\xC3\xA9", "\xC9\xCD\xBB caf\x82"},  // the same in UTF-8
      {"\xE2\x82\xAC 5", "? 5"},                                                     // UTF-8 the PC cannot show
  };
  for (const Case& k : cases) {
    writeFile(c() + "/f.txt", std::string(k.bytes) + "\r\n");
    console->ClearScreen();
    processor->execute("type f.txt");
    EXPECT_EQ(row(1), k.shown) << k.bytes;
    EXPECT_EQ(runBatch(std::string("@echo ") + k.bytes + "\r\n"), (Rows{k.shown})) << k.bytes;
  }
  // A value set from a PC's batch file reaches a program in the host's UTF-8.
  writeFile(c() + "/show", "#!/bin/sh\nprintf '%s' \"$NAME\" > '" + root.path() + "/name.txt'\n", true);
  runBatch("@set name=caf\x82\r\n@show\r\n");
  EXPECT_EQ(processor->environment().at("NAME"), "caf\x82");
  EXPECT_EQ(readFile(root.path() + "/name.txt"), "caf\xC3\xA9");
}

}  // namespace
}  // namespace pix::test
