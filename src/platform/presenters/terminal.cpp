// The terminal presenter: the screen in the terminal the Shell was started in, its
// keys, resizing and bell.
#include "platform/presenters/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>

#include "platform/console/font.h"
#include "platform/console/snapshot.h"
#include "platform/presenters/cell_art.h"
#include "platform/presenters/paste.h"
#include "platform/presenters/term_screen.h"
#include "platform/presenters/terminal_open.h"
#include "platform/presenters/terminal_tty.h"

namespace pix {

namespace {

// A lone ESC with nothing after it for this long is the Esc key; the bytes of
// one escape sequence arrive much closer together.
constexpr double kEscapeWaitSeconds = 0.05;
// How long a terminal asked to resize itself may take to do it.
constexpr double kResizeWaitSeconds = 0.3;

int msUntil(double until, double now) {
  if (std::isinf(until)) return -1;
  const double ms = std::ceil((until - now) * 1000.0);
  return ms <= 0 ? 0 : ms >= INT_MAX ? INT_MAX : int(ms);
}

bool showsAsBlank(char32_t u) { return u == U' ' || u == 0xA0 || u < 0x20 || (u >= 0x7F && u < 0xA0); }

class TerminalPresenter final : public Presenter {
 public:
  TerminalPresenter(const TerminalSetup& s, const TermCaps& caps)
      : in_(s.inFd),
        out_(s.outFd),
        caps_(caps),
        tty_(s.inFd, s.outFd, caps),
        writer_(caps.depth, caps.hideCursor, caps.showCursor, caps.reverse, caps.resetColours),
        start_(std::chrono::steady_clock::now()) {}

  bool start(std::string* whyNot) {
    if (!tty_.take(whyNot)) return false;
    checkSize();
    return true;
  }

  double now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  void present(EgaModel& model) override {
    const auto damage = model.takeDamage();
    if (allStale_ || damage.any()) wantChanged_ = true;
    for (int i = 0; i < kTermCols * kTermRows; ++i)
      if (allStale_ || damage.test(i)) {
        want_[i] = terminalCellFor(model, i / kTermCols, i % kTermCols, caps_.charset);
        if (caps_.depth == ColourDepth::None) want_[i] = withoutColour(want_[i], model.colourOf(0));
      }
    allStale_ = false;
    if (tooSmall_) return;
    const TermCursor cursor{model.cursorRow(), model.cursorCol(), model.cursorVisible()};
    // The screen is asked for often with nothing new (before every wait):
    // the writer would compare every cell to write nothing.
    if (!needClear_ && !wantChanged_ && cursor == lastCursor_) return;
    std::string out;
    if (needClear_) {
      out = caps_.resetColours + caps_.clear;
      writer_.forget();
      needClear_ = false;
    }
    out += writer_.update(want_, cursor);
    wantChanged_ = false;
    lastCursor_ = cursor;
    if (!out.empty()) writeAll(out_, out);
  }

  std::optional<Key> nextKey(EgaModel& model, double deadline, bool /*asking*/) override {
    present(model);
    if (!heldForShell_.empty()) {
      input_.insert(0, heldForShell_);
      heldForShell_.clear();
    }
    pasted_.insert(pasted_.begin(), heldPasted_.begin(), heldPasted_.end());
    heldPasted_.clear();
    Key k;
    if (wait(model, -1, deadline, k) == Wake::Key) return k;
    return std::nullopt;
  }

  WakeResult waitFdOrKey(EgaModel& model, int fd, double deadline) override {
    present(model);
    Key k;
    const Wake w = wait(model, fd, deadline, k);
    return WakeResult{w, k};
  }

  // Keys typed before the child started are the Shell's: they wait, in
  // front of any typed later, until the Shell asks for a key again. So do
  // the keys of a paste that are still to be typed (a pasted line that
  // starts a program, and the lines after it).
  void beginChild() override {
    for (pollfd p{in_, POLLIN, 0}; ::poll(&p, 1, 0) > 0 && p.revents; p.revents = 0) readInput();
    heldForShell_ += input_;
    input_.clear();
    heldPasted_.insert(heldPasted_.end(), pasted_.begin(), pasted_.end());
    pasted_.clear();
  }

