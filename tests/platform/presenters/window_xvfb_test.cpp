// The window on a real (virtual) X server: what it shows, and the keys and
// wake-ups it delivers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "platform/console/console.h"
#include "platform/presenters/window.h"
#include "platform/presenters/window_layout.h"
#include "platform/presenters/window_presenter.h"
#include "window_xvfb.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace pix {
namespace {

using testing::Grab;
using testing::Xvfb;

class WindowOnXvfb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (testing::onPath("Xvfb")) server_ = new Xvfb;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    std::string why;
    std::unique_ptr<Presenter> p = openWindowPresenter(&why);
    ASSERT_NE(p, nullptr) << why;
    presenter_.reset(static_cast<WindowPresenter*>(p.release()));
  }
  void TearDown() override { presenter_.reset(); }

  // The window's picture box on the screen.
  SDL_Rect boxOnScreen() const {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(presenter_->window(), &wx, &wy);
    const Box b = presenter_->pictureBox();
    return {wx + b.x, wy + b.y, b.w, b.h};
  }

  // Grabs until the screen shows the picture, at most a few times: the X
  // server may not have drawn the last frame yet, or a resize may still be on
  // its way as an event (which a poll for a key handles).
  testing::PictureDiff shows(EgaModel& m, const std::vector<Rgb>& want) {
    testing::PictureDiff d;
    for (int attempt = 0; attempt < 20; ++attempt) {
      const Grab g = testing::grabScreen();
      if (g.pixels.empty()) {
        ADD_FAILURE() << "xwd failed";
        return d;
      }
      int wx = 0, wy = 0, ww = 0, wh = 0;
      SDL_GetWindowPosition(presenter_->window(), &wx, &wy);
      SDL_GetWindowSize(presenter_->window(), &ww, &wh);
      const SDL_Rect b = boxOnScreen();
      d = testing::comparePicture(g, want, b.x, b.y, b.w, b.h, wx, wy, wx + ww, wy + wh);
      if (d.outside == 0 && d.marginLit == 0) return d;
      if (attempt == 19) savePpm(g, want);
      usleep(50000);
      EXPECT_EQ(presenter_->nextKey(m, presenter_->now(), true), std::nullopt);
    }
    return d;
  }

  // For a failed comparison: what was on the screen and what was wanted.
  static void savePpm(const Grab& g, const std::vector<Rgb>& want) {
    const std::string base =
        ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    auto save = [](const std::string& path, int w, int h, const Rgb* px) {
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6 %d %d 255\n", w, h);
        std::fwrite(px, sizeof(Rgb), std::size_t(w) * h, f);
        std::fclose(f);
      }
    };
    save(base + "-screen.ppm", g.w, g.h, g.pixels.data());
    save(base + "-wanted.ppm", EgaModel::Width, EgaModel::Height, want.data());
    ADD_FAILURE() << "screen and wanted picture saved as " << base << "-*.ppm";
  }

  static std::vector<Rgb> rendered(const EgaModel& m) {
    auto pic = std::make_unique<std::array<Rgb, EgaModel::Width * EgaModel::Height>>();
    m.render(*pic);
    return std::vector<Rgb>(pic->begin(), pic->end());
  }

  // Keys typed into the window through the X server.
  void type(const std::string& xdotoolArgs) {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(presenter_->window(), &wx, &wy);
    const std::string cmd =
        "xdotool mousemove " + std::to_string(wx + 20) + " " + std::to_string(wy + 20) + " " + xdotoolArgs;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  static Xvfb* server_;
  // SDL and the X libraries allocate as they pump events too; the guard
  // outlives the presenter.
  testing::SystemLibraryAllocations quiet_;
  std::unique_ptr<WindowPresenter> presenter_;
};

Xvfb* WindowOnXvfb::server_ = nullptr;

// A graphics picture with blocks of every colour, a changed palette entry and
// one-pixel lines, so that a shift, a flip or a wrong colour shows.
void paintTestCard(EgaModel& m) {
  m.setMode(ScreenMode::Graphics);
  m.setPaletteEntry(3, 0x2A);
  for (int y = 0; y < EgaModel::Height; ++y)
    for (int x = 0; x < EgaModel::Width; ++x) m.setPixel(x, y, std::uint8_t((x / 40 * 5 + y / 25 * 3) % 16));
  for (int x = 0; x < EgaModel::Width; ++x) m.setPixel(x, 100, 15);
  for (int y = 0; y < EgaModel::Height; ++y) m.setPixel(333, y, 14);
}

