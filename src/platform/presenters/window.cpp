// The window presenter: the EGA picture in an SDL2 window, its keys, the blinking
// cursor and sound.
#include "platform/presenters/window.h"

#include <cstdlib>

#include <poll.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "platform/presenters/paste.h"
#include "platform/presenters/window_keys.h"
#include "platform/presenters/window_layout.h"
#include "platform/presenters/window_presenter.h"

namespace pix {

namespace {
constexpr int kBeepHertz = 800;
constexpr double kBeepSeconds = 0.25;
}  // namespace

WindowPresenter::WindowPresenter(SDL_Window* window) : window_(window), start_(std::chrono::steady_clock::now()) {
  canvas_ = std::make_unique<WindowCanvas>(window_);
  audio_ = std::make_unique<WindowAudio>([this] { return now(); }, [this] { ringBell(); });
  fdWatch_ = std::make_unique<FdWatch>();
  SDL_StartTextInput();
}

WindowPresenter::~WindowPresenter() {
  fdWatch_.reset();
  audio_.reset();
  canvas_.reset();
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The last user of SDL gone: let it close its desktop-bus connection too.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

double WindowPresenter::now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void WindowPresenter::presentAt(EgaModel& model, double t) {
  const bool cursorOn = model.cursorVisible() && cursorLit(t) && model.cursorRow() >= 0 &&
                        model.cursorRow() < EgaModel::Rows && model.cursorCol() >= 0 &&
                        model.cursorCol() < EgaModel::Cols;
  const bool modelChanged = !shownOnce_ || model.version() != shownVersion_;
  if (!modelChanged && cursorOn == shownCursor_ && !redraw_) return;
  if (modelChanged) canvas_->update(model);
  std::optional<WindowCanvas::Cursor> cursor;
  if (cursorOn) {
    // The adapter draws the cursor in the cell's foreground; the graphics
    // screen has no cell colours and uses the brightest attribute.
    const int row = model.cursorRow(), col = model.cursorCol();
    const int attr = model.mode() == ScreenMode::Text ? model.cell(row, col).attr & 15 : 15;
    cursor = WindowCanvas::Cursor{row, col, model.colourOf(attr)};
  }
  if (!canvas_->show(cursor)) return;  // no buffer now: try again at the next chance
  shownVersion_ = model.version();
  shownCursor_ = cursorOn;
  shownOnce_ = true;
  redraw_ = false;
}

void WindowPresenter::toggleFullScreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw_ = true;
}

void WindowPresenter::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: throw CloseRequested{0};
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          canvas_->refit();
          redraw_ = true;
          break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
      if (isFullScreenToggle(e.key.keysym)) {
        if (!e.key.repeat) toggleFullScreen();
        pendingScan_ = 0;
        break;
      }
      if (isClipboardPaste(e.key.keysym)) {
        paste(SDL_GetClipboardText());
        pendingScan_ = 0;
        textIsKey_ = false;
        break;
      }
      pendingScan_ = pcScanCode(e.key.keysym.scancode);
      textIsKey_ = true;
      if (std::optional<Key> k = keyFromKeyDown(e.key.keysym)) {
        pending_.push_back(*k);
        // Alt+letter still brings the letter's text on some desktops.
        textIsKey_ = false;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      // X's middle click pastes the primary selection.
      if (e.button.button == SDL_BUTTON_MIDDLE) paste(SDL_GetPrimarySelectionText());
      break;
    case SDL_TEXTINPUT:
      if (textIsKey_)
        for (Key k : keysFromText(e.text.text, pendingScan_)) pending_.push_back(k);
      pendingScan_ = 0;
      textIsKey_ = true;
      break;
    default: break;
  }
}

void WindowPresenter::paste(char* text) {
  if (!text) return;
  for (const Key& k : pasteKeys(text)) pending_.push_back(k);
  SDL_free(text);
}

void WindowPresenter::drainEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

bool WindowPresenter::waitEvent(SDL_Event& e, double until) {
  if (std::isinf(until)) return SDL_WaitEvent(&e) == 1;
  const double seconds = until - now();
  if (seconds <= 0) return SDL_PollEvent(&e) == 1;
  const double ms = std::ceil(seconds * 1000.0);
  return SDL_WaitEventTimeout(&e, ms >= INT_MAX ? INT_MAX : int(ms)) == 1;
}

double WindowPresenter::wakeTime(const EgaModel& model, double deadline) {
  double t = std::min(deadline, audio_->nextIdleWork());
  if (model.cursorVisible()) t = std::min(t, nextBlinkChange(now()));
  return t;
}

