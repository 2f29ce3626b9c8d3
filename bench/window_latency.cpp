// pixshell in a window, timed from outside as a person sees it: on a private
// Xvfb (Mesa's software renderer), a key goes in through XTest and the root
// window's pixels are polled until its echo shows. Also the processor time
// pixshell (all its threads) spends per key frame, and while idle with a
// blinking cursor. Quiet first, then under load on every core when
// stress-ng or stress is on PATH.
//
//   build/window_latency [KEYS]      (default 100 keys per round)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../tests/platform/presenters/window_xvfb.h"
#include "platform/presenters/window_layout.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using pix::Box;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
void sleepFor(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Starts a program found through PATH, with extraEnv added to this process's environment, and
// returns its pid, or -1 if it could not be started. A null cwd keeps the current directory. The
// caller ends the child with stop.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const char* cwd) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  // These hold bare pointers into the strings of env and a. Both vectors must be complete before
  // the pointers are taken, since growth would move the strings, and must live until posix_spawnp
  // returns.
  std::vector<char*> envp, argv;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> a = args;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (cwd) posix_spawn_file_actions_addchdir_np(&actions, cwd);
  // The child's output is dropped so that it does not mix with the figures printed here.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, a[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Takes the pid by reference and sets it to -1, so a second call does nothing. The guard matters:
// kill with -1 would signal every process the user may signal. Waiting for the end means a stopped
// load no longer disturbs what is measured next.
void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// Processor time of every thread of a process, in seconds.
double cpuOf(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream f(dir + "/" + e->d_name + "/schedstat");
      double ns = 0;
      // The first number in schedstat is the thread's time on a processor in nanoseconds. A thread
      // that ends between the listing and the read adds nothing.
      if (f >> ns) total += ns * 1e-9;
    }
    closedir(d);
  }
  return total;
}

bool onPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Times are in seconds; the printing code turns them into milliseconds. Misses are keys whose
// change was not seen in time, and they have no part in the other figures.
struct Stats {
  double median = 0, p90 = 0, max = 0;
  int misses = 0;
};
// Takes a copy because it sorts. With 100 samples the median is v[50] and p90 is v[90]; with none,
// the times stay 0 and only the misses are reported.
Stats stats(std::vector<double> v, int misses) {
  Stats s;
  s.misses = misses;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = v[v.size() / 2];
  s.p90 = v[std::min(v.size() - 1, v.size() * 9 / 10)];
  s.max = v.back();
  return s;
}

class Screen {
 public:
  explicit Screen(Display* d) : d_(d) {}

  // The pixels of root-window rows [y0, y1) across the picture box, leaving
  // out the cursor's scan lines, so that a blink is no change.
  std::vector<unsigned long> band(const Box& box, int x0, int y0, int w, int row) {
    std::vector<unsigned long> out;
    // Scales a text row from model lines to screen pixels, multiplying first so that integer
    // division loses less. In a box twice the model's height, row 1 starts 2 * CellH pixels below
    // the top of the box.
    const int top = box.y + row * pix::EgaModel::CellH * box.h / pix::EgaModel::Height;
    const int glyphEnd =
        box.y + (row * pix::EgaModel::CellH + pix::kCursorFirstLine - 1) * box.h / pix::EgaModel::Height;
    // The height stays at least one pixel even when a very small box rounds the band down to
    // nothing.
    XImage* img = XGetImage(d_, DefaultRootWindow(d_), x0 + box.x, y0 + top, unsigned(box.w),
                            unsigned(std::max(1, glyphEnd - top)), AllPlanes, ZPixmap);
    if (!img) return out;
    (void)w;
    out.reserve(std::size_t(img->width) * img->height);
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) out.push_back(XGetPixel(img, x, y));
    XDestroyImage(img);
    return out;
  }

 private:
  Display* d_;
};

// The processor times cover all the program's threads, so idlePercent is a share of one core and
// can pass 100.
struct Round {
  Stats latency;
  double cpuPerKey = 0;
  double idlePercent = 0;
};

// Sends keys and reads pixels over one X connection. The window's position and size are taken
// once, at construction, so the window must not move or change size afterwards. Keys reach it only
// after pointAtWindow.
class Bench {
 public:
  Bench(Display* d, pid_t pid, int winX, int winY, int winW, int winH)
      : d_(d), pid_(pid), x_(winX), y_(winY), box_(pix::pictureBox({winW, winH})), screen_(d) {}

