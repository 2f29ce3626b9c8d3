// A child program that prints 10 MB of plain text (lines of 79 characters)
// through the command processor onto the text screen and onto the graphics
// screen, against `cat` of the same file into a pty that nobody draws.
// Goal: the screen gets it within 1.5 times the time the teletype needed
// before programs ran under a terminal emulation.
//
// Counters: shell_ms is the whole run through the processor, direct_ms the
// bare pty read of the same output.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/console/console.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/dos.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBytes = 10u << 20;

// Keys never come; time and drawing cost nothing.
class QuietPresenter : public pix::Presenter {
 public:
  double now() override { return 0; }
  void present(pix::EgaModel&) override {}
  std::optional<pix::Key> nextKey(pix::EgaModel&, double, bool) override { return pix::Key{' ', 0x39}; }
  WakeResult waitFdOrKey(pix::EgaModel&, int fd, double) override {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, -1);
    return {Wake::Fd, {}};
  }
  void tone(double, int, double) override {}
  void beep(double) override {}
};

// C:\ holds big.txt and show.exe, which copies it to its terminal.
struct Machine {
  fs::path root;
  Machine() {
    char tmpl[] = "/tmp/pixshell-child-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    std::string line(79, ' ');
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = char('!' + i % 90);
    line += '\n';
    {
      std::ofstream out(root / "big.txt", std::ios::binary);
      for (std::size_t done = 0; done < kBytes; done += line.size()) out << line;
    }
    std::ofstream(root / "show.exe") << "#!/bin/sh\nexec cat " << (root / "big.txt").string() << "\n";
    fs::permissions(root / "show.exe", fs::perms::owner_all);
  }
  ~Machine() { fs::remove_all(root); }
};

const Machine& machine() {
  static const Machine m;
  return m;
}

double directMs() {
  const Clock::time_point start = Clock::now();
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return 0;
  if (pid == 0) {
    const std::string file = (machine().root / "big.txt").string();
    execl("/bin/cat", "cat", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  close(master);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void ChildPrintsTenMegabytes(benchmark::State& state) {
  const Machine& m = machine();
  pix::DriveMap map;
  map.folder[2] = m.root.string();
  pix::Dos dos(map, m.root.string(), pix::PrinterSettings{""});
  pix::EgaModel model;
  QuietPresenter presenter;
  pix::Console console(model, presenter);
  pix::CommandProcessor processor(console, dos, "");
  if (state.range(0) == 1) console.SetScreenMode(pix::ScreenMode::Graphics);
  double shell = 0, direct = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    processor.execute("show");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    shell += ms;
    direct += directMs();
    state.SetIterationTime(ms / 1000);
  }
  state.counters["shell_ms"] = shell / double(state.iterations());
  state.counters["direct_ms"] = direct / double(state.iterations());
  state.SetBytesProcessed(std::int64_t(state.iterations() * kBytes));
}
BENCHMARK(ChildPrintsTenMegabytes)
    ->ArgName("graphics")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
