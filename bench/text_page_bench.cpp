// One page of the usage log viewer on the text screen: 15 log lines of 98
// characters put into the text window of rows 5 to 20, each line wrapping
// once, so the window scrolls twice a line. Also the cost of one line put
// without scrolling, for comparison, and the terminal presenter's share when
// it redraws what changed.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/console/console.h"
#include "platform/presenters/terminal_open.h"

namespace pix {
namespace {

class NullPresenter final : public Presenter {
 public:
  double now() override { return 0; }
  void present(EgaModel&) override {}
  std::optional<Key> nextKey(EgaModel&, double, bool) override { return std::nullopt; }
  WakeResult waitFdOrKey(EgaModel&, int, double) override { return {Wake::Deadline, {}}; }
  void tone(double, int, double) override {}
  void beep(double) override {}
};

const std::string kLogLine = "0001234 " + std::string(90, 'x');

// The text screen as the viewer sets it up: light cyan on blue, the window
// of rows 5 to 20.
struct ViewerScreen {
  EgaModel model;
  NullPresenter presenter;
  Console console{model, presenter};
  ViewerScreen() {
    console.SetScreenMode(ScreenMode::Text);
    console.SetColours(11, 1);
    console.SetTextWindow(5, 20);
  }
  void page() {
    for (int i = 0; i < 15; ++i) console.PutLine(kLogLine);
  }
};

void BM_ViewerPage(benchmark::State& state) {
  ViewerScreen s;
  for (auto _ : state) {
    s.page();
    benchmark::DoNotOptimize(s.model.takeDamage());
  }
  state.SetLabel("15 lines of 98 characters, 30 scrolls");
}
BENCHMARK(BM_ViewerPage)->Unit(benchmark::kMicrosecond);

void BM_LineWithoutScrolling(benchmark::State& state) {
  EgaModel model;
  NullPresenter presenter;
  Console console(model, presenter);
  console.SetScreenMode(ScreenMode::Text);
  for (auto _ : state) {
    console.MoveCursor(1, 1);
    console.PutText(std::string(80, 'y'));
    benchmark::DoNotOptimize(model.takeDamage());
  }
}
BENCHMARK(BM_LineWithoutScrolling)->Unit(benchmark::kMicrosecond);

// What the terminal presenter then finds to redraw per page: the cell
// projection of every damaged cell.
void BM_ViewerPageTerminalCells(benchmark::State& state) {
  ViewerScreen s;
  for (auto _ : state) {
    s.page();
    const auto damage = s.model.takeDamage();
    for (int i = 0; i < EgaModel::Cols * EgaModel::Rows; ++i)
      if (damage.test(i))
        benchmark::DoNotOptimize(terminalCellFor(s.model, i / EgaModel::Cols, i % EgaModel::Cols));
  }
}
BENCHMARK(BM_ViewerPageTerminalCells)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pix

BENCHMARK_MAIN();