  void key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(d_, sym);
    XTestFakeKeyEvent(d_, code, True, 0);
    XTestFakeKeyEvent(d_, code, False, 0);
    // Sends the buffered events at once, so the key is on its way before the polling begins.
    XFlush(d_);
  }
  void pointAtWindow() {
    // Screen -1 means the one the pointer is on. The target is the middle of the picture, in root
    // coordinates.
    XTestFakeMotionEvent(d_, -1, x_ + box_.x + box_.w / 2, y_ + box_.y + box_.h / 2, 0);
    XFlush(d_);
  }

  // The text row whose glyphs a typed x changes (the prompt's row).
  std::optional<int> findEchoRow() {
    // Every row is captured before the key, then compared from the top down; the first that
    // differs is the answer, counted from 0. Nothing is returned if no row changed.
    std::vector<std::vector<unsigned long>> before;
    for (int r = 0; r < pix::EgaModel::Rows; ++r) before.push_back(screen_.band(box_, x_, y_, box_.w, r));
    key(XK_x);
    sleepFor(0.5);
    std::optional<int> row;
    for (int r = 0; r < pix::EgaModel::Rows && !row; ++r)
      if (screen_.band(box_, x_, y_, box_.w, r) != before[std::size_t(r)]) row = r;
    // Takes the x away again, so that round starts from the same prompt.
    key(XK_BackSpace);
    sleepFor(0.5);
    return row;
  }

  // Keys that each bring a whole new screen: the notes page and back to the
  // main menu (row 5 differs between them).
  Stats screens(int keys, double& cpuPerKey) {
    std::vector<double> latencies;
    int misses = 0;
    double cpu = 0;
    for (int i = 0; i < keys; ++i) {
      // Row 4 counted from 0 is the fifth text row. The capture comes before the clock starts, so
      // its cost is not part of the latency.
      const std::vector<unsigned long> before = screen_.band(box_, x_, y_, box_.w, 4);
      const double c0 = cpuOf(pid_);
      const auto t0 = Clock::now();
      // Even turns open the notes and odd turns go back, so each key should change the row; 50
      // keys end on the main menu again.
      key(i % 2 == 0 ? XK_n : XK_Escape);
      bool seen = false;
      // Polls without sleeping, so the resolution is about one screen capture. After two seconds
      // the key counts as a miss.
      while (seconds(Clock::now() - t0) < 2.0)
        if (screen_.band(box_, x_, y_, box_.w, 4) != before) {
          seen = true;
          break;
        }
      if (seen)
        latencies.push_back(seconds(Clock::now() - t0));
      else
        ++misses;
      sleepFor(0.05);
      cpu += cpuOf(pid_) - c0;
      // The pause runs from 20 to 26 ms over seven turns, which keeps the keys from falling into
      // step with a regular redraw.
      sleepFor(0.02 + 0.001 * (i % 7));
    }
    cpuPerKey = cpu / keys;
    return stats(latencies, misses);
  }

  // Needs the row found by findEchoRow. Typing x and deleting it in turn changes that row with
  // each key and keeps the line from growing.
  Round round(int row, int keys) {
    Round out;
    std::vector<double> latencies;
    int misses = 0;
    double cpu = 0;
    for (int i = 0; i < keys; ++i) {
      const std::vector<unsigned long> before = screen_.band(box_, x_, y_, box_.w, row);
      const double c0 = cpuOf(pid_);
      const auto t0 = Clock::now();
      key(i % 2 == 0 ? XK_x : XK_BackSpace);
      bool seen = false;
      while (seconds(Clock::now() - t0) < 1.0) {
        if (screen_.band(box_, x_, y_, box_.w, row) != before) {
          seen = true;
          break;
        }
      }
      const double t = seconds(Clock::now() - t0);
      if (seen)
        latencies.push_back(t);
      else
        ++misses;
      // Let the frame finish before the program's time is read.
      sleepFor(0.03);
      cpu += cpuOf(pid_) - c0;
      sleepFor(0.02 + 0.001 * (i % 7));
    }
    out.latency = stats(latencies, misses);
    out.cpuPerKey = cpu / keys;
    // Five seconds without keys: 0.05 s of processor time over them gives 1 percent.
    const double c0 = cpuOf(pid_);
    const auto t0 = Clock::now();
    sleepFor(5.0);
    out.idlePercent = 100.0 * (cpuOf(pid_) - c0) / seconds(Clock::now() - t0);
    return out;
  }

 private:
  Display* d_;
  pid_t pid_;
  int x_, y_;
  Box box_;
  Screen screen_;
};

void print(const char* name, const Round& r) {
  std::printf(
      "%-6s key->frame median %6.2f ms  p90 %6.2f ms  max %6.2f ms  missed %d | CPU per key frame %5.2f ms | "
      "idle CPU with a blinking cursor %5.2f %%\n",
      name, 1e3 * r.latency.median, 1e3 * r.latency.p90, 1e3 * r.latency.max, r.latency.misses, 1e3 * r.cpuPerKey,
      r.idlePercent);
}

}  // namespace