  // The terminal has no tone generator; its bell is the beep.
  void tone(double, int, double) override {}
  void beep(double start) override {
    if (start <= now())
      writeAll(out_, "\a");
    else
      bells_.push_back(start);
  }

  void suspend() override { tty_.giveBack(); }
  void resume() override {
    tty_.take(nullptr);
    needClear_ = true;
    checkSize();
  }

 private:
  Wake wait(EgaModel& model, int fd, double deadline, Key& key) {
    bool polled = false;
    for (;;) {
      if (std::optional<Key> k = bufferedKey()) {
        key = *k;
        return Wake::Key;
      }
      const double t = now();
      if (polled && t >= deadline) return Wake::Deadline;
      double until = input_.empty() ? deadline : std::min(deadline, lastInput_ + kEscapeWaitSeconds);
      while (!bells_.empty() && bells_.front() <= t) {
        writeAll(out_, "\a");
        bells_.pop_front();
      }
      if (!bells_.empty()) until = std::min(until, bells_.front());
      if (resizeAnswerBy_) {
        if (t >= *resizeAnswerBy_) {
          // The terminal did not take the size it was asked for.
          resizeAnswerBy_.reset();
          if (tooSmall_) showTooSmall();
        } else {
          until = std::min(until, *resizeAnswerBy_);
        }
      }
      pollfd fds[3] = {{in_, POLLIN, 0}, {tty_.wakeFd(), POLLIN, 0}, {fd, POLLIN, 0}};
      const int n = ::poll(fds, fd >= 0 ? 3 : 2, msUntil(until, t));
      polled = true;
      if (n < 0) {
        if (errno == EINTR) continue;
        throw CloseRequested{0};
      }
      if (fds[1].revents & POLLIN) handleEvents(model);
      if (fds[0].revents) readInput();
      if (fd >= 0 && fds[2].revents) return Wake::Fd;
    }
  }

  std::optional<Key> bufferedKey() {
    const bool final = now() - lastInput_ >= kEscapeWaitSeconds;
    for (;;) {
      if (!pasted_.empty()) {
        const Key k = pasted_.front();
        pasted_.pop_front();
        return k;
      }
      if (input_.empty()) return std::nullopt;
      if (inPaste_) {
        const PasteText p = decodePaste(input_);
        for (const Key& k : pasteKeys(std::string_view(input_).substr(0, p.textLength))) pasted_.push_back(k);
        input_.erase(0, p.consumed);
        inPaste_ = !p.ended;
        if (inPaste_ && pasted_.empty()) return std::nullopt;  // the rest is on its way
        continue;
      }
      const Decoded d = decodeKey(input_, caps_.keys, final);
      if (d.status == Decoded::NeedMore) return std::nullopt;
      input_.erase(0, d.consumed);
      if (d.status == Decoded::Paste) inPaste_ = true;
      if (d.status == Decoded::Got) return d.key;
    }
  }