TEST_F(WindowOnXvfb, ShowsTheModelAtFourByThree) {
  EXPECT_STREQ(SDL_GetWindowTitle(presenter_->window()), "pixshell");
  int ww = 0, wh = 0;
  SDL_GetWindowSize(presenter_->window(), &ww, &wh);
  EXPECT_EQ(ww, 1280);
  EXPECT_EQ(wh, 960);

  EgaModel m;
  paintTestCard(m);
  presenter_->present(m);
  testing::PictureDiff d = shows(m, rendered(m));
  EXPECT_EQ(d.outside, 0);
  EXPECT_GT(d.exact, d.total * 9 / 10);
  EXPECT_EQ(d.marginLit, 0);

  // Only damaged cells are sent again: a change in one corner must show, and
  // the rest must stay as it was.
  for (int y = 340; y < 350; ++y)
    for (int x = 600; x < 640; ++x) m.setPixel(x, y, 12);
  m.setPaletteEntry(5, 0x3F);
  presenter_->present(m);
  d = shows(m, rendered(m));
  EXPECT_EQ(d.outside, 0);
  EXPECT_GT(d.exact, d.total * 9 / 10);
}

TEST_F(WindowOnXvfb, TextScreenAndLetterboxAfterAResize) {
  EgaModel m;
  m.setMode(ScreenMode::Text);
  const std::string line = "The quick brown fox \xDB\xB1 jumps over the lazy dog 0123456789";
  for (int r = 0; r < EgaModel::Rows; ++r)
    for (int c = 0; c < EgaModel::Cols; ++c)
      m.setCell(r, c, Cell{std::uint8_t(line[(r + c) % line.size()]), std::uint8_t((r * 16 + c) & 0x7F)});
  SDL_SetWindowSize(presenter_->window(), 1000, 600);
  EXPECT_EQ(presenter_->nextKey(m, presenter_->now(), true), std::nullopt);
  const Box b = presenter_->pictureBox();
  EXPECT_EQ(b.w, 800);
  EXPECT_EQ(b.h, 600);
  EXPECT_EQ(b.x, 100);
  const testing::PictureDiff d = shows(m, rendered(m));
  EXPECT_EQ(d.outside, 0);
  EXPECT_GT(d.exact, d.total * 7 / 10);  // small glyph strokes blend more
  EXPECT_EQ(d.marginLit, 0);
}

TEST_F(WindowOnXvfb, CursorIsAnUnderlineThatBlinks) {
  EgaModel m;
  m.setMode(ScreenMode::Text);
  m.setCell(5, 10, Cell{'A', 0x1E});
  m.setCursor(5, 10, true);
  std::vector<Rgb> lit = rendered(m);
  for (int y = 5 * 14 + kCursorFirstLine; y <= 5 * 14 + kCursorLastLine; ++y)
    for (int x = 80; x < 88; ++x) lit[std::size_t(y) * EgaModel::Width + x] = m.colourOf(0xE);

  presenter_->presentAt(m, 0.01);
  EXPECT_EQ(shows(m, lit).outside, 0);
  presenter_->presentAt(m, kBlinkHalfPeriodSeconds + 0.01);
  EXPECT_EQ(shows(m, rendered(m)).outside, 0);
  // Moving the cursor takes the underline along and leaves no trace.
  m.setCursor(6, 0, true);
  presenter_->presentAt(m, 2 * kBlinkHalfPeriodSeconds + 0.01);
  std::vector<Rgb> moved = rendered(m);
  for (int y = 6 * 14 + kCursorFirstLine; y <= 6 * 14 + kCursorLastLine; ++y)
    for (int x = 0; x < 8; ++x) moved[std::size_t(y) * EgaModel::Width + x] = m.colourOf(7);
  EXPECT_EQ(shows(m, moved).outside, 0);
}

