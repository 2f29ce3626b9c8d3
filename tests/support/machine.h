#pragma once
// The whole platform in one process, headless, for tests of the Shell's own
// pieces: a temporary drive C, a key script, the platform services.
#include <string>

#include "core/shell_context.h"
#include "platform/console/snapshot.h"
#include "platform/presenters/headless.h"
#include "platform/services.h"
#include "support/shell_run.h"

namespace pix::test {

struct Machine {
  TempDir c;
  EgaModel model;
  HeadlessPresenter presenter;
  Console console{model, presenter};
  Dos dos{DriveMap::parse("C=" + c.path()), c.path(), PrinterSettings{""}};
  CommandProcessor processor{console, dos, ""};
  Services sys{console, dos, processor};
  ToolLocation tool;
  ShellContext ctx{sys, tool};

  explicit Machine(const std::string& script = "") : presenter(parseKeyScript(script), "", ScriptActions{}) {
    console.SetScreenMode(ScreenMode::Graphics);
  }
  // Row r (1..25) of the screen as it reads.
  std::string row(int r) const {
    const std::string text = screenText(model);
    std::size_t at = 0;
    for (int i = 1; i < r; ++i) at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
  }
  // True when every pixel of the cell (1-based) has the attribute.
  bool cellAll(int row, int col, int attr) const {
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 8; ++x)
        if (model.pixel((col - 1) * 8 + x, (row - 1) * 14 + y) != attr) return false;
    return true;
  }
};

}  // namespace pix::test
