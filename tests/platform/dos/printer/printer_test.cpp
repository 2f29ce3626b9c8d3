// LPT1 on real files, pipes, FIFOs and devices: every fault as its DOS error.
#include "platform/dos/printer/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/runtime_error.h"
#include "support/shell_run.h"

namespace pix {
namespace {

namespace fs = std::filesystem;

int errorOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// A print job's lines as the printer counts them printed.
struct Counted {
  std::vector<std::string> lines;
  void watch(Printer& p) {
    p.onPrinted([this](const std::string& t) { lines.push_back(t); });
  }
};

struct PrinterTest : ::testing::Test {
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
    p.put(std::string(160, 'e'));
    p.put("\f");
    p.endJob();
  }
  EXPECT_EQ(test::readFile(out),
            "kept\r\n"
            "\r\n" +
                a80 + "\r\n" + a80 + "\r\nz\r\n" + std::string(80, 'b') + "\r\n" + std::string(80, 'c') + "\r\n" +
                std::string(40, 'd') + "\r\n" + std::string(80, 'e') + "\r\n" + std::string(80, 'e') +
                "\r\n\f\r\n");
}

TEST_F(PrinterTest, EveryLineReachesTheFileAtOnce) {
  Printer p(PrinterSettings{out});
  p.put("one");
  EXPECT_EQ(test::readFile(out), "one\r\n");  // nothing waits in a buffer for the job's end
}

TEST_F(PrinterTest, NoPrinterInjectedFaultsAndAFullDevice) {
  // No printer at all, or none that can be reached, is a printer that is off.
  EXPECT_EQ(errorOf([] { Printer(PrinterSettings{""}).put("x"); }), err::DeviceFault);
  EXPECT_EQ(errorOf([] { Printer(PrinterSettings{"|"}).put("x"); }), err::DeviceFault);
  EXPECT_EQ(errorOf([&] { Printer(PrinterSettings{"|" + tmp.path() + "/no-such-spooler"}).put("x"); }),
            err::DeviceFault);
  EXPECT_EQ(errorOf([&] { Printer(PrinterSettings{tmp.path() + "/nodir/lpt1.txt"}).put("x"); }), err::DeviceFault);
  EXPECT_EQ(errorOf([] { Printer(PrinterSettings{"/dev/full"}).put("x"); }), err::OutOfPaper);

  Printer p(PrinterSettings{out});
  p.put("before");
  p.setFault(Printer::Fault::Off);
  EXPECT_EQ(errorOf([&] { p.put("off"); }), err::DeviceFault);
  p.setFault(Printer::Fault::NoPaper);
  EXPECT_EQ(errorOf([&] { p.put("nopaper"); }), err::OutOfPaper);
  p.setFault(Printer::Fault::None);
  p.put("after");
  p.endJob();
  EXPECT_EQ(test::readFile(out), "before\r\nafter\r\n");
}

// Line i of a test print: "line i" filled up with dots to `width` characters.
std::string numberedLine(int i, std::size_t width) {
  std::string l = "line " + std::to_string(i);
  l.resize(width, '.');
  return l;
}

TEST_F(PrinterTest, ALineAfterAQuietSpellTakesEveryEarlierLineToTheFile) {
  Printer p(PrinterSettings{out});
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    p.put(numberedLine(i, 60));
    expected += numberedLine(i, 60) + "\r\n";
  }
  std::this_thread::sleep_for(3 * Printer::kGatherWindow);
  p.put("after a pause");
  EXPECT_EQ(test::readFile(out), expected + "after a pause\r\n");
}

TEST_F(PrinterTest, AFaultShowsWithEveryEarlierLineAlreadyPrinted) {
  for (const Printer::Fault fault : {Printer::Fault::Off, Printer::Fault::NoPaper}) {
    std::filesystem::remove(out);
    Printer p(PrinterSettings{out});
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
      p.put(numberedLine(i, 60));
      expected += numberedLine(i, 60) + "\r\n";
    }
    p.setFault(fault);
    EXPECT_NE(errorOf([&] { p.put("not printed"); }), 0);
    EXPECT_EQ(test::readFile(out), expected);  // while the job is still open
  }
}

