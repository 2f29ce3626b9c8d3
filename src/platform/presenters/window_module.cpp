// The entry of the window module: the desktop libraries are loaded only when
// a window is really wanted, so the headless and terminal consoles start
// without them.
#include "platform/presenters/window.h"

extern "C" __attribute__((visibility("default"))) pix::Presenter* pixshell_open_window(std::string* whyNot) {
  return pix::openWindowPresenter(whyNot).release();
}
