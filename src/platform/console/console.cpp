// The console services on the EGA model: screen modes, colours and palette, text
// placement, rectangles, keys, pauses and tones, each checked as the BIOS would.
#include "platform/console/console.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>

#include <algorithm>
#include <cstdio>

#include "platform/console/font.h"
#include "platform/console/line_field.h"
#include "platform/runtime_error.h"
#include "platform/trace.h"
#include "platform/unique_fd.h"

namespace pix {

namespace {
bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }
// Callers run this before they change any state, so a refused call leaves the console as it was.
void require(bool ok) {
  if (!ok) raise(err::IllegalFunctionCall);
}
// A key without a character becomes a NUL, followed by its scan code if asked for. The string is
// never empty, which lets PollKey use an empty one for "no key".
std::string keyString(const Key& k, bool withScan) {
  if (k.ch != 0) return std::string(1, char(k.ch));
  std::string s(1, '\0');
  if (withScan) s += char(k.scan);
  return s;
}
}  // namespace

Console::Console(EgaModel& model, Presenter& presenter) : model_(model), presenter_(presenter) { syncCursor(); }

// --- screen ----------------------------------------------------------------

void Console::SetScreenMode(ScreenMode mode) {
  // Setting the current mode again keeps the screen, window, cursor and colours.
  if (model_.mode() == mode) return;
  model_.setMode(mode);
  top_ = 1;
  bottom_ = 25;
  row_ = col_ = 1;
  fg_ = mode == ScreenMode::Text ? 7 : 15;
  bg_ = 0;
  trace("Mode", mode == ScreenMode::Text ? "text" : "graphics");
  syncCursor();
}

// Takes rows from 1, while the model counts from 0. Text rows are blanked in the current colours
// without the blink bit, graphics rows with attribute 0.
void Console::clearRows(int top, int bottom) {
  if (model_.mode() == ScreenMode::Graphics) {
    model_.fillTextRows(top - 1, bottom - 1, 0);
    return;
  }
  model_.fillCellRows(top - 1, bottom - 1, Cell{' ', std::uint8_t((bg_ << 4) | (fg_ & 15))});
}

// Clears the text window, not the whole screen, and puts the cursor at the window's top left.
void Console::ClearScreen() {
  clearRows(top_, bottom_);
  row_ = top_;
  col_ = 1;
  syncCursor();
}

// An empty argument leaves that colour alone. Both are checked before either is stored, so a bad
// background does not let the foreground through.
void Console::SetColours(std::optional<int> fg, std::optional<int> bg) {
  const bool graphics = model_.mode() == ScreenMode::Graphics;
  if (fg) require(inRange(*fg, 0, graphics ? 15 : 31));
  if (bg) require(inRange(*bg, 0, graphics ? 63 : 7));
  if (fg) fg_ = *fg;
  if (bg) {
    // In graphics the background is palette entry 0: pixels already drawn with attribute 0 change
    // with it, and bg_ keeps its value.
    if (graphics)
      model_.setPaletteEntry(0, std::uint8_t(*bg));
    else
      bg_ = *bg;
  }
}

void Console::SetPaletteEntry(int attribute, int value) {
  require(inRange(attribute, 0, 15) && inRange(value, 0, 63));
  model_.setPaletteEntry(attribute, std::uint8_t(value));
}

void Console::MoveCursor(int row, int column) {
  // The limits are those of the screen, not of the text window, so the cursor may stand outside
  // the window; newLine allows for that.
  require(inRange(row, 1, 25) && inRange(column, 1, 80));
  row_ = row;
  col_ = column;
  syncCursor();
}

void Console::syncCursor() {
  // A col_ of 81 means a wrap is due; the cursor is then shown on column 80.
  model_.setCursor(row_ - 1, std::min(col_, 80) - 1, model_.mode() == ScreenMode::Text);
}

