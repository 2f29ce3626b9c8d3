#pragma once
// The console services of an EGA PC: graphics and text screens, colours and
// palette, text placement, rectangles, the video BIOS write-string service,
// keys, line input, a text window, bell, tones, pauses and the F10 trap.
// Every wait goes through the presenter's clock.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/console/bios.h"
#include "platform/console/ega_model.h"
#include "platform/console/key.h"
#include "platform/console/key_trap.h"
#include "platform/console/presenter.h"

namespace pix {

class Console {
 public:
  static constexpr double kTicksPerSecond = 18.2;
  static constexpr int kBeepHertz = 800;
  static constexpr double kBeepSeconds = 0.25;

  Console(EgaModel& model, Presenter& presenter);

  // --- the operations the Shell uses (rows and columns from 1) -------------
  void SetScreenMode(ScreenMode mode);
  void ClearScreen();
  void SetColours(std::optional<int> fg, std::optional<int> bg);
  void SetPaletteEntry(int attribute, int value);
  void MoveCursor(int row, int column);
  void PutText(const std::string& text);
  void PutLine(const std::string& text);
  void PutNumber(int number);
  void DrawRect(int x1, int y1, int x2, int y2, int attribute, std::uint16_t style);
  void FillRect(int x1, int y1, int x2, int y2, int attribute);
  // INT 10h: AH=13h write string (AL write mode 0), BL attribute, CX length,
  // DH/DL row/column from 0, ES:BP the string. Registers are in and out.
  void Interrupt10(Registers& regs);
  void BiosWriteString(const std::string& text, int row0, int col0, int attribute);
  std::string WaitKey();
  std::string PollKey();
  std::string ReadField();
  std::string ReadWholeLine();
  void SetTextWindow(int top, int bottom);
  void SetTextWindow();
  void Beep();
  void Tone(int hertz, int ticks);
  void Pause(double seconds);
  KeyTrap& keyTrap() { return trap_; }

  // --- for the command processor and child programs ------------------------
  // One character as a teletype shows it: CR, LF, BS, TAB and BEL act, every
  // other code is drawn.
  void teletype(std::uint8_t ch);
  // One character drawn as its glyph at the cursor as the teletype draws
  // text, whatever its code: a host name may hold a control character.
  void teletypeGlyph(std::uint8_t ch);
  // A line edited at the cursor (printable keys, Backspace, Left, Right, Home,
  // End, Del, Esc clears); Enter ends it. nullopt when the F10 trap took the
  // edit away. The cursor goes to the next line after Enter.
  std::optional<std::string> editLine(std::size_t maxLength);
  // The next key, waiting for it (F10 is taken by the trap when it is on).
  Key readKey();
  // Keys that have arrived and are unread.
  std::optional<Key> pollKey();
  // A key that arrived while the platform had no use for it (a program being
  // ended by Ctrl-Break): it stays unread, after those already waiting, for
  // whoever reads next. F10 goes to the trap, as from the keyboard.
  void keepKey(const Key& k) {
    if (!trap_.intercept(k)) buffer_.push_back(k);
  }
  // Whether Ctrl-C or Ctrl-Break has been pressed (and is now taken): asked
  // between two lines of a batch file. Every other key that has arrived stays
  // unread, in order, for whoever reads next.
  bool breakPressed();
  // Waits up to `seconds` for `events` (POLLIN, POLLOUT) on a device, or with
  // fd < 0 for the time to pass, with the keyboard live: Esc (left unread
  // for the Shell) or a key the F10 trap takes ends the wait early; other
  // keys stay unread, in order.
  enum class DeviceWake { Ready, TimedOut, Stopped };
  DeviceWake waitDevice(int fd, short events, double seconds);
  // Waits until the time, letting keys arrive.
  void waitUntil(double t);
  double now() { return presenter_.now(); }
  Presenter& presenter() { return presenter_; }
  EgaModel& model() { return model_; }
  // The cursor, from 1.
  int row() const { return row_; }
  int column() const { return col_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  int windowTop() const { return top_; }
  int windowBottom() const { return bottom_; }
  // Shows what changed.
  void present() { presenter_.present(model_); }

  // --- for the line field ----------------------------------------------------
  void placeCell(int row, int col, std::uint8_t ch);
  void setCursorAt(int row, int col, bool showInGraphics);
  void scrollForEdit();
  void lineEnd() {
    newLine();
    syncCursor();
  }

 private:
  std::optional<Key> takeKey(double deadline, bool asking, bool* trapped);
  void newLine();
  void scrollWindow();
  void putChar(std::uint8_t ch);
  void drawCell(int row0, int col0, std::uint8_t ch, int fg, int bg, bool xorMode);
  void clearRows(int top, int bottom);
  // Where the next sound of that length starts: when the sounding one ends.
  double scheduleSound(double seconds);
  void syncCursor();

  EgaModel& model_;
  Presenter& presenter_;
  KeyTrap trap_;
  std::deque<Key> buffer_;
  int row_ = 1, col_ = 1;  // col_ 81: a wrap is due before the next character
  int top_ = 1, bottom_ = 25;
  int fg_ = 7, bg_ = 0;
  double soundEnd_ = 0;  // when the sounding tone or beep ends
};

}  // namespace pix
