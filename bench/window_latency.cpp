// The window presenter's costs: from a key event to the frame that shows its
// echo, a whole new screen, and the processor time an idle window takes
// (with and without a blinking cursor). Runs on $DISPLAY, or on a private
// Xvfb when none is set.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "../tests/platform/presenters/window_xvfb.h"
#include "platform/presenters/window.h"
#include "platform/presenters/window_presenter.h"

namespace {

using namespace pix;

struct Session {
  std::unique_ptr<testing::Xvfb> server;
  std::unique_ptr<WindowPresenter> presenter;
  EgaModel model;

  Session() {
    if (!std::getenv("DISPLAY")) server = std::make_unique<testing::Xvfb>();
    std::string why;
    auto p = openWindowPresenter(&why);
    if (p) presenter.reset(static_cast<WindowPresenter*>(p.release()));
    model.setMode(ScreenMode::Text);
    if (presenter) presenter->present(model);
  }
};

Session& session() {
  static Session s;
  return s;
}

void pushTypedKey(char ch) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.scancode = SDL_SCANCODE_A;
  down.key.keysym.sym = SDLK_a;
  SDL_PushEvent(&down);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.text[0] = ch;
  SDL_PushEvent(&text);
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// A key arrives, the Shell echoes it in one cell, the frame is shown.
void KeyToEchoedFrame(benchmark::State& state) {
  Session& s = session();
  if (!s.presenter) return state.SkipWithError("no display");
  int col = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    pushTypedKey('a');
    std::optional<Key> k = s.presenter->nextKey(s.model, kForever, true);
    s.model.setCell(0, col, Cell{k ? k->ch : std::uint8_t('?'), 0x07});
    col = (col + 1) % EgaModel::Cols;
    s.presenter->present(s.model);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(KeyToEchoedFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// A key that brings up a new screen: every cell changes.
void KeyToNewScreen(benchmark::State& state) {
  Session& s = session();
  if (!s.presenter) return state.SkipWithError("no display");
  int n = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    pushTypedKey('a');
    s.presenter->nextKey(s.model, kForever, true);
    ++n;
    for (int r = 0; r < EgaModel::Rows; ++r)
      for (int c = 0; c < EgaModel::Cols; ++c) s.model.setCell(r, c, Cell{std::uint8_t('A' + (r + c + n) % 26), 0x1F});
    s.presenter->present(s.model);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(KeyToNewScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// Waiting for a key that does not come, for three seconds: processor time
// used, as a share of the wall time.
void IdleWait(benchmark::State& state) {
  Session& s = session();
  if (!s.presenter) return state.SkipWithError("no display");
  s.model.setCursor(5, 5, state.range(0) != 0);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = cpuSeconds(), w0 = s.presenter->now();
    s.presenter->nextKey(s.model, w0 + 3.0, true);
    cpu += cpuSeconds() - c0;
    wall += s.presenter->now() - w0;
  }
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(IdleWait)->Arg(0)->Arg(1)->ArgName("cursor")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