void Console::drawCell(int row0, int col0, std::uint8_t ch, int fg, int bg, bool xorMode) {
  if (model_.mode() == ScreenMode::Text) {
    // Foregrounds 16 to 31 are colours 0 to 15 with the blink bit: foreground 20 on background 1
    // gives 0x10 | 4 | 0x80 = 0x94. In graphics neither blink nor bg has an effect.
    model_.setCell(row0, col0, Cell{ch, std::uint8_t((bg << 4) | (fg & 15) | (fg & 16 ? 0x80 : 0))});
    return;
  }
  model_.putCell(row0, col0, glyph(ch), std::uint8_t(fg & 15), 0, xorMode, xorMode);
}

void Console::scrollWindow() {
  if (model_.mode() == ScreenMode::Graphics) {
    model_.scrollTextRows(top_ - 1, bottom_ - 1, 0);
    return;
  }
  model_.scrollCellRows(top_ - 1, bottom_ - 1, Cell{' ', std::uint8_t((bg_ << 4) | (fg_ & 15))});
}

// Scrolls only from the window's last row. Below the window the cursor moves down to row 25 and
// stays there without scrolling.
void Console::newLine() {
  col_ = 1;
  if (row_ == bottom_)
    scrollWindow();
  else if (row_ < 25)
    ++row_;
}

// The wrap waits for the next character, so filling the last column of the bottom row does not
// scroll by itself.
void Console::putChar(std::uint8_t ch) {
  if (col_ > 80) newLine();
  drawCell(row_ - 1, col_ - 1, ch, fg_, bg_, false);
  ++col_;
}

void Console::PutText(const std::string& text) {
  // Bells take no column, so they do not count towards the width.
  const auto shown = std::count_if(text.begin(), text.end(), [](char c) { return c != 7; });
  // Text that does not fit in the rest of the row starts on a new one: 10 characters at column 71
  // still fit (70 + 10 = 80), at column 72 they move down. Text longer than a row is broken by
  // putChar.
  if (col_ > 1 && col_ - 1 + shown > 80) newLine();
  for (unsigned char c : text) {
    if (c == 7)
      Beep();
    else
      putChar(c);
  }
  syncCursor();
}

// After text that ends in column 80 the wrap is still due, so newLine moves down one row and
// leaves no blank row.
void Console::PutLine(const std::string& text) {
  PutText(text);
  newLine();
  syncCursor();
}

void Console::PutNumber(int number) {
  char buf[16];
  // A number that is not negative gets a blank in the place of the sign: 5 prints as " 5 ", -5 as
  // "-5 ".
  std::snprintf(buf, sizeof buf, number < 0 ? "%d " : " %d ", number);
  PutLine(buf);
}

void Console::DrawRect(int x1, int y1, int x2, int y2, int attribute, std::uint16_t style) {
  require(inRange(attribute, 0, 15));
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The style is used from its top bit down and then starts again.
  int bit = 15;
  auto plot = [&](int x, int y) {
    if ((style >> bit) & 1)
      if (inRange(x, 0, EgaModel::Width - 1) && inRange(y, 0, EgaModel::Height - 1))
        model_.setPixel(x, y, std::uint8_t(attribute));
    // Moves on for pixels off the screen too, so clipping does not shift the pattern on the
    // visible part.
    bit = (bit + 15) % 16;
  };
  // One walk round the outline, clockwise from the top-left corner, so the
  // style runs on unbroken from side to side and no pixel is drawn twice.
  for (int x = x1; x <= x2; ++x) plot(x, y1);
  // Starts one below the corner the top side has drawn. A 3 by 3 outline takes 3 + 2 + 2 + 1 = 8
  // pixels; the two conditions below keep a flat or one-pixel-wide rectangle from being walked
  // back over.
  for (int y = y1 + 1; y <= y2; ++y) plot(x2, y);
  if (y2 > y1)
    for (int x = x2 - 1; x >= x1; --x) plot(x, y2);
  if (x2 > x1)
    for (int y = y2 - 1; y > y1; --y) plot(x1, y);
}

