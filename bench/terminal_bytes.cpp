// Bytes the terminal presenter writes: the real Shell under a pty, from
// start to the complete main menu, for a pop-up menu, and for the redraw an
// unlisted key in that pop-up causes; and the time to compose a full
// graphics screen (cell art for every cell) without any output.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/console/console.h"
#include "platform/presenters/term_screen.h"
#include "platform/presenters/terminal_open.h"
#include "support/shell_on_pty.h"

namespace {

using Clock = std::chrono::steady_clock;

class ShellOnPty : public bench::ShellOnPty {
 public:
  explicit ShellOnPty(const char* colorterm)
      : bench::ShellOnPty({{"COLORTERM", colorterm ? std::optional<std::string>(colorterm) : std::nullopt}}) {}

  // Everything written until `text` has appeared and the output has then
  // been quiet for a while.
  std::string readSettled(const std::string& text) {
    std::string out;
    const auto limit = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < limit) {
      pollfd p{fd(), POLLIN, 0};
      const bool seen = out.find(text) != std::string::npos;
      if (poll(&p, 1, seen ? 300 : 1000) <= 0) {
        if (seen) return out;
        continue;
      }
      char buf[4096];
      const ssize_t n = read(fd(), buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, std::size_t(n));
    }
    return out.find(text) != std::string::npos ? out : std::string();
  }
  void type(const std::string& s) {
    if (write(fd(), s.data(), s.size()) != ssize_t(s.size())) std::abort();
  }
};

void measureShell(benchmark::State& state, const char* colorterm) {
  std::size_t menu = 0, popup = 0, redraw = 0;
  for (auto _ : state) {
    ShellOnPty shell(colorterm);
    if (!shell.ok()) return state.SkipWithError("no pty");
    const std::string first = shell.readSettled("for choice");
    if (first.empty()) return state.SkipWithError("the main menu did not appear");
    shell.type("g");
    const std::string pop = shell.readSettled("DIRECTORY");
    if (pop.empty()) return state.SkipWithError("the pop-up did not appear");
    shell.type("x");  // not an answer: the pop-up is drawn again
    const std::string again = shell.readSettled("");
    menu = first.size();
    popup = pop.size();
    redraw = again.size();
  }
  state.counters["first_menu_bytes"] = double(menu);
  state.counters["popup_bytes"] = double(popup);
  state.counters["popup_redraw_bytes"] = double(redraw);
}

void BM_ShellBytesTrueColour(benchmark::State& state) { measureShell(state, "truecolor"); }
void BM_ShellBytes256(benchmark::State& state) { measureShell(state, nullptr); }
BENCHMARK(BM_ShellBytesTrueColour)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellBytes256)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A null presenter: the console draws into the model only.
struct Quiet : pix::Presenter {
  double now() override { return 0; }
  void present(pix::EgaModel&) override {}
  std::optional<pix::Key> nextKey(pix::EgaModel&, double, bool) override { return std::nullopt; }
  WakeResult waitFdOrKey(pix::EgaModel&, int, double) override { return {Wake::Deadline, {}}; }
  void tone(double, int, double) override {}
  void beep(double) override {}
};

void BM_ComposeFullGraphicsScreen(benchmark::State& state) {
  pix::EgaModel model;
  Quiet quiet;
  pix::Console console(model, quiet);
  console.SetScreenMode(pix::ScreenMode::Graphics);
  for (int inset : {5, 7}) {
    console.DrawRect(inset, inset, 639 - inset, 349 - inset, 14, 0xFFFF);
    console.DrawRect(inset, inset, 639 - inset, 349 - inset, 12, 0xCCCC);
  }
  console.DrawRect(140, 55, 460, 170, 14, 0xFFFF);
  console.DrawRect(140, 55, 460, 170, 12, 0xCCCC);
  console.FillRect(141, 56, 459, 169, 4);
  for (int r = 14; r <= 22; ++r) {
    console.MoveCursor(r, 20);
    console.PutLine("(x) SOME MENU ITEM OF THE MAIN MENU");
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    pix::TermCells cells;
    for (int i = 0; i < 2000; ++i) cells[i] = pix::terminalCellFor(model, i / 80, i % 80);
    pix::ScreenWriter writer(pix::ColourDepth::TrueColour, "\x1b[?25l", "\x1b[?25h");
    bytes = writer.update(cells, {}).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ComposeFullGraphicsScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
