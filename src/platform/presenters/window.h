#pragma once
// Opening the window presenter, directly or from its module loaded on first use.
#include <memory>
#include <string>

#include "platform/console/presenter.h"

namespace pix {

// A desktop window (SDL2). nullptr, with the reason in whyNot, when no display
// can be opened.
std::unique_ptr<Presenter> openWindowPresenter(std::string* whyNot);

// The same, from the window module beside the program, loaded on first use.
std::unique_ptr<Presenter> loadWindowPresenter(std::string* whyNot);

}  // namespace pix
