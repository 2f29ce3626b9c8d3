#pragma once
// The terminal a child program runs in. libvterm reads what the program
// prints; its cursor moves, erases, scrolls, colours and alternate screen are
// drawn into the console's text window: cells on the text screen, glyphs on
// the graphics screen. Keys become the sequences that terminal sends. The
// program starts at the console's cursor in the console's colours, so plain
// output looks as it did on a teletype.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

#include "platform/console/ega_model.h"
#include "platform/console/key.h"
#include "platform/dos/child/child_surface.h"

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
  void putGlyph(int row, int col, std::uint8_t ch, int width);
  void setAltScreen(bool on);
  void updatePen();
  std::uint8_t colourAttr(const VTermColor& c, bool foreground) const;
  void showCursor();

  Console& console_;
  EgaModel& model_;
  const bool graphics_;
  const int top0_;  // the window's first row on the screen, from 0
  const int rows_;
  std::unique_ptr<ChildSurface> surface_;
  VTerm* vt_ = nullptr;
  VTermState* state_ = nullptr;
  std::string input_;
  bool priming_ = false;  // placing the cursor at start: nothing is drawn

  // The pen as libvterm reports it, and the colours it draws in.
  struct VtPen {
    bool bold = false, reverse = false, blink = false;
    VTermColor fg{}, bg{};
  } vtPen_;
  std::uint8_t defaultFg_ = 7, defaultBg_ = 0;
  bool defaultBlink_ = false;
  ChildPen pen_;

  int cursorRow_ = 0, cursorCol_ = 0;
  bool cursorVisible_ = true;
  bool phantom_ = false;  // the last glyph filled the line's last column
  bool alt_ = false;
};

}  // namespace pix
