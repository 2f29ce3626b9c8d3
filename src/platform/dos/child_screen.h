#pragma once
// The terminal a child program runs in. libvterm reads what the program
// prints; its cursor moves, erases, scrolls, colours and alternate screen are
// drawn into the console's text window: cells on the text screen, glyphs on
// the graphics screen. Keys become the sequences that terminal sends. The
// program starts at the console's cursor in the console's colours, so plain
// output looks as it did on a teletype.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

#include "platform/console/ega_model.h"
#include "platform/console/key.h"

namespace pix {

class Console;

class ChildScreen {
 public:
  // The terminfo entry that describes what this terminal understands.
  static constexpr const char* kTermName = "xterm-256color";
  static constexpr int kCols = EgaModel::Cols;

  explicit ChildScreen(Console& console);
  ~ChildScreen();
  ChildScreen(const ChildScreen&) = delete;
  ChildScreen& operator=(const ChildScreen&) = delete;

  // Rows of the terminal: those of the console's text window.
  int rows() const { return rows_; }

  // Output of the child, in any pieces.
  void feed(std::string_view bytes);
  // A key typed on the PC keyboard.
  void key(const Key& k);
  // What the terminal has to send to the child (keys, answers to queries).
  std::string takeInput();
  // The child has ended: the main screen is back if it left the alternate
  // one on, and the console's cursor is where the child's was.
  void finish();

  // Callbacks of libvterm's state layer.
  struct Bridge;

 private:
  struct Pen {
    std::uint8_t fg = 7, bg = 0;
    bool blink = false;
  };
  void putGlyph(int row, int col, std::uint8_t ch, int width);
  void erase(int top, int bottom, int left, int right);
  void move(int destRow, int destCol, int srcRow, int srcCol, int rows, int cols);
  bool scrollUp(int top, int bottom, int by);
  void setAltScreen(bool on);
  void showCursor();
  std::uint8_t textAttr() const { return std::uint8_t(((pen_.bg & 7) << 4) | (pen_.fg & 15) | (pen_.blink ? 0x80 : 0)); }

  Console& console_;
  EgaModel& model_;
  const bool graphics_;
  const int top0_;  // the window's first row on the screen, from 0
  int rows_;
  VTerm* vt_ = nullptr;
  VTermState* state_ = nullptr;
  std::string input_;
  bool priming_ = false;  // placing the cursor at start: nothing is drawn

  // The pen as libvterm reports it, and what it draws with.
  struct VtPen {
    bool bold = false, reverse = false, blink = false;
    VTermColor fg{}, bg{};
  } vtPen_;
  std::uint8_t defaultFg_, defaultBg_;
  bool vtPenBlinkDefault_ = false;
  Pen pen_;
  void updatePen();
  std::uint8_t colourAttr(const VTermColor& c, bool foreground) const;

  int cursorRow_ = 0, cursorCol_ = 0;
  bool cursorVisible_ = true;
  bool phantom_ = false;  // the last glyph filled the line's last column

  bool alt_ = false;
  std::vector<Cell> savedCells_;
  std::vector<std::uint8_t> savedPixels_;
};

}  // namespace pix
