// Host programs run from the command processor: paths handed over, no shell, no leaks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <signal.h>

#include <chrono>
#include <set>
#include <sstream>

#include "platform/dos/child/child_process.h"
#include "platform/dos/command_fixture.h"
#include "platform/runtime_error.h"
#include "platform/trace.h"

namespace pix::test {
namespace {

// A host PATH under which a shell, were one used, would find `x` and run it.
class HostPathWithDecoy {
 public:
  // Puts an executable `x` ahead of everything else on PATH. It does nothing but create the marker
  // file, so the marker's existence proves that some shell took a piece of the command line as a
  // command.
  explicit HostPathWithDecoy(const std::string& dir, const std::string& marker) {
    writeFile(dir + "/x", "#!/bin/sh\ntouch '" + marker + "'\n", true);
    // The old value is copied into old_ before setenv runs, because setenv may invalidate the
    // string getenv returned.
    const char* old = ::getenv("PATH");
    old_ = old ? old : "";
    ::setenv("PATH", (dir + ":" + old_).c_str(), 1);
  }
  // PATH belongs to the whole test process, so it must be put back before the next test runs.
  ~HostPathWithDecoy() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

using ChildProgramTest = CommandTest;

// DOS paths match host names without regard to case: c:\pics\cat.gif becomes Pics/Cat.GIF as it
// stands on disk. out.gif does not exist yet, so only its folder takes the host's spelling (Arc)
// and the last name stays as typed.
TEST_F(ChildProgramTest, CompressorGetsHostPathsForDosPaths) {
  installPixtrim(c());
  std::filesystem::create_directories(c() + "/Pics");
  writeFile(c() + "/Pics/Cat.GIF", "GIF89a");
  std::filesystem::create_directories(d() + "/Arc");
  processor->RunCommand("pixtrim -b c:\\pics\\cat.gif D:\\arc\\out.gif");
  EXPECT_EQ(recordedArgs(), (std::vector<std::string>{"-b", c() + "/Pics/Cat.GIF", d() + "/Arc/out.gif"}));
  // The installed program records its working directory as well as its arguments. Nothing has
  // changed directory here, so it must be the host folder behind C:\.
  EXPECT_EQ(lines(readFile(root.path() + "/cwd.txt")), std::vector<std::string>{c()});
  EXPECT_EQ(row(1), "pixtrim fixture ran");
  EXPECT_EQ(row(2), "");
}

TEST_F(ChildProgramTest, ArgumentsThatAreNoPathsGoAsTyped) {
  installPixtrim(c());
  // The program lies in the root while the commands below run from SUB, so all but the last of
  // them, which names it as ..\pixtrim.exe, find it only through this PATH.
  processor->execute("path c:\\");
  processor->execute("cd sub");
  writeFile(c() + "/top.gif", "GIF89a");
  struct Case {
    std::string line;
    std::vector<std::string> args;
  };
  // c:cat.gif has a drive but no leading backslash, so it is taken from the current directory of
  // C: and becomes sub/cat.gif, while \top.gif starts at the root. A drive that is not mapped
  // (q:), a bare c: and names without drive or backslash stay as typed, and so do \033[2J and \n,
  // which only look like paths from the root.
  const std::vector<Case> cases{
      {"pixtrim -s :\\ :\\", {"-s", ":\\", ":\\"}},
      {"pixtrim -m3 c:cat.gif \\top.gif", {"-m3", c() + "/sub/cat.gif", c() + "/top.gif"}},
      {"pixtrim -o q:\\unmapped.gif plain.gif c:", {"-o", "q:\\unmapped.gif", "plain.gif", "c:"}},
      {"pixtrim \\sub\\new.gif \\033[2J \\n", {c() + "/sub/new.gif", "\\033[2J", "\\n"}},
      {"..\\pixtrim.exe -9 deeper", {"-9", "deeper"}},
  };
  for (const Case& cs : cases) {
    // Without this a program that failed to start could pass on the arguments recorded by the case
    // before.
    std::filesystem::remove(root.path() + "/argv.txt");
    processor->execute(cs.line);
    EXPECT_EQ(recordedArgs(), cs.args) << cs.line;
  }
}

// The line is split at blanks and nowhere else, so out.gif|x stays one argument and & stands alone
// as another. RunCommand itself gives no meaning to a pipe or a redirection either.
TEST_F(ChildProgramTest, ShellCharactersAreOrdinary) {
  installPixtrim(c());
  const std::string marker = root.path() + "/decoy-ran";
  HostPathWithDecoy decoy(root.path() + "/bin", marker);
  processor->RunCommand("pixtrim -b c:\\a.gif out.gif|x a>b & x;x `x` $(x)");
  EXPECT_EQ(recordedArgs(),
            (std::vector<std::string>{"-b", c() + "/a.gif", "out.gif|x", "a>b", "&", "x;x", "`x`", "$(x)"}));
  // The pipe, the semicolon, the backquotes and $(x) would each have run the decoy under a shell.
  // The redirection a>b would have left a file b in the working directory, which the next check
  // rules out.
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_FALSE(std::filesystem::exists(c() + "/b"));
}

TEST_F(ChildProgramTest, FoundAlongThePathAndTraced) {
  const std::string traceFile = root.path() + "/trace.txt";
  Trace::instance().open(traceFile);
  installPixtrim(d() + "/Tools");
  // A folder that does not exist and a drive that is not mapped come first, so the search has to
  // pass over both and go on to D:\TOOLS.
  processor->execute("path c:\\nothere;q:\\bin;d:\\tools");
  processor->RunCommand("PIXTRIM -b c:\\x.gif d:o.gif");
  // The trace is one object for the whole process: it is closed here so that the file is complete
  // when read and later tests do not write to it.
  Trace::instance().close();
  EXPECT_EQ(recordedArgs(), (std::vector<std::string>{"-b", c() + "/x.gif", d() + "/o.gif"}));
  const std::vector<std::string> trace = lines(readFile(traceFile));
  ASSERT_EQ(trace.size(), 2u);
  // Each trace line is compared from its first space on, leaving out the leading field. Run holds
  // the command as typed; Exec holds the program found and the arguments after translation.
  EXPECT_EQ(trace[0].substr(trace[0].find(' ')), " Run PIXTRIM -b c:\\x.gif d:o.gif");
  EXPECT_EQ(trace[1].substr(trace[1].find(' ')),
            " Exec " + d() + "/Tools/pixtrim.exe -b " + c() + "/x.gif " + d() + "/o.gif");
}

TEST_F(ChildProgramTest, OutputIsDrawnAsATeletypeAndKeysReachTheChild) {
  // The doubled backslashes leave the octal escapes to the script's printf. It sends \303\251, the
  // UTF-8 form of e acute, which the screen must show as code page 437's 0x82.
  writeFile(
      c() + "/ask.exe",
      "#!/bin/sh\nprintf '\\033[1;31mName?\\033[0m '\nread name\nprintf 'Hello, %s caf\\303\\251\\n' \"$name\"\n"
      "printf 'tab\\there\\n'\nexit 3\n",
      true);
  // The keys spell B, o, x, Backspace, b, Enter. The terminal is in line mode and handles the
  // erasing itself, so the script's read gets "Bob".
  presenter.childKeys = {Key{'B', 0x30},          Key{'o', 0x18}, Key{'x', 0x2D},
                         Key{8, scan::Backspace}, Key{'b', 0x30}, keyEnter};
  // Starting below the top shows that the child's output continues from the console's cursor.
  console->MoveCursor(3, 1);
  processor->RunCommand("ask");
  EXPECT_EQ(row(3), "Name? Bob");  // the terminal's own echo of the typed line
  EXPECT_EQ(row(4), "Hello, Bob caf\x82");
  // "tab" fills three columns and the next tab stop is after eight, which leaves five blanks
  // before "here".
  EXPECT_EQ(row(5), "tab     here");
  // Three finished lines on rows 3 to 5 leave the cursor on row 6. The script's exit code of 3
  // adds no message of its own.
  EXPECT_EQ(console->row(), 6);
  EXPECT_TRUE(presenter.childKeys.empty());
}

TEST_F(ChildProgramTest, CtrlCInterruptsTheChild) {
  // "ready" comes once the program that waits is running (a shell script
  // would take the key for itself in between).
  writeFile(c() + "/wait.exe", "#!/bin/sh\n(sleep 0.5; echo ready) &\nexec sleep 60\n", true);
  presenter.childKeys = {Key{3, 0x2E}};
  const auto start = std::chrono::steady_clock::now();
  processor->RunCommand("wait");
  // Left alone, the program would sleep for 60 seconds; returning in under 30 shows the key ended
  // it, with room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(row(1), "ready");
}

TEST_F(ChildProgramTest, TheChildGetsTheEmulatorsTerminalOfTheWindowsSizeAndNoInheritedDescriptors) {
  // What this test process itself was given may reach the child; nothing the
  // run opens (the terminal's master side, the start-up pipe) may.
  std::set<std::string> ours;
  // Descriptors are compared by what they link to, since the same pipe may have another number in
  // the child. A pipe's link text carries its inode, so two different pipes never look alike while
  // both are open.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    // With an error_code, a link that cannot be read yields an empty string and does not throw.
    std::error_code ec;
    ours.insert(std::filesystem::read_symlink(fd.path(), ec).string());
  }
  // Only the output is redirected: stty asks about its standard input, which must still be the
  // terminal. $$ is the script's own shell, so the listing shows that process's descriptors and
  // not those of ls.
  writeFile(
      c() + "/probe",
      "#!/bin/sh\n{ echo \"$TERM\"; stty size; ls -l /proc/$$/fd; } > '" + root.path() + "/probe.txt' 2>&1\n",
      true);
  processor->RunCommand("probe");
  const std::string out = readFile(root.path() + "/probe.txt");
  const std::vector<std::string> l = lines(out);
  ASSERT_GE(l.size(), 2u) << out;
  EXPECT_EQ(l[0], "xterm-256color");
  EXPECT_EQ(l[1], "25 80");
  for (const std::string& line : l) {
    const std::size_t arrow = line.find(" -> ");
    // Lines with no arrow, such as the size and the listing's total, describe no descriptor.
    if (arrow == std::string::npos) continue;
    const std::string target = line.substr(arrow + 4);
    if (target.rfind("pipe:", 0) == 0 || target.find("ptmx") != std::string::npos) {
      EXPECT_TRUE(ours.count(target)) << "leaked: " << line;
    }
  }
  // The window counts both its end rows: 21 - 4 + 1 = 18. The second run must report that height
  // in place of the full screen's 25.
  console->SetTextWindow(4, 21);
  processor->RunCommand("probe");
  EXPECT_EQ(lines(readFile(root.path() + "/probe.txt")).at(1), "18 80");
}

// The child leads a session of its own with the pty as its controlling
// terminal and its group in the foreground (so that the terminal's Ctrl-C
// reaches it), and none of the Shell's ignored or blocked signals.
TEST_F(ChildProgramTest, TheChildLeadsASessionOnItsTerminalWithDefaultSignals) {
  struct sigaction ignore {
  }, oldUsr1{};
  // Ignored signals and the blocked mask both survive exec, so the child would inherit them unless
  // they were reset for it. One signal is set up for each way: SIGUSR1 is ignored, SIGUSR2 is
  // blocked.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGUSR1, &ignore, &oldUsr1);
  sigset_t usr2, oldMask;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  ::sigprocmask(SIG_BLOCK, &usr2, &oldMask);
  // Splitting the stat line at blanks works because the program name in its second field,
  // (sigprobe), has no blank in it. cut gives one line and grep two, with SigBlk before SigIgn as
  // the kernel lists them.
  writeFile(c() + "/sigprobe",
            "#!/bin/sh\n{ cut -d' ' -f1,5-8 /proc/$$/stat; grep -E '^(SigIgn|SigBlk):' /proc/$$/status; } > '" +
                root.path() + "/probe.txt' 2>&1\n",
            true);
  processor->RunCommand("sigprobe");
  ::sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  ::sigaction(SIGUSR1, &oldUsr1, nullptr);
  const std::vector<std::string> l = lines(readFile(root.path() + "/probe.txt"));
  ASSERT_EQ(l.size(), 3u);
  // pid, group, session, terminal, the terminal's foreground group
  std::istringstream stat(l[0]);
  long pid = 0, group = 0, session = 0, terminal = 0, foreground = 0;
  stat >> pid >> group >> session >> terminal >> foreground;
  EXPECT_EQ(group, pid) << l[0];
  EXPECT_EQ(session, pid) << l[0];
  EXPECT_NE(terminal, 0) << l[0];
  EXPECT_EQ(foreground, pid) << l[0];
  // The mask has to be zero throughout: an inherited SIGUSR2, number 12 on common Linux machines,
  // would show as 800.
  EXPECT_EQ(l[1], "SigBlk:\t0000000000000000");
  // Signals 32 and 33 are the C library's own (SIGRTMIN is 34): it keeps
  // them ignored across the spawn and sets them up itself where it needs them.
  ASSERT_EQ(l[2].rfind("SigIgn:\t", 0), 0u) << l[2];
  // Signal n is bit n - 1 of the mask, so 32 and 33 are bits 31 and 32, which 3 << 31 covers. The
  // 8 characters skipped are "SigIgn:" and the tab.
  const unsigned long long ignored = std::stoull(l[2].substr(8), nullptr, 16) & ~(3ull << 31);
  EXPECT_EQ(ignored, 0u) << l[2];
}

TEST_F(ChildProgramTest, SetVariablesReachTheChildOverTheHostsOwn) {
  // A host PATH folder outside every drive stays; the DOS PATH's folders come first.
  ::setenv("PIXSHELL_TEST_HOST_VAR", "kept", 1);
  ::setenv("PIXSHELL_TEST_OVERRIDE", "host", 1);
  // The script is called env.exe, so its own call of plain env does not find itself in C:\BIN. It
  // needs the host's folders later in PATH, or env.txt would stay empty.
  writeFile(c() + "/bin/env.exe", "#!/bin/sh\nenv > '" + root.path() + "/env.txt'\n", true);
  run({"set greeting=Hello World", "SET pixshell_test_override=dos", "set cafe=caf\x82", "path c:\\bin;q:\\gone",
       "env"});
  ::unsetenv("PIXSHELL_TEST_HOST_VAR");
  ::unsetenv("PIXSHELL_TEST_OVERRIDE");
  const std::vector<std::string> env = lines(readFile(root.path() + "/env.txt"));
  // The name is matched together with its "=", so a longer name with the same beginning does not
  // answer. "(unset)" keeps a missing variable apart from an empty one.
  auto value = [&env](const std::string& name) -> std::string {
    for (const std::string& e : env)
      if (e.rfind(name + "=", 0) == 0) return e.substr(name.size() + 1);
    return "(unset)";
  };
  EXPECT_EQ(value("GREETING"), "Hello World");
  EXPECT_EQ(value("greeting"), "(unset)");  // DOS upper-cases the names
  EXPECT_EQ(value("PIXSHELL_TEST_OVERRIDE"), "dos");
  EXPECT_EQ(value("CAFE"), "caf\xc3\xa9");  // typed in code page 437, given in UTF-8
  EXPECT_EQ(value("PIXSHELL_TEST_HOST_VAR"), "kept");
  // The test never sets PROMPT, so the value comes from the command processor's own variables.
  EXPECT_EQ(value("PROMPT"), "$p$g");
  EXPECT_EQ(value("TERM"), "xterm-256color");
  const std::string path = value("PATH");
  const std::string host = ::getenv("PATH") ? ::getenv("PATH") : "";
  // The DOS PATH leads, translated to host folders: c:\bin is the first entry. The next check
  // looks for the host's first folder after a colon, that is, somewhere behind it.
  EXPECT_EQ(path.substr(0, path.find(':')), c() + "/bin") << path;
  EXPECT_NE(path.find(":" + host.substr(0, host.find(':'))), std::string::npos) << path;
}

TEST_F(ChildProgramTest, QuotedArgumentsAndBatchParametersReachTheChildWhole) {
  installPixtrim(c());
  std::filesystem::create_directories(c() + "/My Pics");
  writeFile(c() + "/My Pics/Cat.gif", "GIF89a");
  // Quotes hold blanks together and are then removed; the quoted path is still translated to its
  // spelling on disk, and "" arrives as an empty argument and is not dropped.
  processor->execute("pixtrim -b \"c:\\my pics\\cat.gif\" \"two words\" \"\"");
  EXPECT_EQ(recordedArgs(), (std::vector<std::string>{"-b", c() + "/My Pics/Cat.gif", "two words", ""}));

  // %0 is the name as typed, giving -job. %1 must stay one argument despite its blank, %2 comes
  // back through a variable set one line earlier, and %3 is quoted by the batch file itself. The
  // fourth word, "one", is used nowhere.
  writeFile(c() + "/job.bat", "@echo off\r\nset target=%2\r\npixtrim -%0 %1 %target% \"%3\"\r\n");
  processor->execute("job \"c:\\my pics\\cat.gif\" out.gif last one");
  EXPECT_EQ(recordedArgs(), (std::vector<std::string>{"-job", c() + "/My Pics/Cat.gif", "out.gif", "last"}));
}

// A host program has no .EXE: typed with one (as the Shell and batch files
// of the DOS world name it) it still runs, from the folder or along PATH;
// a real PIXTRIM.EXE beside it wins, and nothing but an executable answers.
TEST_F(ChildProgramTest, ExeOrComNameRunsTheHostProgramWithoutExtension) {
  installPixtrim(d() + "/Usr/Bin", "pixtrim");
  writeFile(c() + "/notes", "not a program");
  writeFile(c() + "/tool.exe.exe", "#!/bin/sh\necho doubled\n", true);
  processor->execute("path d:\\usr\\bin");
  struct Case {
    std::string line;
    bool runs;
  };
  // Only .EXE and .COM are dropped to find the bare name, with or without a folder in front; .BAT
  // is not. notes.exe leads to a file that is not executable, and .exe leaves no name at all.
  const std::vector<Case> cases{
      {"PIXTRIM.EXE -b one.gif", true},
      {"pixtrim.com -b one.gif", true},
      {"d:\\usr\\bin\\Pixtrim.Exe -b one.gif", true},
      {"pixtrim.bat -b one.gif", false},
      {"notes.exe", false},
      {".exe", false},
  };
  for (const Case& cs : cases) {
    std::filesystem::remove(root.path() + "/argv.txt");
    processor->execute(cs.line);
    EXPECT_EQ(pixtrimRan(), cs.runs) << cs.line;
    if (cs.runs) {
      EXPECT_EQ(recordedArgs(), (std::vector<std::string>{"-b", "one.gif"})) << cs.line;
    }
  }
  installPixtrim(c(), "PIXTRIM.EXE");
  // The program on PATH is replaced by one that creates a file called wrong, so the absence of
  // that file shows the search stopped at C:\PIXTRIM.EXE.
  writeFile(d() + "/Usr/Bin/pixtrim", "#!/bin/sh\ntouch '" + root.path() + "/wrong'\n", true);
  processor->execute("pixtrim.exe -o x.gif");
  EXPECT_EQ(recordedArgs(), (std::vector<std::string>{"-o", "x.gif"}));
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/wrong"));
}

TEST_F(ChildProgramTest, ProgramsThatCannotStart) {
  // Two ways to fail: this one has the execute permission but names an interpreter that does not
  // exist, and the next is a good script without the permission. The user sees the same message
  // for both.
  writeFile(c() + "/broken.exe", "#!/nonexistent/interpreter\n", true);
  writeFile(c() + "/noexec.exe", "#!/bin/sh\necho never\n", false);
  const std::string traceFile = root.path() + "/trace.txt";
  Trace::instance().open(traceFile);
  run({"broken", "noexec"});
  Trace::instance().close();
  EXPECT_EQ(row(1), "Bad command or file name");
  EXPECT_EQ(row(2), "Bad command or file name");
  EXPECT_EQ(readFile(traceFile).find("Exec"), std::string::npos);  // nothing was started
  // Called directly, without the command processor's search in front, runChild reports a failed
  // start by returning false.
  EXPECT_FALSE(runChild(*console, c() + "/broken.exe", {"broken"}, c(), {}));
}

// The command processor learns how a program ended: a batch file asks
// whether to stop after one that Ctrl-Break ended, not after one that ended
// by itself.
TEST_F(ChildProgramTest, AProgramEndedByCtrlBreakIsReportedInterrupted) {
  // An ignored signal stays ignored across exec, so the sleep is as deaf to Ctrl-C as the script
  // was.
  writeFile(c() + "/hung", "#!/bin/sh\ntrap '' INT\necho waiting\nexec sleep 60\n", true);
  writeFile(c() + "/quick", "#!/bin/sh\necho done\n", true);
  presenter.childKeys = {keyCtrlBreak};
  ChildEnd broken;
  EXPECT_TRUE(runChild(*console, c() + "/hung", {"hung"}, c(), {}, &broken));
  EXPECT_TRUE(broken.interrupted);
  // The exit code follows the shell convention of 128 plus the signal number, 128 + 15 = 143.
  // SIGTERM was enough here, since the program ignores INT alone.
  EXPECT_EQ(broken.exitCode, 128 + SIGTERM);
  EXPECT_EQ(row(1), "waiting");
  EXPECT_EQ(row(2), "^C");
  ChildEnd ended;
  EXPECT_TRUE(runChild(*console, c() + "/quick", {"quick"}, c(), {}, &ended));
  EXPECT_FALSE(ended.interrupted);
  // The next program starts on a fresh row below the ^C of the one that was ended.
  EXPECT_EQ(row(3), "done");
}

// A program that closes its terminal and goes on is waited for with the
// keyboard live: Ctrl-Break still ends it.
TEST_F(ChildProgramTest, CtrlBreakEndsAProgramThatClosedItsTerminal) {
  // exec replaces the script and points all three standard descriptors at /dev/null, so nothing
  // holds the terminal open while the process lives on. The end of the terminal's output therefore
  // cannot be taken for the end of the program.
  writeFile(c() + "/detached", "#!/bin/sh\ntrap '' INT\necho detached\nexec sleep 30 </dev/null >/dev/null 2>&1\n",
            true);
  presenter.childKeys = {keyCtrlBreak};
  ChildEnd end;
  EXPECT_TRUE(runChild(*console, c() + "/detached", {"detached"}, c(), {}, &end));
  EXPECT_TRUE(end.interrupted);
  EXPECT_EQ(row(1), "detached");
  EXPECT_EQ(row(2), "^C");
}

// The kind is read from the first bytes and not from the name or its extension. A folder, an empty
// file and a missing one count as Other and raise no error.
TEST_F(ChildProgramTest, ExecutableKinds) {
  // The literal is split because E is a hexadecimal digit and would be read as part of \x7f. The
  // length of 6 counts that byte, the three letters and the two bytes after them.
  writeFile(c() + "/elf", std::string("\x7f"
                                      "ELF\x02\x01",
                                      6));
  writeFile(c() + "/script", "#!/bin/sh\n");
  writeFile(c() + "/dos.exe", "MZ");
  writeFile(c() + "/text", "hello");
  writeFile(c() + "/empty", "");
  EXPECT_EQ(executableKind(c() + "/elf"), ExecutableKind::Host);
  EXPECT_EQ(executableKind(c() + "/script"), ExecutableKind::Host);
  EXPECT_EQ(executableKind(c() + "/dos.exe"), ExecutableKind::Dos);
  EXPECT_EQ(executableKind(c() + "/text"), ExecutableKind::Other);
  EXPECT_EQ(executableKind(c() + "/empty"), ExecutableKind::Other);
  EXPECT_EQ(executableKind(c() + "/sub"), ExecutableKind::Other);
  EXPECT_EQ(executableKind(c() + "/missing"), ExecutableKind::Other);
}

TEST_F(ChildProgramTest, SearchOrderComExeBatThenBareName) {
  // Each file prints its own name, so deleting the winner after each run brings out the next in
  // line.
  for (const char* name : {"tool", "tool.bat", "tool.exe"})
    writeFile(c() + "/" + name, std::string("#!/bin/sh\necho ") + name + "\n", true);
  run({"tool"});
  EXPECT_EQ(row(1), "tool.exe");
  std::filesystem::remove(c() + "/tool.exe");
  run({"TOOL"});
  EXPECT_EQ(row(2), "tool.bat");
  std::filesystem::remove(c() + "/tool.bat");
  run({"tool"});
  EXPECT_EQ(row(3), "tool");
}

class ComspecTest : public CommandTest {
 protected:
  // Replaces the fixture's processor with one on the same console and DOS state that differs only
  // in its COMSPEC.
  void useComspec(const std::string& comspec) {
    processor = std::make_unique<CommandProcessor>(*console, *dos, comspec);
  }
};

TEST_F(ComspecTest, AnotherProcessorGetsSlashCAndTheLine) {
  // The argument-recording program is installed under another name to stand as the command
  // processor.
  installPixtrim(c() + "/bin", "myshell");
  useComspec("C:\\BIN\\MYSHELL");
  processor->RunCommand("dir /w");
  // The command line travels as one argument after /C; splitting it is left to the other
  // processor.
  EXPECT_EQ(recordedArgs(), (std::vector<std::string>{"/C", "dir /w"}));
  std::filesystem::remove(root.path() + "/argv.txt");
  processor->RunCommand("");
  // Checked on its own because an empty argument list alone would not show that the program ran;
  // the old record was removed above for the same reason.
  EXPECT_TRUE(pixtrimRan());
  EXPECT_EQ(recordedArgs(), std::vector<std::string>{});  // no arguments at all
}

TEST_F(ComspecTest, MissingProcessorIsError5AndCommandComIsTheBuiltInOne) {
  // One path is on a mapped drive but does not exist, the other is on a drive that is not mapped;
  // both must end in the same error.
  for (const char* missing : {"C:\\NOWHERE\\SHELL.EXE", "Q:\\SHELL.EXE"}) {
    useComspec(missing);
    try {
      processor->RunCommand("ver");
      FAIL() << missing;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), 5) << missing;
    }
  }
  // The test creates no such file: the name COMMAND.COM, in either case and in whatever folder,
  // selects the built-in processor.
  useComspec("D:\\DOS\\command.com");
  processor->RunCommand("echo built in");
  EXPECT_EQ(row(1), "built in");
}

}  // namespace
}  // namespace pix::test
