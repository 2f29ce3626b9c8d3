// Start-up to the first complete main menu, headless, script "q": wall time
// of the whole process and its peak resident memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// mkstemp replaces the X's in path itself, so the returned string names the file just created, and
// the caller has to unlink it. sizeof q - 1 leaves out the closing null: two bytes are written.
std::string writeScript() {
  char path[] = "/tmp/pixshell-bench-XXXXXX";
  const int fd = mkstemp(path);
  const char q[] = "q\n";
  if (write(fd, q, sizeof q - 1) < 0) std::abort();
  close(fd);
  return path;
}

void BM_StartupToMainMenu(benchmark::State& state) {
  const std::string script = writeScript();
  long peakKb = 0;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      setenv("PIXSHELL_CONSOLE", "headless", 1);
      setenv("PIXSHELL_KEYS", script.c_str(), 1);
      unsetenv("PIXSHELL_TRACE");
      unsetenv("PIXSHELL_SNAPDIR");
      execl(PIXSHELL_BINARY, PIXSHELL_BINARY, static_cast<char*>(nullptr));
      // Reached only if exec failed. _exit skips the exit handlers and buffers copied from the
      // benchmark, and 127 fails the parent's status check.
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, so earlier iterations do not leak into its peak.
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("pixshell did not end with status 0");
    peakKb = std::max(peakKb, usage.ru_maxrss);
  }
  // Linux gives ru_maxrss in kilobytes: 51200 becomes 50.
  state.counters["peak_MB"] = double(peakKb) / 1024.0;
  unlink(script.c_str());
}
BENCHMARK(BM_StartupToMainMenu)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
