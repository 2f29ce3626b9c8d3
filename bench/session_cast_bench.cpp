// What recording the session as an animation costs: a one-minute session of
// menus and a job (its own key script, used nowhere else), run without and
// then with PIXSHELL_CAST in every iteration, headless on the virtual clock
// and in the terminal presenter and the window (on a private Xvfb, keys
// through xdotool) in real time. One row per presenter:
//   shell_*      pixshell's own CPU (user + system), without the compressor
//   total_*      pixshell with the compressor it ran
//   *_without_ms, *_with_ms, *_ratio   CPU without the cast, with it, with/without
//   faults_*                           pixshell's own minor page faults
//   gif_KB, frames                     the one-minute animation
// Run with --benchmark_repetitions=N for medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "../tests/platform/presenters/window_xvfb.h"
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
    if (s[i] == '\r')
      out += "<Enter>";
    else
      out += s[i];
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

// CPU of one run that has ended but is not reaped yet.
struct Cpu {
  double shellMs = 0;  // the Shell's own
  double totalMs = 0;  // with the programs it ran and waited for
  double faults = 0;   // the Shell's own minor page faults
  int status = 0;
};

// Field 10 of /proc/PID/stat, after the command's closing parenthesis.
double minorFaults(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::size_t close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(all.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 10 && rest >> field; ++i) {
  }
  return std::atof(field.c_str());
}

Cpu reap(pid_t pid) {
  Cpu c;
  // The Shell's own time is read while the ended process still stands.
  siginfo_t info{};
  waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  sched >> ns;
  c.shellMs = ns / 1e6;
  c.faults = minorFaults(pid);
  rusage usage{};
  wait4(pid, &c.status, 0, &usage);
  c.totalMs = cpuMs(usage);
  return c;
}

// Sums of the runs without and with the cast, shown as the row's counters.
struct Pair {
  Cpu without, with;
  int runs = 0;
  double gifBytes = 0;
  int frames = -1;

  void add(const Cpu& a, const Cpu& b, const std::string& gif) {
    without.shellMs += a.shellMs;
    without.totalMs += a.totalMs;
    without.faults += a.faults;
    with.shellMs += b.shellMs;
    with.totalMs += b.totalMs;
    with.faults += b.faults;
    ++runs;
    if (fs::exists(gif)) {
      gifBytes = double(fs::file_size(gif));
      frames = castFrames(gif);
    }
  }
  void report(benchmark::State& state) const {
    if (!runs) return;
    state.counters["shell_without_ms"] = without.shellMs / runs;
    state.counters["shell_with_ms"] = with.shellMs / runs;
    state.counters["shell_ratio"] = with.shellMs / without.shellMs;
    state.counters["total_without_ms"] = without.totalMs / runs;
    state.counters["total_with_ms"] = with.totalMs / runs;
    state.counters["total_ratio"] = with.totalMs / without.totalMs;
    state.counters["faults_without"] = without.faults / runs;
    state.counters["faults_with"] = with.faults / runs;
    state.counters["gif_KB"] = gifBytes / 1000.0;
    state.counters["frames"] = frames;
  }
};