  void readInput() {
    char buf[256];
    const ssize_t n = ::read(in_, buf, sizeof buf);
    if (n > 0) {
      input_.append(buf, std::size_t(n));
      lastInput_ = now();
      return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // The terminal went away.
    throw CloseRequested{0};
  }

  void handleEvents(EgaModel& model) {
    const TtyEvents ev = tty_.drainEvents();
    if (ev.continued) {
      tty_.take(nullptr);
      needClear_ = true;
    }
    if (ev.resized || ev.continued) {
      needClear_ = true;
      checkSize();
      present(model);
    }
  }

  void checkSize() {
    int cols = 0, rows = 0;
    tty_.size(cols, rows);
    const bool known = cols > 0 && rows > 0;
    tooSmall_ = known && (cols < kTermCols || rows < kTermRows);
    if (!tooSmall_) {
      resizeAnswerBy_.reset();
      return;
    }
    // Most terminals open at 80x24: ask for the size (once; the user may
    // have reasons for theirs), give the answer a moment, and put the old
    // size back on the way out.
    if (caps_.canResize && !askedResize_) {
      askedResize_ = true;
      char ask[32], back[32];
      std::snprintf(ask, sizeof ask, "\x1b[8;%d;%dt", std::max(rows, kTermRows), std::max(cols, kTermCols));
      std::snprintf(back, sizeof back, "\x1b[8;%d;%dt", rows, cols);
      tty_.alsoOnLeave(back);
      writeAll(out_, ask);
      resizeAnswerBy_ = now() + kResizeWaitSeconds;
      return;
    }
    if (!resizeAnswerBy_) showTooSmall();
  }

  void showTooSmall() {
    int cols = 0, rows = 0;
    tty_.size(cols, rows);
    std::string line =
        "Please enlarge the terminal to 80x25 (it is " + std::to_string(cols) + "x" + std::to_string(rows) + ")";
    if (int(line.size()) > cols) line.resize(std::size_t(cols));
    writeAll(out_, caps_.resetColours + caps_.clear + caps_.hideCursor + line);
    writer_.forget();
    needClear_ = true;
  }

  int in_, out_;
  TermCaps caps_;
  TtySession tty_;
  ScreenWriter writer_;
  TermCells want_{};
  bool allStale_ = true;
  bool needClear_ = true;
  bool wantChanged_ = true;  // since the writer last brought the terminal up to it
  TermCursor lastCursor_;
  bool tooSmall_ = false;
  bool askedResize_ = false;
  std::optional<double> resizeAnswerBy_;
  std::deque<double> bells_;  // rung when their time comes  // waiting for the size asked for until then
  std::string input_;
  bool inPaste_ = false;        // input_ is pasted text up to the paste's end marker
  std::deque<Key> pasted_;      // keys of a paste, typed one by one
  std::deque<Key> heldPasted_;  // what of a paste was left when a child started
  std::string heldForShell_;
  double lastInput_ = -1;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

CellArt terminalCellFor(const EgaModel& model, int row0, int col0, CellCharset charset) {
  const CellReading reading = readCell(model, row0, col0);
  if (reading.isGlyph && cellCharsetHas(charset, cp437ToUnicode(reading.code))) {
    const char32_t u = cp437ToUnicode(reading.code);
    return showsAsBlank(u) ? CellArt{U' ', reading.bg, reading.bg} : CellArt{u, reading.fg, reading.bg};
  }
  CellPixels pixels;
  model.renderCell(row0, col0, pixels);
  // The edges of the cells around it, for outlines that turn across a cell's edge.
  constexpr int W = EgaModel::CellW, H = EgaModel::CellH;
  CellSurround around;
  CellPixels next;
  if (row0 > 0) {
    model.renderCell(row0 - 1, col0, next);
    around.above.emplace();
    for (int x = 0; x < W; ++x) (*around.above)[x] = next[(H - 1) * W + x];
  }
  if (row0 + 1 < EgaModel::Rows) {
    model.renderCell(row0 + 1, col0, next);
    around.below.emplace();
    for (int x = 0; x < W; ++x) (*around.below)[x] = next[x];
  }
  if (col0 > 0) {
    model.renderCell(row0, col0 - 1, next);
    around.left.emplace();
    for (int y = 0; y < H; ++y) (*around.left)[y] = next[y * W + W - 1];
  }
  if (col0 + 1 < EgaModel::Cols) {
    model.renderCell(row0, col0 + 1, next);
    around.right.emplace();
    for (int y = 0; y < H; ++y) (*around.right)[y] = next[y * W];
  }
  return chooseCellArt(pixels, (row0 + col0) % 2 == 1, charset, &around);
}

std::unique_ptr<Presenter> openTerminalPresenterOn(const TerminalSetup& setup, std::string* whyNot) {
  TermCaps caps;
  if (!loadTermCaps(setup.term, setup.colorterm, setup.outFd, caps, whyNot)) return nullptr;
  auto p = std::make_unique<TerminalPresenter>(setup, caps);
  if (!p->start(whyNot)) return nullptr;
  return p;
}

std::unique_ptr<Presenter> openTerminalPresenter(std::string* whyNot) {
  if (!::isatty(STDIN_FILENO)) {
    if (whyNot) *whyNot = "standard input is not a terminal";
    return nullptr;
  }
  if (!::isatty(STDOUT_FILENO)) {
    if (whyNot) *whyNot = "standard output is not a terminal";
    return nullptr;
  }
  TerminalSetup setup;
  setup.term = std::getenv("TERM");
  setup.colorterm = std::getenv("COLORTERM");
  return openTerminalPresenterOn(setup, whyNot);
}

}  // namespace pix