// Runs `body` in a child process that sees a tmpfs of `size` (mount option)
// at `dir`, mounted for it alone. The child's status, or nullopt when this
// host lets no such mount be made (no root, no user namespaces).
std::optional<int> onASmallDisk(const std::string& dir, const char* size, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) ::_exit(77);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 77) return std::nullopt;
  return WEXITSTATUS(status);
}

TEST_F(PrinterTest, OnAFullDiskOnlyTheLinesThatFitWholeCountAsPrinted) {
  const std::string disk = tmp.mkdir("disk");
  const std::string report = tmp.path() + "/report";
  // Well over the disk's room, in lines that come as fast as they can.
  const std::optional<int> status = onASmallDisk(disk, "1m", [&] {
    Printer p(PrinterSettings{disk + "/lpt1.txt"});
    Counted counted;
    counted.watch(p);
    int failed = -1, error = 0;
    for (int i = 0; i < 20000 && failed < 0; ++i) {
      error = errorOf([&] { p.put(numberedLine(i, 78)); });
      if (error) failed = i;
    }
    // The lines counted must be the file's first ones, in order.
    for (std::size_t i = 0; i < counted.lines.size(); ++i)
      if (counted.lines[i] != numberedLine(int(i), 78)) return 1;
    std::ofstream(report) << error << ' ' << counted.lines.size() << '\n' << test::readFile(disk + "/lpt1.txt");
    return 0;
  });
  if (!status) GTEST_SKIP() << "no small file system can be mounted here";
  ASSERT_EQ(*status, 0);
  std::istringstream in(test::readFile(report));
  int error = 0, counted = 0;
  in >> error >> counted;
  in.get();
  const std::string printed(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(error, err::OutOfPaper);
  ASSERT_GT(counted, 0);
  std::string before;
  for (int i = 0; i < counted; ++i) before += numberedLine(i, 78) + "\r\n";
  // Every counted line complete in the file, of the next one at most a part.
  ASSERT_GE(printed.size(), before.size());
  EXPECT_EQ(printed.substr(0, before.size()), before);
  const std::string next = numberedLine(counted, 78) + "\r\n";
  EXPECT_LT(printed.size() - before.size(), next.size());
  EXPECT_EQ(printed.substr(before.size()), next.substr(0, printed.size() - before.size()));
}

TEST_F(PrinterTest, AShortPrintTakesNoMoreDiskThanItsBytes) {
  Printer p(PrinterSettings{out});
  Counted counted;
  counted.watch(p);
  for (int i = 0; i < 20; ++i) p.put(numberedLine(i, 5));  // 140 bytes, then 8 more
  p.put("finis.");
  EXPECT_EQ(p.endJob(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 148);
  // One block of the file system at most: no room is set aside past the end.
  EXPECT_LE(st.st_blocks * 512, std::max<off_t>(st.st_blksize, 4096));
  EXPECT_EQ(counted.lines.size(), 21u);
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
  Printer p(PrinterSettings{"|" + spooler + " " + out + "  $(touch " + tmp.path() + "/owned) a;b\t'c"});
  p.put("job one");
  p.put(std::string(81, 'x'));
  p.endJob();
  EXPECT_EQ(test::readFile(out), "job one\r\n" + std::string(80, 'x') + "\r\nx\r\n");
  p.put("job two");
  p.endJob();
  p.endJob();  // nothing open: nothing happens
  EXPECT_EQ(test::readFile(out), "job one\r\n" + std::string(80, 'x') + "\r\nx\r\njob two\r\n");
  // One spooler per job, each with the words as they were written.
  const std::string words = "$(touch\n" + tmp.path() + "/owned)\na;b\n'c\n";
  EXPECT_EQ(test::readFile(out + ".args"), words + words);
  EXPECT_FALSE(fs::exists(tmp.path() + "/owned"));
}

TEST_F(PrinterTest, ASpoolerThatDiesIsADeviceFaultNotTheEndOfTheShell) {
  Printer p(PrinterSettings{"|true"});
  // More than a pipe holds: the write waits for the reader and then finds it gone.
  EXPECT_EQ(errorOf([&] { p.put(std::string(4 << 20, 'x')); }), err::DeviceFault);
  // The next job starts a new spooler.
  const std::string spooler = writeSpooler(tmp);
  Printer q(PrinterSettings{"|" + spooler + " " + out});
  q.put("still here");
  q.endJob();
  EXPECT_EQ(test::readFile(out), "still here\r\n");
}

bool pipeSignalHeldOrWaiting() {
  sigset_t mask, pending;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  ::sigpending(&pending);
  return sigismember(&mask, SIGPIPE) || sigismember(&pending, SIGPIPE);
}

TEST_F(PrinterTest, AReaderThatGoesAwayIsAFaultAndLeavesTheSignalsAsTheyWere) {
  {
    SCOPED_TRACE("a spooler that ends at once");
    Printer p(PrinterSettings{"|true"});
    EXPECT_EQ(errorOf([&] { p.put(std::string(4 << 20, 'x')); }), err::DeviceFault);
    EXPECT_FALSE(pipeSignalHeldOrWaiting());
  }
  {
    SCOPED_TRACE("a named pipe whose reader closes");
    const std::string fifo = tmp.path() + "/lpt1.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Printer p(PrinterSettings{fifo});
    p.put("read");
    ::close(reader);
    EXPECT_EQ(errorOf([&] { p.put("nobody reads"); }), err::DeviceFault);
    EXPECT_FALSE(pipeSignalHeldOrWaiting());
  }
  const std::string spooler = writeSpooler(tmp);
  Printer q(PrinterSettings{"|" + spooler + " " + out});
  q.put("a whole job");
  q.endJob();
  EXPECT_FALSE(pipeSignalHeldOrWaiting());
  EXPECT_EQ(test::readFile(out), "a whole job\r\n");
}

// --- printers that do not take data --------------------------------------------

constexpr double kShortTimeout = 0.3;

// A spooler script: `body` runs with $1 = the output file.
std::string spoolerScript(const test::TempDir& tmp, const std::string& name, const std::string& body) {
  return tmp.write(name, "#!/bin/sh\n" + body + "\n", true);
}

TEST_F(PrinterTest, APrinterThatTakesNoDataIsNotReadyAfterTheTimeout) {
  const std::string fifo = tmp.path() + "/nobody.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string stops = spoolerScript(tmp, "stops.sh", "exec sleep 30");
  const std::string lingers = spoolerScript(tmp, "lingers.sh", "cat > \"$1\"; exec sleep 30");
  struct Case {
    const char* what;
    std::string target;
    std::size_t bytes;    // one line of this many characters
    int putError;         // what the put meets
    int endError;         // what the end of the job meets
    std::size_t printed;  // lines counted as printed
  };
  const Case cases[] = {
      {"a named pipe nobody opens", fifo, 10, err::DeviceFault, 0, 0},
      {"a spooler that stops reading", "|" + stops, 1 << 20, err::DeviceFault, 0, 0},
      {"a spooler that takes the job but never ends", "|" + lingers + " " + out, 10, 0, err::DeviceFault, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Printer p(PrinterSettings{c.target, kShortTimeout});
    Counted counted;
    counted.watch(p);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([&] { p.put(std::string(c.bytes, 'x')); }), c.putError);
    EXPECT_EQ(p.endJob(), c.endError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // stopped, not waited for
    EXPECT_EQ(counted.lines.size(), c.printed);
  }
}

TEST_F(PrinterTest, ASpoolerThatFailsIsReportedAndOnlyWhatItReadCounts) {
  const std::string good = spoolerScript(tmp, "good.sh", "cat >> \"$1\"");
  const std::string failing = spoolerScript(tmp, "failing.sh", "cat >> \"$1\"; exit 3");
  // Reads the first line alone (the shell's read takes one byte at a time),
  // then ends well after the second has gone into the pipe.
  const std::string early =
      spoolerScript(tmp, "early.sh", "IFS= read -r line; printf '%s\\n' \"$line\" >> \"$1\"; sleep 0.3");
  struct Case {
    const char* what;
    std::string spooler;
    int endError;
    std::vector<std::string> printed;
  };
  const Case cases[] = {
      {"a good print", good, 0, {"one", "two"}},
      {"a spooler that exits with a failure", failing, err::DeviceIO, {"one", "two"}},
      {"a spooler that reads one line and ends", early, 0, {"one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Printer p(PrinterSettings{"|" + c.spooler + " " + out, 5});
    Counted counted;
    counted.watch(p);
    p.put("one");
    p.put("two");
    EXPECT_EQ(p.endJob(), c.endError);
    EXPECT_EQ(counted.lines, c.printed);
  }
}

TEST_F(PrinterTest, ANamedPipeCountsALineOnceItsReaderHasReadIt) {
  const std::string fifo = tmp.path() + "/lpt1.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    got.assign(std::istreambuf_iterator<char>(in), {});
  });
  Printer p(PrinterSettings{fifo, 5});
  Counted counted;
  counted.watch(p);
  p.put("first");
  p.put("second");
  EXPECT_EQ(p.endJob(), 0);
  reader.join();
  EXPECT_EQ(got, "first\r\nsecond\r\n");
  EXPECT_EQ(counted.lines, (std::vector<std::string>{"first", "second"}));
}

// Esc while the printer is waited for: the job stops, nothing more of it is
// printed, and no error is raised.
struct EscAtOnce : DeviceWait {
  int waits = 0;
  Outcome wait(int, short, double) override {
    ++waits;
    return Outcome::Cancelled;
  }
};

TEST_F(PrinterTest, EscWhileWaitingStopsTheJobWithoutAnError) {
  const std::string fifo = tmp.path() + "/nobody.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string stops = spoolerScript(tmp, "stops.sh", "exec sleep 30");
  for (const std::string& target : {fifo, "|" + stops}) {
    SCOPED_TRACE(target);
    EscAtOnce esc;
    Printer p(PrinterSettings{target, 30});
    p.setWait(&esc);
    Counted counted;
    counted.watch(p);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([&] { p.put(std::string(1 << 20, 'x')); }), 0);
    EXPECT_EQ(errorOf([&] { p.put("dropped"); }), 0);
    EXPECT_EQ(p.endJob(), 0);
    EXPECT_EQ(esc.waits, 1);
    EXPECT_TRUE(counted.lines.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

struct EnvGuard {
  std::string name;
  std::optional<std::string> old;
  EnvGuard(std::string n, const char* value) : name(std::move(n)) {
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
  EnvGuard home("HOME", tmp.path().c_str());
  {
    EnvGuard xdg("XDG_DATA_HOME", (tmp.path() + "/xdg").c_str());
    const std::string target = PrinterSettings::defaultTarget();
    EXPECT_EQ(target, tmp.path() + "/xdg/pixshell/lpt1.txt");
    Printer p(PrinterSettings{target});
    p.put("hello");
    p.endJob();
    EXPECT_EQ(test::readFile(target), "hello\r\n");
  }
  EnvGuard relative("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
  EXPECT_EQ(PrinterSettings::defaultTarget(), tmp.path() + "/.local/share/pixshell/lpt1.txt");
}

}  // namespace
}  // namespace pix