Cpu headlessRun(const Folder& f, const std::string& gif) {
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
    if (!gif.empty()) setenv("PIXSHELL_CAST", gif.c_str(), 1);
    execl(PIXSHELL_BINARY, PIXSHELL_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  return reap(pid);
}

bool endedAtScriptEnd(const Cpu& c) { return WIFEXITED(c.status) && WEXITSTATUS(c.status) == 3; }

// Each iteration runs the session without the cast and with it, each in a
// folder of its own (the job changes the files it works on), so both
// figures come from the same moment. Which of the two goes first changes
// from one iteration to the next, and from one repetition to the next
// (`turn` lasts across them): whatever favours the first or the second of
// two runs (caches, the clock's speed, another program's load) falls on
// both rows alike. `ok` says whether a run counts.
template <class Run, class Ok>
void measureWithAndWithout(benchmark::State& state, unsigned& turn, Run run, Ok ok, const char* failure) {
  Pair pair;
  for (auto _ : state) {
    Folder plain, cast;
    const std::string gif = cast.path + "/session.gif";
    Cpu without, with;
    if (turn++ % 2 == 0) {
      without = run(plain, "");
      with = run(cast, gif);
    } else {
      with = run(cast, gif);
      without = run(plain, "");
    }
    if (!ok(without) || !ok(with)) return state.SkipWithError(failure);
    pair.add(without, with, gif);
  }
  pair.report(state);
}

void BM_CastHeadless(benchmark::State& state) {
  static unsigned turn = 0;
  measureWithAndWithout(state, turn, headlessRun, endedAtScriptEnd, "the session did not end at its script's end");
}
BENCHMARK(BM_CastHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The same keys typed on a pty at their times; the terminal's output is read
// as it comes. The session ends by SIGTERM once the last pause is over.
Cpu terminalRun(const Folder& f, const std::string& gif) {
  std::vector<bench::Setting> settings = {
      {"PIXSHELL_DRIVES", "C=" + f.path + "/demo,D=/"},
      {"PIXSHELL_RECORD", std::nullopt},
      {"PIXSHELL_CAST", gif.empty() ? std::nullopt : std::optional<std::string>(gif)}};
  const std::string cwd = fs::current_path();
  fs::current_path(f.path + "/demo");
  bench::ShellOnPty shell(settings);
  fs::current_path(cwd);
  if (!shell.ok()) return Cpu{-1, -1, 0, -1};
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
  const Cpu c = reap(shell.pid());
  done = true;
  reader.join();
  return c;
}

void BM_CastTerminal(benchmark::State& state) {
  static unsigned turn = 0;
  measureWithAndWithout(
      state, turn, terminalRun, [](const Cpu& c) { return c.status >= 0; }, "no pty");
}
BENCHMARK(BM_CastTerminal)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Processor time of every thread of a running process, in milliseconds: the
// window draws on threads of its own.
double threadsCpuMs(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  double ns = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream f(dir + "/" + e->d_name + "/schedstat");
      double t = 0;
      if (f >> t) ns += t;
    }
    closedir(d);
  }
  return ns / 1e6;
}

std::string output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

int geometryValue(const std::string& geometry, const std::string& name) {
  const std::size_t at = geometry.find(name + "=");
  return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + name.size() + 1);
}

// The X key name that types the script's character.
std::string keyName(int ch) {
  if (ch == '\r') return "Return";
  if (ch == '.') return "period";
  if (ch == ' ') return "space";
  return std::string(1, char(ch));
}

// The keys typed into the window at their times, pointing at it so that it
// has the keyboard; the session ends by SIGTERM once the last pause is over.
// The Shell's CPU is that of all its threads, read just before the signal.
Cpu windowRun(const Folder& f, const std::string& gif) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir((f.path + "/demo").c_str()) != 0) _exit(127);
    setenv("PIXSHELL_CONSOLE", "window", 1);
    setenv("PIXSHELL_DRIVES", ("C=" + f.path + "/demo,D=/").c_str(), 1);
    setenv("PIXSHELL_LPT1", "", 1);
    for (const char* v :
         {"PIXSHELL_TRACE", "PIXSHELL_SNAPDIR", "PIXSHELL_RECORD", "PIXSHELL_CAST", "PIXSHELL_KEYS"})
      unsetenv(v);
    if (!gif.empty()) setenv("PIXSHELL_CAST", gif.c_str(), 1);
    execl(PIXSHELL_BINARY, PIXSHELL_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string id = output("timeout 30 xdotool search --sync --onlyvisible --name '^pixshell$' | head -1");
  if (id.empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return Cpu{-1, -1, 0, -1};
  }
  const std::string geometry = output("xdotool getwindowgeometry --shell " + id);
  const std::string point = "xdotool mousemove " + std::to_string(geometryValue(geometry, "X") + 10) + " " +
                            std::to_string(geometryValue(geometry, "Y") + 10) + " key ";
  const auto start = std::chrono::steady_clock::now();
  double end = 0;
  for (const pix::ScriptItem& item : pix::parseKeyScript(sessionScript())) {
    std::this_thread::sleep_until(start + std::chrono::duration<double>(item.time));
    if (std::system((point + keyName(item.key.ch) + " >/dev/null 2>&1").c_str()) != 0) break;
    end = item.time;
  }
  std::this_thread::sleep_until(start + std::chrono::duration<double>(end + 3));
  const double shellMs = threadsCpuMs(pid);
  kill(pid, SIGTERM);
  Cpu c = reap(pid);
  c.shellMs = shellMs;
  return c;
}

void BM_CastWindow(benchmark::State& state) {
  if (!pix::testing::onPath("Xvfb") || !pix::testing::onPath("xdotool"))
    return state.SkipWithError("needs Xvfb and xdotool");
  pix::testing::Xvfb server;
  if (server.display().empty()) return state.SkipWithError("Xvfb did not start");
  static unsigned turn = 0;
  measureWithAndWithout(
      state, turn, windowRun, [](const Cpu& c) { return c.status >= 0; }, "no pixshell window appeared");
}
BENCHMARK(BM_CastWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
