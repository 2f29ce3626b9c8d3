// What recording the session as an animation costs: a one-minute session of
// menus and a job (its own key script, used nowhere else), run with and
// without PIXSHELL_CAST, headless on the virtual clock and in the terminal
// presenter in real time. Counters: CPU of pixshell with the compressor it
// ran (user + system), headless also pixshell's alone, the animation's size
// and frame count.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/presenters/key_script.h"
#include "support/shell_on_pty.h"

namespace {

namespace fs = std::filesystem;

// About a minute: notes, a directory, a lossless job on the animation, the
// usage log's line and its statistics.
constexpr const char* kSession =
    "wait 2\nn\nwait 4\nx\nwait 2\ng\nwait 1.5\ny\nwait 1.5\nc\nwait 1.5\ntext samples\nwait 1\n\r\nwait 4\n\r\n"
    "wait 2\nm\nwait 1.5\n3\nwait 1.5\nc\nwait 1\ntext samples\nwait 1\n\r\nwait 1\ntext spinner.gif\nwait 1\n\r\n"
    "wait 1\nc\nwait 1\n\r\nwait 1\ntext spin3.gif\nwait 1\n\r\nwait 5\n\r\nwait 2\ns\nwait 2\n1\nwait 4\n\r\n"
    "wait 2\ns\nwait 1.5\n2\nwait 4\n\r\nwait 3\n";

// The key script with each "\r" line as <Enter>.
std::string sessionScript() {
  std::string s = kSession, out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') out += "<Enter>";
    else out += s[i];
  }
  return out;
}

struct Folder {
  Folder() {
    char tmpl[] = "/tmp/pixshell-cast-bench-XXXXXX";
    path = mkdtemp(tmpl);
    const fs::path demo = fs::path(PIXSHELL_BINARY).parent_path() / "demo";
    fs::create_directories(path + "/demo/samples");
    fs::copy_file(demo / "pixtrim.exe", path + "/demo/pixtrim.exe");
    for (const char* f : {"sunset.gif", "mandel.gif", "spinner.gif", "LICENCE.txt"})
      fs::copy_file(demo / "samples" / f, path + "/demo/samples/" + f);
    std::ofstream(path + "/session.keys") << sessionScript();
  }
  ~Folder() { fs::remove_all(path); }
  std::string path;
};

double cpuMs(const rusage& u) {
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

int castFrames(const std::string& gif) {
  std::string cmd = "gifsicle --info '" + gif + "' 2>/dev/null | grep -c 'image #'";
  FILE* p = popen(cmd.c_str(), "r");
  int n = -1;
  if (p) {
    if (std::fscanf(p, "%d", &n) != 1) n = -1;
    pclose(p);
  }
  return n;
}

void report(benchmark::State& state, double cpu, int runs, const std::string& gif) {
  state.counters["cpu_ms"] = cpu / runs;
  if (!gif.empty() && fs::exists(gif)) {
    state.counters["gif_KB"] = double(fs::file_size(gif)) / 1000.0;
    state.counters["frames"] = castFrames(gif);
  }
}

void headless(benchmark::State& state, bool cast) {
  double cpu = 0, shellCpu = 0;
  int runs = 0;
  std::string kept;
  for (auto _ : state) {
    Folder f;
    const std::string gif = cast ? f.path + "/session.gif" : "";
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      if (chdir((f.path + "/demo").c_str()) != 0) _exit(127);
      setenv("PIXSHELL_CONSOLE", "headless", 1);
      setenv("PIXSHELL_KEYS", (f.path + "/session.keys").c_str(), 1);
      setenv("PIXSHELL_DRIVES", ("C=" + f.path + "/demo,D=/").c_str(), 1);
      setenv("PIXSHELL_LPT1", "", 1);
      for (const char* v : {"PIXSHELL_TRACE", "PIXSHELL_SNAPDIR", "PIXSHELL_RECORD", "PIXSHELL_CAST"}) unsetenv(v);
      if (cast) setenv("PIXSHELL_CAST", gif.c_str(), 1);
      execl(PIXSHELL_BINARY, PIXSHELL_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    // The Shell's own time on the CPU, without the compressor it ran: read
    // while the ended process still stands, before it is reaped.
    siginfo_t info{};
    waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    sched >> ns;
    shellCpu += ns / 1e6;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 3) state.SkipWithError("the session did not end at its script's end");
    cpu += cpuMs(usage);
    ++runs;
    state.counters["shell_cpu_ms"] = shellCpu / runs;
    if (cast) {
      state.PauseTiming();
      report(state, cpu, runs, gif);
      state.ResumeTiming();
    }
  }
  if (!cast) report(state, cpu, runs, "");
}

void BM_SessionHeadless(benchmark::State& state) { headless(state, false); }
void BM_SessionHeadlessCast(benchmark::State& state) { headless(state, true); }
BENCHMARK(BM_SessionHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_SessionHeadlessCast)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The same keys typed on a pty at their times; the terminal's output is read
// as it comes. The session ends by SIGTERM once the last pause is over.
void terminal(benchmark::State& state, bool cast) {
  double cpu = 0;
  int runs = 0;
  for (auto _ : state) {
    Folder f;
    const std::string gif = f.path + "/session.gif";
    std::vector<bench::Setting> settings = {{"PIXSHELL_DRIVES", "C=" + f.path + "/demo,D=/"},
                                            {"PIXSHELL_RECORD", std::nullopt},
                                            {"PIXSHELL_CAST", cast ? std::optional<std::string>(gif) : std::nullopt}};
    const std::string cwd = fs::current_path();
    fs::current_path(f.path + "/demo");
    bench::ShellOnPty shell(settings);
    fs::current_path(cwd);
    if (!shell.ok()) return state.SkipWithError("no pty");
    std::atomic<bool> done{false};
    std::thread reader([&] {
      char buf[65536];
      while (!done) {
        pollfd p{shell.fd(), POLLIN, 0};
        if (poll(&p, 1, 100) > 0 && read(shell.fd(), buf, sizeof buf) <= 0) break;
      }
    });
    const auto start = std::chrono::steady_clock::now();
    double end = 0;
    for (const pix::ScriptItem& item : pix::parseKeyScript(sessionScript())) {
      std::this_thread::sleep_until(start + std::chrono::duration<double>(item.time));
      const char c = char(item.key.ch);
      if (write(shell.fd(), &c, 1) != 1) break;
      end = item.time;
    }
    std::this_thread::sleep_until(start + std::chrono::duration<double>(end + 3));
    kill(shell.pid(), SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(shell.pid(), &status, 0, &usage);
    done = true;
    reader.join();
    cpu += cpuMs(usage);
    ++runs;
    report(state, cpu, runs, cast ? gif : "");
  }
}

void BM_SessionTerminal(benchmark::State& state) { terminal(state, false); }
void BM_SessionTerminalCast(benchmark::State& state) { terminal(state, true); }
BENCHMARK(BM_SessionTerminal)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionTerminalCast)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