TEST_F(WindowOnXvfb, TypedKeysArriveAsPcKeys) {
  if (!testing::onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  EgaModel m;
  presenter_->present(m);
  type(
      "key a shift+b space Return Escape BackSpace Tab F1 F10 F12 Up Next Delete ctrl+c ctrl+z alt+Return "
      "alt+q alt+1 type 'x#'");
  const std::vector<Key> want = {{'a', 0x1E}, {'B', 0x30}, {' ', 0x39}, {13, 0x1C}, {27, 0x01},
                                 {8, 0x0E},   {9, 0x0F},   {0, 0x3B},   {0, 0x44},  {0, 0x86},
                                 {0, 0x48},   {0, 0x51},   {0, 0x53},   {3, 0x2E},  {26, 0x2C},
                                 {0, 0x10},   {0, 0x78},   {'x', 0x2D}, {'#', 0x04}};
  std::vector<Key> got;
  const double deadline = presenter_->now() + 10;
  while (got.size() < want.size()) {
    std::optional<Key> k = presenter_->nextKey(m, deadline, true);
    if (!k) break;
    got.push_back(*k);
  }
  EXPECT_EQ(got, want);
  // Alt+Enter was no key; it made the window full screen.
  EXPECT_TRUE(SDL_GetWindowFlags(presenter_->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

TEST_F(WindowOnXvfb, WaitForAChildWakesOnOutputKeyOrDeadline) {
  EgaModel m;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const double t0 = presenter_->now();
  EXPECT_EQ(presenter_->waitFdOrKey(m, fds[0], t0 + 0.05).wake, Presenter::Wake::Deadline);
  EXPECT_GE(presenter_->now(), t0 + 0.05);

  // Output while waiting: the helper thread's signal ends the wait.
  std::thread writer([fd = fds[1]] {
    usleep(50000);
    (void)!write(fd, "x", 1);
  });
  EXPECT_EQ(presenter_->waitFdOrKey(m, fds[0], presenter_->now() + 30).wake, Presenter::Wake::Fd);
  writer.join();
  char c;
  ASSERT_EQ(read(fds[0], &c, 1), 1);

  // A key while waiting, and no stale output signal afterwards.
  if (testing::onPath("xdotool")) {
    type("key q");
    const Presenter::WakeResult r = presenter_->waitFdOrKey(m, fds[0], presenter_->now() + 30);
    EXPECT_EQ(r.wake, Presenter::Wake::Key);
    EXPECT_EQ(r.key, (Key{'q', 0x10}));
  }
  EXPECT_EQ(presenter_->waitFdOrKey(m, fds[0], presenter_->now() + 0.05).wake, Presenter::Wake::Deadline);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(WindowOnXvfb, ClosingTheWindowEndsTheProgram) {
  EgaModel m;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_THROW(presenter_->nextKey(m, kForever, true), CloseRequested);
}

TEST_F(WindowOnXvfb, AnEventSentToAWindowAlreadyGoneIsNoError) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(presenter_->window(), &info));
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
  Display* d = info.info.x11.display;
  // The id of a window that is gone, as when the window manager has just
  // destroyed one that an event is on its way to.
  const ::Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(d, gone);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = gone;
  e.xclient.format = 32;
  XSendEvent(d, gone, False, NoEventMask, &e);
  XSync(d, False);  // the error arrives; Xlib's own handler would end the program here
  EgaModel m;
  presenter_->present(m);
  EXPECT_EQ(presenter_->nextKey(m, presenter_->now() + 0.05, true), std::nullopt);
}

TEST(WindowPresenter, NoDisplayIsAReasonNotACrash) {
  testing::SystemLibraryAllocations quiet;
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old ? old : "";
  setenv("DISPLAY", ":9999", 1);
  const char* oldDriver = std::getenv("SDL_VIDEODRIVER");
  const std::string savedDriver = oldDriver ? oldDriver : "";
  setenv("SDL_VIDEODRIVER", "x11", 1);
  std::string why;
  EXPECT_EQ(openWindowPresenter(&why), nullptr);
  EXPECT_FALSE(why.empty());
  if (old)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
  if (oldDriver)
    setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace pix

namespace pix {
namespace {

// The speaker through SDL's own audio thread, written to a file by SDL's disk
// driver instead of a sound card: the tones come out whole, in order, at their
// frequencies.
// The speaker's output through SDL's disk driver: the samples it played.
std::vector<std::int16_t> playedThroughDiskAudio(const std::function<void(Presenter&)>& play) {
  // One file a test and a process: tests, and the suites of other build
  // folders, run side by side.
  const std::string file = ::testing::TempDir() + "window_speaker_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                           std::to_string(::getpid()) + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    std::string why;
    std::unique_ptr<Presenter> p = openWindowPresenter(&why);
    EXPECT_NE(p, nullptr) << why;
    if (p) play(*p);
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::vector<std::int16_t> s;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    std::int16_t buf[4096];
    for (std::size_t n; (n = std::fread(buf, 2, 4096, f)) > 0;) s.insert(s.end(), buf, buf + n);
    std::fclose(f);
  }
  std::remove(file.c_str());
  return s;
}

struct Sounded {
  std::size_t first = 0, last = 0;  // samples [first, last) hold sound
  std::size_t silentInside = 0;     // zero samples between them
};
Sounded sounded(const std::vector<std::int16_t>& s) {
  Sounded r{s.size(), 0, 0};
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] != 0) {
      r.first = std::min(r.first, i);
      r.last = i + 1;
    }
  for (std::size_t i = r.first; i < r.last; ++i) r.silentInside += s[i] == 0;
  return r;
}

constexpr int kRate = 48000;  // asked for; the disk driver takes it as it is

double cyclesPerSecond(const std::vector<std::int16_t>& s, std::size_t a, std::size_t b) {
  int changes = 0;
  for (std::size_t i = a + 1; i < b; ++i) changes += (s[i] > 0) != (s[i - 1] > 0);
  return changes / 2.0 / (double(b - a) / kRate);
}

TEST(WindowSpeaker, PlaysScheduledTonesThroughTheAudioDevice) {
  if (!testing::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  testing::SystemLibraryAllocations quiet;
  testing::Xvfb server;
  ASSERT_FALSE(server.display().empty());
  const auto s = playedThroughDiskAudio([](Presenter& p) {
    EgaModel m;
    const double t = p.now();
    p.tone(t, 440, 0.5);
    p.beep(t + 0.5);
    p.nextKey(m, t + 1.0, false);
  });
  const Sounded r = sounded(s);
  ASSERT_LT(r.first, r.last);
  EXPECT_NEAR(double(r.last - r.first) / kRate, 0.75, 0.002);
  EXPECT_NEAR(cyclesPerSecond(s, r.first, r.first + kRate / 2), 440, 4);
  EXPECT_NEAR(cyclesPerSecond(s, r.first + kRate / 2, r.last), 800, 8);
}

// The lengths of the stretches of one frequency in a square wave, from the
// half-cycles between its sign changes.
std::vector<std::pair<int, double>> stretches(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to,
                                              const std::vector<int>& hertz) {
  std::vector<std::pair<int, double>> out;
  std::size_t runStart = from;
  for (std::size_t i = from + 1; i <= to; ++i) {
    if (i < to && (s[i] > 0) == (s[i - 1] > 0)) continue;
    const double halfCycle = double(i - runStart);
    int best = hertz[0];
    for (int h : hertz)
      if (std::fabs(kRate / 2.0 / h - halfCycle) < std::fabs(kRate / 2.0 / best - halfCycle)) best = h;
    // Where two sounds meet, a half-cycle is cut short: it belongs to the
    // stretch before.
    const bool fragment = halfCycle < 0.75 * kRate / 2.0 / best;
    if (out.empty() || (out.back().first != best && !fragment)) out.push_back({best, 0});
    out.back().second += halfCycle / kRate;
    runStart = i;
  }
  return out;
}

// Tones and beeps from the console, each waiting for the one before as the
// Shell's do: they join without a gap, each its own length.
TEST(WindowSpeaker, ConsecutiveSoundsJoinWithoutGaps) {
  if (!testing::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  testing::SystemLibraryAllocations quiet;
  testing::Xvfb server;
  ASSERT_FALSE(server.display().empty());
  const auto s = playedThroughDiskAudio([](Presenter& p) {
    EgaModel m;
    Console console(m, p);
    console.Tone(440, 9);
    console.Beep();
    console.Tone(1200, 5);
    console.Beep();
    console.Tone(1200, 5);
    console.Beep();
    p.nextKey(m, p.now() + 0.5, false);
  });
  const Sounded r = sounded(s);
  ASSERT_LT(r.first, r.last);
  EXPECT_EQ(r.silentInside, 0u);
  const double tone = 9 / Console::kTicksPerSecond, short_ = 5 / Console::kTicksPerSecond,
               beep = Console::kBeepSeconds;
  const std::vector<std::pair<int, double>> want = {{440, tone}, {800, beep},    {1200, short_},
                                                    {800, beep}, {1200, short_}, {800, beep}};
  const auto got = stretches(s, r.first, r.last, {440, 800, 1200});
  std::string seen;
  for (const auto& [h, len] : got) seen += std::to_string(h) + ":" + std::to_string(len) + " ";
  ASSERT_EQ(got.size(), want.size()) << seen;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].first, want[i].first) << i;
    // Within a millisecond, give or take the half-cycle where two meet.
    EXPECT_NEAR(got[i].second, want[i].second, 0.001 + 0.5 / want[i].first) << i;
  }
}

}  // namespace
}  // namespace pix
