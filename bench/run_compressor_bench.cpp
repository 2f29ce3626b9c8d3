// From the key that completes the job form to the compressor's first output
// on the screen, through the whole Shell (form, command line, timing note,
// command processor, program search, pseudo-terminal), against starting the
// same fixture directly with the same argument vector under a pty.
// Goal: the Shell and the command processor add less than 5 ms.
//
// Counters: shell_ms and direct_ms are medians, overhead_ms their difference,
// ratio shell / direct. The two are measured in turns, so both see the same
// load on the machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/shell.h"
#include "platform/console/console.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/dos.h"
#include "platform/presenters/headless.h"
#include "platform/presenters/key_script.h"
#include "platform/services.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// C:\TOOLS\pixtrim.exe, a program that prints one line and ends at once;
// C:\cat.gif to compress; D: for the archive.
struct Machine {
  fs::path root;
  Machine() {
    char tmpl[] = "/tmp/pixshell-run-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    fs::create_directories(root / "c/TOOLS");
    fs::create_directories(root / "d");
    std::ofstream(root / "c/cat.gif") << "GIF89a";
    std::ofstream(root / "c/TOOLS/pixtrim.exe") << "#!/bin/sh\necho COMPRESSED\n";
    fs::permissions(root / "c/TOOLS/pixtrim.exe", fs::perms::owner_all);
  }
  ~Machine() { fs::remove_all(root); }
  std::string c() const { return (root / "c").string(); }
  std::string d() const { return (root / "d").string(); }
  std::string tools() const { return (root / "c/TOOLS").string(); }
  std::string compressor() const { return (root / "c/TOOLS/pixtrim.exe").string(); }
};

// The headless console, noting in real time when it hands out a key and when
// the running child's output has first changed the screen.
class TimingPresenter : public pix::HeadlessPresenter {
 public:
  using HeadlessPresenter::HeadlessPresenter;
  std::optional<pix::Key> nextKey(pix::EgaModel& model, double deadline, bool asking) override {
    std::optional<pix::Key> k = HeadlessPresenter::nextKey(model, deadline, asking);
    if (k) lastKey = Clock::now();
    return k;
  }
  void beginChild() override {
    HeadlessPresenter::beginChild();
    childStarting = true;
  }
  WakeResult waitFdOrKey(pix::EgaModel& model, int fd, double deadline) override {
    // The first wait comes before any output; every later one after some
    // output has been drawn.
    if (childStarting) {
      childStarting = false;
      screenBefore = model.version();
    } else if (!firstOutput && model.version() != screenBefore) {
      firstOutput = Clock::now();
    }
    return HeadlessPresenter::waitFdOrKey(model, fd, deadline);
  }
  Clock::time_point lastKey;
  std::optional<Clock::time_point> firstOutput;

 private:
  bool childStarting = false;
  std::uint64_t screenBefore = 0;
};

// The main menu's b, the form filled in; its last Enter starts the job.
const char* const kFormKeys =
    "b\n"
    "c\n<Enter>\ntext cat.gif\n<Enter>\n"
    "d\n<Enter>\ntext out.gif\n<Enter>\n";

// One job through the Shell: milliseconds from the form's last key to the
// first output on the screen, or nullopt when no output came.
std::optional<double> throughTheShell(const Machine& m) {
  TimingPresenter presenter(pix::parseKeyScript(kFormKeys), "", pix::ScriptActions{});
  pix::EgaModel model;
  pix::Console console(model, presenter);
  pix::Dos dos(pix::DriveMap::parse("C=" + m.c() + ",D=" + m.d()), m.tools(), pix::PrinterSettings{""});
  pix::CommandProcessor processor(console, dos, "");
  pix::Services sys(console, dos, processor);
  try {
    pix::Shell shell(sys);
    shell.run();
  } catch (const pix::ScriptEnded&) {
    // "hit any key to continue" with the script used up: the job is over.
  }
  if (!presenter.firstOutput) return std::nullopt;
  return msBetween(presenter.lastKey, *presenter.firstOutput);
}

// The same program with the same argument vector, started straight under a
// pty: milliseconds to its first output byte.
std::optional<double> direct(const Machine& m) {
  const std::string path = m.compressor();
  const std::string cwd = m.tools();
  std::vector<std::string> args{"pixtrim", "-b", m.c() + "/cat.gif", m.d() + "/out.gif"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const Clock::time_point start = Clock::now();
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    if (chdir(cwd.c_str()) == 0) execve(path.c_str(), argv.data(), environ);
    _exit(127);
  }
  std::optional<double> first;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!first) first = msBetween(start, Clock::now());
  }
  close(master);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return first;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_FormEnterToFirstOutput(benchmark::State& state) {
  const Machine m;
  std::vector<double> shell, straight;
  for (auto _ : state) {
    const std::optional<double> s = throughTheShell(m);
    const std::optional<double> d = direct(m);
    if (!s || !d) {
      state.SkipWithError("the fixture's output never reached the screen");
      return;
    }
    shell.push_back(*s);
    straight.push_back(*d);
    state.SetIterationTime(*s / 1000);
  }
  const double shellMs = median(shell), directMs = median(straight);
  state.counters["shell_ms"] = shellMs;
  state.counters["direct_ms"] = directMs;
  state.counters["overhead_ms"] = shellMs - directMs;
  state.counters["ratio"] = directMs > 0 ? shellMs / directMs : 0;
}
BENCHMARK(BM_FormEnterToFirstOutput)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