void WindowPresenter::beginChild() {
  drainEvents();
  heldForShell_.insert(heldForShell_.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

std::optional<Key> WindowPresenter::nextKey(EgaModel& model, double deadline, bool) {
  present(model);
  pending_.insert(pending_.begin(), heldForShell_.begin(), heldForShell_.end());
  heldForShell_.clear();
  for (;;) {
    drainEvents();
    if (!pending_.empty()) {
      const Key k = pending_.front();
      pending_.pop_front();
      return k;
    }
    const double t = now();
    audio_->idle(t);
    if (t >= deadline) return std::nullopt;
    presentAt(model, t);
    SDL_Event e;
    if (waitEvent(e, wakeTime(model, deadline))) handle(e);
  }
}

Presenter::WakeResult WindowPresenter::waitFdOrKey(EgaModel& model, int fd, double deadline) {
  present(model);
  struct StopWatch {
    FdWatch& w;
    ~StopWatch() { w.stop(); }
  } guard{*fdWatch_};
  bool watching = false;
  for (;;) {
    drainEvents();
    if (!pending_.empty()) {
      const Key k = pending_.front();
      pending_.pop_front();
      return {Wake::Key, k};
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) != 0) return {Wake::Fd, {}};
    const double t = now();
    audio_->idle(t);
    if (t >= deadline) return {Wake::Deadline, {}};
    presentAt(model, t);
    if (!watching) {
      fdWatch_->start(fd);
      watching = true;
    }
    SDL_Event e;
    if (waitEvent(e, wakeTime(model, deadline))) {
      if (fdWatch_->isSignal(e)) return {Wake::Fd, {}};
      handle(e);
    }
  }
}

void WindowPresenter::tone(double start, int hertz, double seconds) { audio_->play({start, hertz, seconds}); }

void WindowPresenter::beep(double start) { audio_->beep({start, kBeepHertz, kBeepSeconds}); }

void WindowPresenter::ringBell() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    XBell(info.info.x11.display, 0);
    XFlush(info.info.x11.display);
  }
}

namespace {

// Xlib's own handler ends the program on any protocol error. A request that
// names a window the server has just destroyed (the window manager closing
// it while an event is sent to it) is harmless; other errors go on to the
// handler that was there.
XErrorHandler previousXErrorHandler = nullptr;
int onXError(Display* display, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
  return previousXErrorHandler ? previousXErrorHandler(display, e) : 0;
}

// Opens SDL's video on the display the environment names, and only there:
// SDL would otherwise try every driver it has, each failing one saying so on
// the terminal. SDL_VIDEODRIVER, when set, is the user's own choice.
bool initVideo(std::string* whyNot) {
  auto fail = [whyNot](const std::string& why) {
    if (whyNot) *whyNot = why;
    return false;
  };
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(SDL_GetError());
  } else {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A Wayland display named by a relative name lies in XDG_RUNTIME_DIR;
    // without it the library could only complain.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool waylandReachable = wayland && *wayland && (wayland[0] == '/' || (runtime && *runtime));
    std::vector<std::string> tried;
    bool open = false;
    for (const auto& [driver, name, reachable] :
         {std::tuple{"wayland", wayland, waylandReachable}, std::tuple{"x11", x, x && *x}}) {
      if (!name || !*name) continue;
      const std::string shown = driver == std::string("x11") ? std::string(name) : "Wayland " + std::string(name);
      if (!reachable) {
        tried.push_back(shown);
        continue;
      }
      SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        open = true;
        break;
      }
      tried.push_back(shown);
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!open) {
      std::string names;
      for (const std::string& t : tried) names += (names.empty() ? "" : " or ") + t;
      return fail(names.empty() ? "no display" : "cannot open the display " + names);
    }
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::string(driver) == "x11") {
    XErrorHandler mine = onXError;
    XErrorHandler before = XSetErrorHandler(mine);
    if (before != mine) previousXErrorHandler = before;
  }
  return true;
}

}  // namespace

std::unique_ptr<Presenter> openWindowPresenter(std::string* whyNot) {
  auto fail = [whyNot](const std::string& why) -> std::unique_ptr<Presenter> {
    if (whyNot) *whyNot = why;
    return nullptr;
  };
  if (!initVideo(whyNot)) return nullptr;
  auto quit = [] { SDL_QuitSubSystem(SDL_INIT_VIDEO); };
  // SDL falls back to drivers that show nothing to anyone; unless asked for
  // by name, only a real display counts.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && driver == asked)) {
    quit();
    return fail("no display (only SDL's " + driver + " video driver)");
  }

  SDL_Rect usable{0, 0, 1280, 960};
  SDL_GetDisplayUsableBounds(0, &usable);
  const Size size = initialWindowSize({usable.w, usable.h});
  SDL_Window* window = SDL_CreateWindow("pixshell", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    std::string why = SDL_GetError();
    quit();
    return fail(why);
  }
  SDL_SetWindowMinimumSize(window, 160, 120);
  // The frame the window manager adds may push a desktop-sized window off
  // the screen: shrink to fit with it.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 &&
      (size.w + left + right > usable.w || size.h + top + bottom > usable.h)) {
    const Size fitted = initialWindowSize({usable.w - left - right, usable.h - top - bottom});
    SDL_SetWindowSize(window, fitted.w, fitted.h);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  try {
    return std::make_unique<WindowPresenter>(window);
  } catch (const std::exception& e) {
    // The presenter's destructor did not run: give back what it was handed.
    SDL_DestroyWindow(window);
    quit();
    return fail(e.what());
  }
}

}  // namespace pix
