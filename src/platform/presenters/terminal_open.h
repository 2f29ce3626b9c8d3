#pragma once
// The terminal presenter on any pair of descriptors with a given
// description, for tests and benchmarks that drive it through a pty.
#include <memory>
#include <string>

#include "platform/console/presenter.h"
#include "platform/presenters/cell_art.h"

namespace pix {

struct TerminalSetup {
  int inFd = 0, outFd = 1;
  const char* term = nullptr;       // TERM
  const char* colorterm = nullptr;  // COLORTERM
};

std::unique_ptr<Presenter> openTerminalPresenterOn(const TerminalSetup& setup, std::string* whyNot);

// What the terminal shows for one cell of the model.
CellArt terminalCellFor(const EgaModel& model, int row0, int col0, CellCharset charset = CellCharset::Full);

}  // namespace pix
