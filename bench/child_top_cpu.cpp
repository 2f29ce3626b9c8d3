// `top -d 0.1` in the DOS shell for ten seconds, the Shell in a terminal (a
// pty read as fast as it writes): the CPU time the Shell process itself
// spends, children not counted. Goal: under 10 % of one core.
//
// Counters: shell_cpu_percent, the Shell's user and system time over the ten
// seconds; bytes_out, what the terminal presenter wrote meanwhile.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/shell_on_pty.h"

namespace {

using Clock = std::chrono::steady_clock;

// User and system seconds of one process, its children not counted.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoull(f);
    if (i == 15) stime = std::stoull(f);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

class ShellOnPty : public bench::ShellOnPty {
 public:
  ShellOnPty() : bench::ShellOnPty({{"PIXSHELL_DRIVES", "C=/"}, {"PIXSHELL_PATH", std::nullopt}}) {}

  // Reads (and throws away) what the Shell writes for `seconds`.
  std::size_t drain(double seconds) {
    std::size_t bytes = 0;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    char buf[65536];
    while (Clock::now() < end) {
      pollfd p{fd(), POLLIN, 0};
      const int ms = int(std::chrono::duration<double, std::milli>(end - Clock::now()).count()) + 1;
      if (poll(&p, 1, ms) <= 0) continue;
      const ssize_t n = read(fd(), buf, sizeof buf);
      if (n <= 0) break;
      bytes += std::size_t(n);
    }
    return bytes;
  }
  void type(const std::string& keys) {
    for (char c : keys) {
      if (write(fd(), &c, 1) != 1) return;
      drain(0.05);
    }
  }
};

void TopForTenSeconds(benchmark::State& state) {
  for (auto _ : state) {
    ShellOnPty shell;
    if (!shell.ok()) {
      state.SkipWithError("pixshell did not start");
      return;
    }
    shell.drain(1.0);
    shell.type("d");
    shell.drain(0.5);
    shell.type("c:\\usr\\bin\\top -d 0.1\r");
    shell.drain(1.0);  // top is up and drawing
    const double before = cpuSeconds(shell.pid());
    const std::size_t bytes = shell.drain(10.0);
    const double used = cpuSeconds(shell.pid()) - before;
    shell.type("q");
    state.counters["shell_cpu_percent"] = used / 10.0 * 100.0;
    state.counters["bytes_out"] = double(bytes);
  }
}
BENCHMARK(TopForTenSeconds)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