void Console::FillRect(int x1, int y1, int x2, int y2, int attribute) {
  require(inRange(attribute, 0, 15));
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Clipping comes after the swaps, so it knows which edge is which. A rectangle wholly off the
  // screen ends with its first edge past its last, and the loops do not run.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, EgaModel::Width - 1);
  y2 = std::min(y2, EgaModel::Height - 1);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) model_.setPixel(x, y, std::uint8_t(attribute));
}

void Console::Interrupt10(Registers& regs) {
  const int service = regs.ax >> 8;
  if (service != 0x13) return;  // the Shell uses no other video service
  const int writeMode = regs.ax & 0xFF;
  const int attribute = regs.bx & 0xFF;
  int row0 = regs.dx >> 8, col0 = regs.dx & 0xFF;
  const char* text = regs.esbp;
  // Write modes above 1 are ignored, as is a call without a string.
  if (!text || writeMode > 1) return;
  // Text wraps at the right edge regardless of the text window, and what runs past the last row is
  // dropped without scrolling.
  for (int i = 0; i < regs.cx && row0 < EgaModel::Rows; ++i) {
    if (col0 < EgaModel::Cols) {
      const auto ch = static_cast<std::uint8_t>(text[i]);
      // The attribute byte goes into the cell unchanged. drawCell would build it anew from
      // separate colours; in graphics, bit 7 asks for XOR drawing instead.
      if (model_.mode() == ScreenMode::Text)
        model_.setCell(row0, col0, Cell{ch, std::uint8_t(attribute)});
      else
        drawCell(row0, col0, ch, attribute & 15, 0, (attribute & 0x80) != 0);
    }
    if (++col0 >= EgaModel::Cols) {
      col0 = 0;
      ++row0;
    }
  }
  if (writeMode == 1) {
    // Text that filled the last row leaves row0 one past it, so it is held at row 25.
    row_ = std::min(row0, 24) + 1;
    col_ = col0 + 1;
    syncCursor();
  }
}

void Console::BiosWriteString(const std::string& text, int row0, int col0, int attribute) {
  Registers r;
  // AH = 13h with write mode 0, which leaves the cursor where it was.
  r.ax = 0x1300;
  r.bx = std::uint16_t(attribute & 0xFF);
  r.cx = std::uint16_t(text.size());
  // Row and column share one register, a byte each: row 2, column 10 is 0x020A. A column above 255
  // would spill into the row.
  r.dx = std::uint16_t((row0 << 8) | col0);
  r.esbp = text.data();
  Interrupt10(r);
}

void Console::SetTextWindow(int top, int bottom) {
  // bottom is checked against top, so the window has at least one row.
  require(inRange(top, 1, 25) && inRange(bottom, top, 25));
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  col_ = 1;
  syncCursor();
}

void Console::SetTextWindow() { SetTextWindow(1, 25); }

void Console::teletype(std::uint8_t ch) {
  switch (ch) {
    case '\r': col_ = 1; break;
    // A line feed keeps the column, unlike newLine; returning to column 1 takes a CR.
    case '\n':
      if (row_ == bottom_)
        scrollWindow();
      else if (row_ < 25)
        ++row_;
      break;
    case '\b':
      // With a wrap due (81) this gives 80, the column of the last character drawn; from 80 it
      // gives 79. Nothing is erased.
      if (col_ > 1) col_ = std::min(col_, 80) - 1 + (col_ > 80 ? 1 : 0);
      break;
    case '\t':
      // Draws at least one blank, then stops at columns 1, 9, 17 and so on: from column 5 it fills
      // 5 to 8. At 81 it stops with the wrap still due.
      do putChar(' ');
      while ((col_ - 1) % 8 != 0 && col_ <= 80);
      break;
    case 7: Beep(); break;
    default: putChar(ch);
  }
  syncCursor();
}

void Console::teletypeGlyph(std::uint8_t ch) {
  putChar(ch);
  syncCursor();
}

// --- keys --------------------------------------------------------------------