int main(int argc, char** argv) {
  // At least two keys, also for an argument that is no number, so the averages never divide by
  // zero.
  const int keys = argc > 1 ? std::max(2, std::atoi(argv[1])) : 100;
  if (!onPath("Xvfb") || !onPath("xdotool")) {
    std::fprintf(stderr, "needs Xvfb and xdotool\n");
    return 1;
  }
  pix::testing::Xvfb server;
  if (server.display().empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  Display* d = XOpenDisplay(server.display().c_str());
  int ev = 0, er = 0, major = 0, minor = 0;
  if (!d || !XTestQueryExtension(d, &ev, &er, &major, &minor)) {
    std::fprintf(stderr, "no XTest on %s\n", server.display().c_str());
    return 1;
  }
  char work[] = "/tmp/pixshell-window-bench-XXXXXX";
  if (!mkdtemp(work)) return 1;
  pid_t shell =
      spawn({PIXSHELL_BINARY}, {"PIXSHELL_CONSOLE=window", std::string("PIXSHELL_DRIVES=C=") + work}, work);
  if (shell <= 0) {
    std::fprintf(stderr, "cannot start %s\n", PIXSHELL_BINARY);
    return 1;
  }
  // --sync waits for the window to appear and timeout ends that wait after 30 seconds. With no
  // output id stays 0, which leads to the error below.
  FILE* p = popen("timeout 30 xdotool search --sync --onlyvisible --name '^pixshell$' | head -1", "r");
  unsigned long id = 0;
  if (p) {
    if (std::fscanf(p, "%lu", &id) != 1) id = 0;
    pclose(p);
  }
  int status = 1;
  if (id != 0) {
    XWindowAttributes wa{};
    XGetWindowAttributes(d, Window(id), &wa);
    int rx = 0, ry = 0;
    Window child;
    // The attributes give a position relative to the parent window; the captures need it relative
    // to the root.
    XTranslateCoordinates(d, Window(id), DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
    Bench bench(d, shell, rx, ry, wa.width, wa.height);
    sleepFor(1.0);
    bench.pointAtWindow();
    const char* stressor = onPath("stress-ng") ? "stress-ng" : onPath("stress") ? "stress" : nullptr;
    const std::string cores = std::to_string(std::thread::hardware_concurrency());
    for (bool loaded : {false, true}) {
      if (loaded && !stressor) break;
      // The quiet pass has no load, and its -1 makes stop do nothing. The 600 second limit ends
      // the load even if this program dies first.
      pid_t load = loaded ? spawn({stressor, "--cpu", cores, "--timeout", "600"}, {}, nullptr) : -1;
      if (loaded) sleepFor(2.0);
      double cpu = 0;
      // Half the keys, but at least two: the default 100 gives 50. This must run while the main
      // menu is showing, before the d key below opens the prompt.
      const Stats s = bench.screens(std::max(2, keys / 2), cpu);
      std::printf(
          "%-6s new screen: key->frame median %6.2f ms  p90 %6.2f ms  max %6.2f ms  missed %d | CPU per "
          "frame %5.2f ms\n",
          loaded ? "loaded" : "quiet", 1e3 * s.median, 1e3 * s.p90, 1e3 * s.max, s.misses, 1e3 * cpu);
      stop(load);
    }
    bench.key(XK_d);  // the DOS shell: a prompt that echoes keys, a blinking cursor
    sleepFor(1.0);
    if (std::optional<int> row = bench.findEchoRow()) {
      std::printf("window %dx%d, %d keys a round (x and Backspace at the DOS prompt, row %d)\n", wa.width,
                  wa.height, keys, *row + 1);
      print("quiet", bench.round(*row, keys));
      if (stressor) {
        pid_t load = spawn({stressor, "--cpu", cores, "--timeout", "600"}, {}, nullptr);
        sleepFor(2.0);
        print("loaded", bench.round(*row, keys));
        stop(load);
      } else {
        std::printf("loaded: needs stress-ng or stress on PATH (apt-get install stress-ng)\n");
      }
      status = 0;
    } else {
      std::fprintf(stderr, "a typed key changed nothing in the window\n");
    }
  } else {
    std::fprintf(stderr, "no pixshell window appeared\n");
  }
  // The program goes first, because the folder removed below is its working directory and its
  // drive C.
  stop(shell);
  XCloseDisplay(d);
  std::system((std::string("rm -rf ") + work).c_str());
  return status;
}
