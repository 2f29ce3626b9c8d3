// The window presenter lives in a module of its own, loaded on first
// use: linking the desktop libraries into the program itself would cost every
// start, headless or in a terminal, their memory and their loading time.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/presenters/window.h"

namespace pix {

namespace {
std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, std::size_t(n));
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

// Beside the program in its build folder; installed, in the private library
// folder at the same place relative to the program, so a moved prefix works.
std::string windowModule() {
  const std::string folder = programFolder();
  const std::string beside = folder + "/pixshell-window.so";
  if (::access(beside.c_str(), F_OK) == 0) return beside;
  return folder + "/" PIXSHELL_WINDOW_MODULE_DIR "/pixshell-window.so";
}
}  // namespace

std::unique_ptr<Presenter> loadWindowPresenter(std::string* whyNot) {
  // Without a display to show it on, a window would open on an invisible
  // stand-in driver; the terminal is the better choice then.
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!(x && *x) && !(wayland && *wayland) && !(driver && *driver)) {
    if (whyNot) *whyNot = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  const std::string module = windowModule();
  // Kept loaded for the life of the process: the presenter's code is in it.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (whyNot) *whyNot = std::string("window support not available: ") + ::dlerror();
    return nullptr;
  }
  using Open = Presenter* (*)(std::string*);
  auto open = reinterpret_cast<Open>(::dlsym(handle, "pixshell_open_window"));
  if (!open) {
    if (whyNot) *whyNot = "window support not available: " + module + " has no entry";
    return nullptr;
  }
  return std::unique_ptr<Presenter>(open(whyNot));
}

}  // namespace pix