std::optional<Key> Console::takeKey(double deadline, bool asking, bool* trapped) {
  // Keys in buffer_ have already been past the trap, so they are handed out without asking it
  // again, and the deadline plays no part.
  if (!buffer_.empty()) {
    Key k = buffer_.front();
    buffer_.pop_front();
    return k;
  }
  for (;;) {
    std::optional<Key> k = presenter_.nextKey(model_, deadline, asking);
    if (!k) return std::nullopt;
    if (!trap_.intercept(*k)) return k;
    // A key the trap takes without firing is swallowed and the wait goes on. When it fires, the
    // caller gets no key, and trapped tells this from a deadline that passed.
    if (trap_.firing()) {
      if (trapped) *trapped = true;
      return std::nullopt;
    }
  }
}

Key Console::readKey() {
  for (;;) {
    bool trapped = false;
    if (auto k = takeKey(kForever, true, &trapped)) return *k;
    // An F10 the trap took: the handler runs after this step, once the next
    // key has been read.
  }
}

std::optional<Key> Console::pollKey() {
  bool trapped = false;
  // With the present moment as deadline, only keys that have already arrived are returned.
  return takeKey(now(), true, &trapped);
}

std::string Console::WaitKey() { return keyString(readKey(), false); }

std::string Console::PollKey() {
  auto k = pollKey();
  return k ? keyString(*k, true) : std::string();
}

namespace {
// Either the Ctrl-C character or a key with neither character nor scan code.
bool isBreak(const Key& k) { return k.ch == 3 || (k.ch == 0 && k.scan == 0); }
}  // namespace

bool Console::breakPressed() {
  // An earlier wait may have put the break key in buffer_. Removing just that one keeps the others
  // in order.
  if (const auto it = std::find_if(buffer_.begin(), buffer_.end(), isBreak); it != buffer_.end()) {
    buffer_.erase(it);
    return true;
  }
  for (;;) {
    // Keys only arrive, and only those that are due: no time is waited for.
    const Presenter::WakeResult w = presenter_.waitFdOrKey(model_, -1, now());
    if (w.wake != Presenter::Wake::Key) return false;
    // Tested before the trap, so the trap cannot take a break key.
    if (isBreak(w.key)) return true;
    if (!trap_.intercept(w.key)) buffer_.push_back(w.key);
  }
}

// Keys already in buffer_ are not looked at: an Esc that was waiting before the call does not stop
// the wait.
Console::DeviceWake Console::waitDevice(int fd, short events, double seconds) {
  // The presenters wait for a readable descriptor: an epoll set is readable
  // once the device has the events asked for, a timer once the time is up.
  UniqueFd watch;
  if (fd >= 0) {
    watch = UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
    epoll_event ev{};
    ev.events = ((events & POLLIN) ? EPOLLIN : 0u) | ((events & POLLOUT) ? EPOLLOUT : 0u);
    ev.data.fd = fd;
    // A descriptor epoll will not take, such as a regular file, counts as ready, so the caller
    // goes on to use it and meets any error there.
    if (!watch || ::epoll_ctl(watch.get(), EPOLL_CTL_ADD, fd, &ev) != 0) return DeviceWake::Ready;
  } else {
    watch = UniqueFd(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC));
    itimerspec when{};
    when.it_value.tv_sec = time_t(seconds);
    // At least 1 ns, because a time of zero would disarm the timer and it would never become
    // readable. 1.5 seconds gives 1 s and 500000000 ns.
    when.it_value.tv_nsec = std::clamp(long((seconds - double(when.it_value.tv_sec)) * 1e9), 1L, 999'999'999L);
    if (!watch || ::timerfd_settime(watch.get(), 0, &when, nullptr) != 0) return DeviceWake::TimedOut;
  }
  const double deadline = now() + seconds;
  for (;;) {
    const Presenter::WakeResult w = presenter_.waitFdOrKey(model_, watch.get(), deadline);
    // The descriptor watched without a device is the timer, so its becoming readable means the
    // time is up.
    if (w.wake == Presenter::Wake::Fd) return fd >= 0 ? DeviceWake::Ready : DeviceWake::TimedOut;
    if (w.wake == Presenter::Wake::Deadline) return DeviceWake::TimedOut;
    if (trap_.intercept(w.key)) return DeviceWake::Stopped;
    // Stored before the Esc test, so that Esc ends the wait and is still there for the next read.
    buffer_.push_back(w.key);
    if (w.key.ch == 27) return DeviceWake::Stopped;
  }
}

