/*
 * Prints to real targets, namely files in a temporary folder, /dev/full and spooler commands given
 * after "|", and compares the bytes that arrive. A put breaks its text into lines of at most 80
 * characters, each ended by CR LF, and endJob closes the job. A spooler's output is read only
 * after endJob, since the spooler runs as a process of its own. Faults come out of put as
 * RuntimeError, which errorOf turns into a number to compare.
 */
#include "platform/dos/printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "platform/runtime_error.h"
#include "support/shell_run.h"

namespace pix {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF as written. A file that cannot be opened reads as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// 0 means that nothing was thrown. Only RuntimeError is caught; another exception goes on to the
// test framework and fails the test.
int errorOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

struct PrinterTest : ::testing::Test {
  // Must stay ahead of `out`, whose initializer calls tmp.path().
  test::TempDir tmp;
  std::string out = tmp.path() + "/lpt1.txt";
};

TEST_F(PrinterTest, BreaksLinesAfterEightyCharactersAndAppendsToTheFile) {
  tmp.write("lpt1.txt", "kept\r\n");
  const std::string a80(80, 'a'), b200 = std::string(80, 'b') + std::string(80, 'c') + std::string(40, 'd');
  {
    Printer p(PrinterSettings{out});
    p.put("");
    p.put(a80);
    p.put(a80 + "z");
    p.put(b200);
    // Exactly two full lines: the break at 160 must not leave an empty third one. The empty put
    // above, by contrast, does print a bare CR LF.
    p.put(std::string(160, 'e'));
    p.put("\f");
    p.endJob();
  }
  EXPECT_EQ(slurp(out), "kept\r\n"
                        "\r\n" +
                            a80 + "\r\n" + a80 + "\r\nz\r\n" + std::string(80, 'b') + "\r\n" + std::string(80, 'c') +
                            "\r\n" + std::string(40, 'd') + "\r\n" + std::string(80, 'e') + "\r\n" +
                            std::string(80, 'e') + "\r\n\f\r\n");
}

TEST_F(PrinterTest, EveryLineReachesTheFileAtOnce) {
  Printer p(PrinterSettings{out});
  p.put("one");
  EXPECT_EQ(slurp(out), "one\r\n");  // nothing waits in a buffer for the job's end
}

TEST_F(PrinterTest, NoPrinterInjectedFaultsAndAFullDevice) {
  EXPECT_EQ(errorOf([] { Printer(PrinterSettings{""}).put("x"); }), err::DeviceUnavailable);
  EXPECT_EQ(errorOf([] { Printer(PrinterSettings{"|"}).put("x"); }), err::DeviceUnavailable);
  EXPECT_EQ(errorOf([&] { Printer(PrinterSettings{"|" + tmp.path() + "/no-such-spooler"}).put("x"); }),
            err::DeviceUnavailable);
  // The missing folder of a given target is not created, unlike that of the default target in the
  // last test.
  EXPECT_EQ(errorOf([&] { Printer(PrinterSettings{tmp.path() + "/nodir/lpt1.txt"}).put("x"); }),
            err::DeviceUnavailable);
  // This device opens normally but fails every write with "no space left", so the error comes from
  // the write.
  EXPECT_EQ(errorOf([] { Printer(PrinterSettings{"/dev/full"}).put("x"); }), err::OutOfPaper);

  Printer p(PrinterSettings{out});
  p.put("before");
  // Lines refused during a fault are lost, not kept for later: "after" must follow "before"
  // directly in the file.
  p.setFault(Printer::Fault::Off);
  EXPECT_EQ(errorOf([&] { p.put("off"); }), err::DeviceFault);
  p.setFault(Printer::Fault::NoPaper);
  EXPECT_EQ(errorOf([&] { p.put("nopaper"); }), err::OutOfPaper);
  p.setFault(Printer::Fault::None);
  p.put("after");
  p.endJob();
  EXPECT_EQ(slurp(out), "before\r\nafter\r\n");
}

// A spooler that records its arguments and appends its input to a file.
std::string writeSpooler(const test::TempDir& tmp) {
  return tmp.write("spool.sh",
                   "#!/bin/sh\n"
                   "out=\"$1\"; shift\n"
                   "printf '%s\\n' \"$@\" >> \"$out.args\"\n"
                   "cat >> \"$out\"\n",
                   true);
}

TEST_F(PrinterTest, PipesEachJobIntoASpoolerStartedWithoutAShell) {
  const std::string spooler = writeSpooler(tmp);
  // The command is split at runs of blanks and tabs, with quotes and shell signs left as plain
  // characters. After `out` this gives four words: "$(touch", the path with its ")", "a;b" and
  // "'c".
  Printer p(PrinterSettings{"|" + spooler + " " + out + "  $(touch " + tmp.path() + "/owned) a;b\t'c"});
  p.put("job one");
  p.put(std::string(81, 'x'));
  p.endJob();
  EXPECT_EQ(slurp(out), "job one\r\n" + std::string(80, 'x') + "\r\nx\r\n");
  p.put("job two");
  p.endJob();
  p.endJob();  // nothing open: nothing happens
  EXPECT_EQ(slurp(out), "job one\r\n" + std::string(80, 'x') + "\r\nx\r\njob two\r\n");
  // One spooler per job, each with the words as they were written.
  const std::string words = "$(touch\n" + tmp.path() + "/owned)\na;b\n'c\n";
  // The script adds its arguments once per start, so two copies mean two spoolers, and the extra
  // endJob started none.
  EXPECT_EQ(slurp(out + ".args"), words + words);
  EXPECT_FALSE(fs::exists(tmp.path() + "/owned"));
}

TEST_F(PrinterTest, ASpoolerThatDiesIsADeviceFaultNotTheEndOfTheShell) {
  // `true` exits without reading its input. Writing to such a pipe raises SIGPIPE, which by
  // default would end the whole test process, so reaching the check at all is part of the test.
  Printer p(PrinterSettings{"|true"});
  // More than a pipe holds: the write waits for the reader and then finds it gone.
  EXPECT_EQ(errorOf([&] { p.put(std::string(4 << 20, 'x')); }), err::DeviceFault);
  // The next job starts a new spooler.
  const std::string spooler = writeSpooler(tmp);
  Printer q(PrinterSettings{"|" + spooler + " " + out});
  q.put("still here");
  q.endJob();
  EXPECT_EQ(slurp(out), "still here\r\n");
}

// Sets an environment variable for one scope, or removes it when `value` is null, and puts the
// former state back at the end. An empty `old` means the variable did not exist, which differs
// from an empty value.
struct EnvGuard {
  std::string name;
  std::optional<std::string> old;
  EnvGuard(std::string n, const char* value) : name(std::move(n)) {
    // Copied before the change below, as setenv may invalidate the pointer that getenv returned.
    if (const char* v = std::getenv(name.c_str())) old = v;
    if (value)
      ::setenv(name.c_str(), value, 1);
    else
      ::unsetenv(name.c_str());
  }
  ~EnvGuard() {
    if (old)
      ::setenv(name.c_str(), old->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
};

TEST_F(PrinterTest, DefaultTargetLiesInTheUsersDataFolderMadeOnFirstPrint) {
  // Stays in force for the whole test, because the fallback path at the end is built from HOME.
  EnvGuard home("HOME", tmp.path().c_str());
  {
    EnvGuard xdg("XDG_DATA_HOME", (tmp.path() + "/xdg").c_str());
    const std::string target = PrinterSettings::defaultTarget();
    EXPECT_EQ(target, tmp.path() + "/xdg/pixshell/lpt1.txt");
    // Nothing here has made the xdg/pixshell folders, so the file can be read back only if
    // printing created them.
    Printer p(PrinterSettings{target});
    p.put("hello");
    p.endJob();
    EXPECT_EQ(slurp(target), "hello\r\n");
  }
  EnvGuard relative("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
  EXPECT_EQ(PrinterSettings::defaultTarget(), tmp.path() + "/.local/share/pixshell/lpt1.txt");
}

}  // namespace
}  // namespace pix
