#pragma once
// A private X server for the window tests: Xvfb on a display it picks itself,
// screen grabs through xwd, keys through xdotool.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/ega_model.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace pix::testing {

// While one lives, what this thread allocates is not reported as leaked.
// Opening, using and closing the display makes the X and desktop-bus
// libraries leave a few blocks behind (some in libraries SDL has unloaded by
// then, so no suppression by name can catch them). Memory errors are still
// caught, and the presenter's parts that need no display are leak-checked in
// their own tests.
struct SystemLibraryAllocations {
#if defined(__SANITIZE_ADDRESS__)
  SystemLibraryAllocations() { __lsan_disable(); }
  ~SystemLibraryAllocations() { __lsan_enable(); }
#else
  ~SystemLibraryAllocations() {}  // a guard, never an unused variable
#endif
};

// Whether a program is on PATH.
inline bool onPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

class Xvfb {
 public:
  static constexpr int ScreenW = 1600, ScreenH = 1200;

  // Starts the server; display() is empty when it could not start.
  Xvfb() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string screen = std::to_string(ScreenW) + "x" + std::to_string(ScreenH) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      close(fds[0]);
      return;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    if (const char* old = std::getenv("DISPLAY")) oldDisplay_ = old;
    setenv("DISPLAY", display_.c_str(), 1);
  }
  ~Xvfb() {
    if (oldDisplay_)
      setenv("DISPLAY", oldDisplay_->c_str(), 1);
    else
      unsetenv("DISPLAY");
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::optional<std::string> oldDisplay_;
};

// The root window as RGB rows (ScreenW x ScreenH), through xwd. Empty on
// failure.
struct Grab {
  int w = 0, h = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[std::size_t(y) * w + x]; }
};

inline Grab grabScreen() {
  Grab g;
  FILE* p = popen("xwd -root -silent", "r");
  if (!p) return g;
  std::vector<std::uint8_t> data;
  std::uint8_t buf[65536];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) data.insert(data.end(), buf, buf + n);
  if (pclose(p) != 0 || data.size() < 100) return g;
  auto card = [&](std::size_t field) {
    const std::uint8_t* b = &data[field * 4];
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
  };
  const std::uint32_t headerSize = card(0), width = card(4), height = card(5), byteOrder = card(7),
                      bitsPerPixel = card(11), bytesPerLine = card(12), redMask = card(14), greenMask = card(15),
                      blueMask = card(16), colours = card(19);
  const std::uint32_t bytes = bitsPerPixel / 8;
  if ((bytes != 3 && bytes != 4) || bytesPerLine < width * bytes) return g;
  const std::size_t offset = headerSize + std::size_t(colours) * 12;
  if (data.size() < offset + std::size_t(bytesPerLine) * height) return g;
  auto channel = [](std::uint32_t v, std::uint32_t mask) {
    if (!mask) return std::uint8_t(0);
    while (!(mask & 1)) {
      mask >>= 1;
      v >>= 1;
    }
    return std::uint8_t(v & mask);
  };
  g.w = int(width);
  g.h = int(height);
  g.pixels.resize(std::size_t(width) * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* b = &data[offset + std::size_t(y) * bytesPerLine + x * bytes];
      std::uint32_t v = 0;
      for (std::uint32_t k = 0; k < bytes; ++k)
        v |= std::uint32_t(b[k]) << (8 * (byteOrder == 0 ? k : bytes - 1 - k));
      g.pixels[std::size_t(y) * width + x] = {channel(v, redMask), channel(v, greenMask), channel(v, blueMask)};
    }
  return g;
}

// How a grabbed picture differs from the 640x350 one it should show, scaled
// into the box (x, y, w, h) on the screen.
struct PictureDiff {
  long outside = 0;  // pixels no blend of their source neighbourhood explains
  long exact = 0;    // pixels equal to the source pixel under their centre
  long total = 0;
  long marginLit = 0;  // non-black pixels in the letterbox margins
};

inline bool near(int a, int b) { return a - b <= 2 && b - a <= 2; }

inline PictureDiff comparePicture(const Grab& g, const std::vector<Rgb>& want, int bx, int by, int bw, int bh,
                                  int marginX0, int marginY0, int marginX1, int marginY1) {
  PictureDiff d;
  constexpr int W = EgaModel::Width, H = EgaModel::Height;
  for (int y = by; y < by + bh; ++y)
    for (int x = bx; x < bx + bw; ++x) {
      const Rgb got = g.at(x, y);
      // The source position under this pixel's centre; two filter stages can
      // blend at most the source pixels within one of it.
      const double sx = (x - bx + 0.5) * W / bw, sy = (y - by + 0.5) * H / bh;
      const int cx = std::min(W - 1, int(sx)), cy = std::min(H - 1, int(sy));
      int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
      for (int yy = std::max(0, int(sy - 1)); yy <= std::min(H - 1, int(sy + 1)); ++yy)
        for (int xx = std::max(0, int(sx - 1)); xx <= std::min(W - 1, int(sx + 1)); ++xx) {
          const Rgb c = want[std::size_t(yy) * W + xx];
          const int v[3] = {c.r, c.g, c.b};
          for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
          }
        }
      const int v[3] = {got.r, got.g, got.b};
      bool inside = true;
      for (int k = 0; k < 3; ++k) inside = inside && v[k] >= lo[k] - 2 && v[k] <= hi[k] + 2;
      d.outside += !inside;
      const Rgb centre = want[std::size_t(cy) * W + cx];
      d.exact += near(got.r, centre.r) && near(got.g, centre.g) && near(got.b, centre.b);
      ++d.total;
    }
  for (int y = marginY0; y < marginY1; ++y)
    for (int x = marginX0; x < marginX1; ++x) {
      if (x >= bx && x < bx + bw && y >= by && y < by + bh) continue;
      const Rgb c = g.at(x, y);
      d.marginLit += c.r || c.g || c.b;
    }
  return d;
}

}  // namespace pix::testing