// A key does not shorten this wait: it is stored, or taken by the trap, and the loop goes on until
// the clock reaches t.
void Console::waitUntil(double t) {
  while (now() < t) {
    std::optional<Key> k = presenter_.nextKey(model_, t, false);
    if (k && !trap_.intercept(*k)) buffer_.push_back(*k);
  }
}

void Console::Pause(double seconds) {
  require(seconds >= 0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", seconds);
  trace("Pause", buf);
  // An unread key ends the pause before it starts, and stays unread.
  if (!buffer_.empty()) return;
  const double deadline = now() + seconds;
  bool trapped = false;
  // The key that ends the pause stays in the keyboard buffer for the next read.
  if (auto k = takeKey(deadline, true, &trapped)) buffer_.push_front(*k);
}

std::optional<std::string> Console::editLine(std::size_t maxLength) {
  LineField field(*this, maxLength);
  for (;;) {
    bool trapped = false;
    std::optional<Key> k = takeKey(kForever, true, &trapped);
    if (!k) {
      // The trap fired: the edit is dropped, and the empty result sets this apart from an empty
      // line the user entered.
      if (trapped) {
        field.abandon();
        return std::nullopt;
      }
      continue;
    }
    if (field.key(*k)) return field.finish();
  }
}

// Asks again until parseField accepts the line. If the trap ends the edit, the result is an empty
// string.
std::string Console::ReadField() {
  for (;;) {
    PutText("? ");
    std::optional<std::string> line = editLine(255);
    if (!line) return std::string();
    if (std::optional<std::string> value = parseField(*line)) return *value;
    PutLine("Redo from start");
  }
}

// A line the trap took away and an empty line both come back as an empty string.
std::string Console::ReadWholeLine() { return editLine(255).value_or(std::string()); }

// --- sound -------------------------------------------------------------------

double Console::scheduleSound(double seconds) {
  // The sound is handed over before the wait for the one sounding, at the
  // moment that one ends: the device then has it in time to join the two,
  // however late this program wakes.
  const double start = std::max(now(), soundEnd_);
  // With now at 10.0 and a sound lasting until 10.2, a 0.25 s beep starts at 10.2 and soundEnd_
  // becomes 10.45. With nothing sounding, the start is now.
  soundEnd_ = start + seconds;
  return start;
}

void Console::Beep() {
  const double start = scheduleSound(kBeepSeconds);
  presenter_.beep(start);
  // Waits for the start of this sound, not its end, so the program runs on while it plays and at
  // most one sound is queued behind another.
  waitUntil(start);
  trace("Beep");
}

void Console::Tone(int hertz, int ticks) {
  require(inRange(hertz, 37, 32767) && inRange(ticks, 0, 65535));
  // A tick is 1/18.2 s, so 9 ticks last about 0.49 s.
  const double seconds = ticks / kTicksPerSecond;
  const double start = scheduleSound(seconds);
  presenter_.tone(start, hertz, seconds);
  waitUntil(start);
  trace("Tone", std::to_string(hertz) + " " + std::to_string(ticks));
}

// Cursor helpers for the line field.
void Console::placeCell(int row, int col, std::uint8_t ch) { drawCell(row - 1, col - 1, ch, fg_, bg_, false); }

// Moves the console's own cursor along with the one shown, so output after an edit goes on from
// there. No range check is made here, unlike in MoveCursor.
void Console::setCursorAt(int row, int col, bool showInGraphics) {
  row_ = row;
  col_ = col;
  model_.setCursor(row - 1, std::min(col, 80) - 1, showInGraphics || model_.mode() == ScreenMode::Text);
}

// Moves the picture but not row_ or col_; the caller has to allow for the rows having moved up.
void Console::scrollForEdit() { scrollWindow(); }

}  // namespace pix
