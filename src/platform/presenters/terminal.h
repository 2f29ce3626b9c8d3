#pragma once
// Opening the terminal presenter on standard input and output.
#include <memory>
#include <string>

#include "platform/console/presenter.h"

namespace pix {

// The 80x25 screen in the terminal on standard input and output. nullptr, with
// the reason in whyNot, when they are not a usable terminal.
std::unique_ptr<Presenter> openTerminalPresenter(std::string* whyNot);

}  // namespace pix
