// The internal commands through the command processor on a real folder.
#include <gtest/gtest.h>

#include "platform/dos/command_fixture.h"
#include "platform/runtime_error.h"

namespace pix::test {
namespace {

using CommandProcessorTest = CommandTest;

// Runs typed lines through the processor and reads the effect from the screen, the current
// directories, the environment or what a fixture program recorded. Directories, variables and the
// ECHO state carry over from one line to the next within a test, so the order of the lines
// matters. Screen rows are counted from the last clear, so a command that prints one line more or
// less shifts every expectation after it. RunCommand appears where its length limit or its
// interactive prompt is under test.
TEST_F(CommandProcessorTest, DirectoryChangesPersistInTheDos) {
  std::filesystem::create_directories(c() + "/Tools/GIF");
  struct Case {
    const char* line;
    const char* current;  // the current drive's directory afterwards
  };
  // Each row starts in the directory the row before it left. "cd d:\data" changes only what D
  // remembers, which shows once "d:" makes that drive current.
  const Case cases[] = {
      {"cd\\tools\\gif", "C:\\TOOLS\\GIF"},
      {"cd..", "C:\\TOOLS"},
      {"cd ..", "C:\\"},
      {"CHDIR sub", "C:\\SUB"},
      {"cd deeper", "C:\\SUB\\DEEPER"},
      {"cd\\", "C:\\"},
      {"cd d:\\data", "C:\\"},  // another drive's directory, the drive stays
      {"d:", "D:\\DATA"},
      {"C:", "C:\\"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(processor->execute(c.line)) << c.line;
    EXPECT_EQ(dos->CurrentDir(), c.current) << c.line;
  }
  EXPECT_EQ(dos->CurrentDir("D"), "D:\\DATA");
}

TEST_F(CommandProcessorTest, FailuresArePrintedNotRaised) {
  // Each line prints exactly one message, so row n belongs to the nth command. The failed drive
  // changes must also leave C current.
  run({"cd \\nothere", "a:", "cd q:\\x", "type missing.txt", "q:"});
  EXPECT_EQ(row(1), "Invalid directory");
  EXPECT_EQ(row(2), "Invalid drive specification");
  EXPECT_EQ(row(3), "Invalid drive specification");
  EXPECT_EQ(row(4), "File not found");
  EXPECT_EQ(row(5), "Invalid drive specification");
  EXPECT_EQ(dos->CurrentDir(), "C:\\");
}

TEST_F(CommandProcessorTest, CdShowsCurrentDirectories) {
  // "cd sub" prints nothing, so row 1 comes from the bare "cd". A drive alone after CD asks for
  // that drive's directory and changes nothing.
  run({"cd sub", "cd", "cd d:", "cd c:"});
  EXPECT_EQ(row(1), "C:\\SUB");
  EXPECT_EQ(row(2), "D:\\");
  EXPECT_EQ(row(3), "C:\\SUB");
}

TEST_F(CommandProcessorTest, EchoVerSetAndPath) {
  // ECHO OFF, ECHO ON and the assignments take no row, while VER takes three: its text between two
  // blank ones. PATH stores its value in upper case, but SET changes only the name and keeps
  // c:\pix as typed. SET lists the variables in name order.
  run({"echo Hello  there", "echo", "echo off", "echo", "echo on", "echo.", "ver", "path",
       "path c:\\tools;d:\\bin", "path", "set pixdir=c:\\pix", "set"});
  const std::vector<std::string> expected{"Hello  there",
                                          "ECHO is on",
                                          "ECHO is off",
                                          "",
                                          "",
                                          "pixshell built-in command processor, version 1.0",
                                          "",
                                          "No Path",
                                          "PATH=C:\\TOOLS;D:\\BIN",
                                          "COMSPEC=C:\\COMMAND.COM",
                                          "PATH=C:\\TOOLS;D:\\BIN",
                                          "PIXDIR=c:\\pix",
                                          "PROMPT=$p$g"};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(row(int(i) + 1), expected[i]) << "row " << i + 1;
  // An empty SET removes the variable, whereas "path ;" keeps PATH with an empty value.
  run({"set pixdir=", "path ;"});
  EXPECT_EQ(processor->environment().count("PIXDIR"), 0u);
  EXPECT_EQ(processor->environment().at("PATH"), "");
}

TEST_F(CommandProcessorTest, PromptSetsWhatThePromptShows) {
  run({"cd sub", "prompt $n$g"});
  EXPECT_EQ(processor->prompt(), "C>");
  // $p gives the directory, $$ a dollar sign and $q an equals sign; the text between them is kept.
  // A bare PROMPT goes back to the drive and directory form.
  run({"prompt Now in $p $$ $q"});
  EXPECT_EQ(processor->prompt(), "Now in C:\\SUB $ =");
  run({"prompt"});
  EXPECT_EQ(processor->prompt(), "C:\\SUB>");
}

TEST_F(CommandProcessorTest, TypeStopsAtCtrlZAndShowsHostLineEnds) {
  // One line ends in LF alone and the next in CR LF, and both must start a new row. The literal is
  // split after \x1A because the "a" of "after" would otherwise be read as another hex digit.
  writeFile(c() + "/sub/Notes.TXT",
            "first line\nsecond caf\xc3\xa9\r\n\x1A"
            "after the end\n");
  run({"type sub\\notes.txt", "echo done"});
  EXPECT_EQ(row(1), "first line");
  EXPECT_EQ(row(2), "second caf\x82");
  EXPECT_EQ(row(3), "done");
  EXPECT_FALSE(shows("after the end"));
}

TEST_F(CommandProcessorTest, TypeOfSeveralFilesShowsEachUnderItsName) {
  writeFile(c() + "/sub/one.txt", "first\r\n");
  writeFile(c() + "/sub/two.txt", "second\r\n");
  writeFile(c() + "/sub/\u4e2d.txt", "third\r\n");
  writeFile(c() + "/x y.dat", "fourth\r\n");
  run({"type sub\\t*.txt \"x y.dat\" none.txt", "type sub\\?.txt", "cls", "type x y.dat"});
  EXPECT_EQ(row(1), "fourth");  // one name with a blank, without quotes
  console->ClearScreen();
  // The pattern and the quoted name each show their file under a heading of blank, name, blank,
  // and the missing name gets its message in turn. "?" matches the one-character Chinese name
  // although it is three bytes in UTF-8; the screen has no such character, so it shows as "?". A
  // pattern gets the heading even when it matches a single file.
  run({"type sub\\t*.txt \"x y.dat\" none.txt", "type sub\\?.txt"});
  const std::vector<std::string> expected{
      "", "sub\\two.txt", "", "second", "", "x y.dat", "", "fourth", "File not found - none.txt",
      "", "sub\\?.txt",   "", "third"};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(row(int(i) + 1), expected[i]) << i;
}

TEST_F(CommandProcessorTest, ClsClearsTheScreen) {
  run({"echo something", "cls"});
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(console->row(), 1);
}

TEST_F(CommandProcessorTest, ExitEndsTheProcessor) {
  // A false result tells the caller to stop; case and leading blanks make no difference. An empty
  // line or a remark that mentions exit must not end it.
  EXPECT_FALSE(processor->execute("exit"));
  EXPECT_FALSE(processor->execute("  EXIT"));
  EXPECT_TRUE(processor->execute(""));
  EXPECT_TRUE(processor->execute("rem exit"));
}

TEST_F(CommandProcessorTest, UnknownCommandsAndDosPrograms) {
  // The length 4 is passed because the string would otherwise end before the zero byte.
  writeFile(c() + "/OLD.EXE", std::string("MZ\x90\x00", 4) + "rest of a DOS program");
  writeFile(c() + "/notes.txt", "just text");
  run({"frobnicate", "old", "notes.txt", "sub"});
  EXPECT_EQ(row(1), "Bad command or file name");
  EXPECT_EQ(row(2), "This program cannot be run here: it is a DOS executable");
  EXPECT_EQ(row(3), "Bad command or file name");
  EXPECT_EQ(row(4), "Bad command or file name");
}

TEST_F(CommandProcessorTest, MemReportsThisMachine) {
  const std::string meminfo = readFile("/proc/meminfo");
  const std::size_t at = meminfo.find("MemTotal:");
  ASSERT_NE(at, std::string::npos);
  const std::uint64_t totalKb = std::stoull(meminfo.substr(at + 9));
  std::string total;
  // Puts commas in from the left: the first group takes the digits left over from threes, later
  // groups take three. 16384256 has eight digits, so it goes "16", "384", "256" and becomes
  // 16,384,256.
  for (std::string digits = std::to_string(totalKb); !digits.empty();) {
    const std::size_t take = digits.size() % 3 ? digits.size() % 3 : 3;
    total += (total.empty() ? "" : ",") + digits.substr(0, take);
    digits.erase(0, take);
  }
  for (const char* line : {"mem", "c:\\dos\\mem", "\\DOS\\MEM"}) {
    console->ClearScreen();
    processor->execute(line);
    EXPECT_TRUE(shows("Physical memory")) << line;
    EXPECT_TRUE(shows(total + "K")) << line << "\n" << screen();
  }
}

TEST_F(CommandProcessorTest, ARealMemProgramWinsOverTheBuiltInReport) {
  // The fixture program is installed as MEM.EXE, and the command names it in lower case without an
  // extension. It must still be found ahead of the built-in report.
  installPixtrim(c() + "/DOS", "MEM.EXE");
  processor->execute("c:\\dos\\mem /c");
  EXPECT_TRUE(pixtrimRan());
  EXPECT_EQ(recordedArgs(), (std::vector<std::string>{"/c"}));
  EXPECT_FALSE(shows("Physical memory"));
}

TEST_F(CommandProcessorTest, RunCommandRefusesOverlongLinesBeforeRunningAnything) {
  installPixtrim(c());
  const std::string head = "pixtrim -b ";
  // The head is 11 characters, so 113 letters bring the line to 124, the longest accepted; one
  // more is refused.
  const std::string ok = head + std::string(124 - head.size(), 'a');
  const std::string tooLong = ok + "a";
  try {
    processor->RunCommand(tooLong);
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 5);
  }
  // This must be checked before the accepted line runs, since that run leaves the same trace.
  EXPECT_FALSE(pixtrimRan());
  processor->RunCommand(ok);
  EXPECT_TRUE(pixtrimRan());
}

TEST_F(CommandProcessorTest, InteractiveUntilExit) {
  // The second Enter is an empty line. All keys are queued before the prompt starts, because
  // RunCommand does not return until EXIT.
  presenter.type(0, "cd sub\r\r");
  presenter.type(0, "echo hi\r");
  presenter.type(0, "exit\r");
  // The session starts on row 2, so the expected rows below count from there.
  console->MoveCursor(2, 1);
  processor->RunCommand("");
  // A command's output is set off from the next prompt by a blank line; an
  // empty line just brings the prompt again.
  EXPECT_EQ(row(2), "C:\\>cd sub");
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(row(4), "C:\\SUB>");
  EXPECT_EQ(row(5), "C:\\SUB>echo hi");
  EXPECT_EQ(row(6), "hi");
  EXPECT_EQ(row(7), "");
  EXPECT_EQ(row(8), "C:\\SUB>exit");
  EXPECT_EQ(dos->CurrentDir(), "C:\\SUB");
  EXPECT_TRUE(presenter.keys.empty());
}

TEST_F(CommandProcessorTest, BatchFiles) {
  installPixtrim(c());
  // The literal is split after \x1A because the "e" of "echo" is a hex digit too. The remark and
  // the label print nothing, which leaves row 1 to the ECHO line, and the directory change
  // outlasts the batch.
  writeFile(c() + "/go.bat",
            "@echo off\r\nrem nothing to see\r\n:label\r\necho from the batch\r\n"
            "pixtrim -b c:\\cat.gif out.gif\r\ncd sub\r\n\x1A"
            "echo after the end\r\n");
  run({"go"});
  EXPECT_EQ(row(1), "from the batch");
  EXPECT_EQ(row(2), "pixtrim fixture ran");
  EXPECT_FALSE(shows("after the end"));
  EXPECT_FALSE(shows("nothing to see"));
  EXPECT_EQ(dos->CurrentDir(), "C:\\SUB");
  EXPECT_TRUE(processor->echo());  // ECHO OFF ends with the batch
}

TEST_F(CommandProcessorTest, ABatchNamingAnotherHandsOverToIt) {
  writeFile(c() + "/first.bat", "@echo off\r\necho one\r\nsecond\r\necho not resumed\r\n");
  // If the first batch were resumed, its last line would take row 3 ahead of "back".
  writeFile(c() + "/second.bat", "@echo two\n");
  run({"first", "echo back"});
  EXPECT_EQ(row(1), "one");
  EXPECT_EQ(row(2), "two");
  EXPECT_EQ(row(3), "back");
}

TEST_F(CommandProcessorTest, BatchLinesEchoWithThePromptUnlessEchoIsOff) {
  // The line with @ is neither echoed nor set off by a blank line, so y follows x directly.
  writeFile(c() + "/shown.bat", "echo x\r\n@echo y\r\n");
  run({"shown"});
  // Each echoed line is set off from what came before by a blank line.
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), "C:\\>echo x");
  EXPECT_EQ(row(3), "x");
  EXPECT_EQ(row(4), "y");
}

}  // namespace
}  // namespace pix::test
