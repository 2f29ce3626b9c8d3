#pragma once
// The terminal device: what its description says (mode strings, key
// sequences, colours) and taking it over and giving it back, on every way
// out of the program, signals included.
#include <string>

#include "platform/presenters/cell_art.h"
#include "platform/presenters/term_colour.h"
#include "platform/presenters/term_keys.h"

namespace pix {

struct TermCaps {
  std::string enter;  // alternate screen, keypad transmit, cursor hidden
  std::string leave;  // the reverse, colours reset
  std::string clear;
  std::string resetColours;
  std::string hideCursor, showCursor;
  std::string reverse;     // reverse video on; resetColours turns it off
  bool canResize = false;  // may be asked to change its size (xterm's window operation)
  KeyMap keys;
  ColourDepth depth = ColourDepth::Basic16;
  CellCharset charset = CellCharset::Full;
};

// Reads the terminfo description of `term` for the terminal on fd. false,
// with the reason, when there is none or it cannot address the cursor.
bool loadTermCaps(const char* term, const char* colorterm, int fd, TermCaps& caps, std::string* whyNot);

// Events the signal handlers leave for the presenter.
struct TtyEvents {
  bool resized = false;
  bool continued = false;  // back from a stop: the terminal must be taken again
};

// Raw input, the alternate screen and the handlers that give the terminal
// back. One at a time in a process.
class TtySession {
 public:
  TtySession(int inFd, int outFd, const TermCaps& caps);
  ~TtySession();
  TtySession(const TtySession&) = delete;
  TtySession& operator=(const TtySession&) = delete;

  // Raw modes, the alternate screen, the handlers. Taking it again sets the
  // modes afresh. false, with the reason, when they cannot be read or set.
  bool take(std::string* whyNot);
  void giveBack();
  bool taken() const;

  // Readable when a signal left an event.
  int wakeFd() const { return wake_[0]; }
  TtyEvents drainEvents();

  // Columns and rows; 0 when the terminal does not say.
  void size(int& cols, int& rows) const;

  // Bytes sent after the usual ones whenever the terminal is given back
  // for good (its size restored, say).
  void alsoOnLeave(const std::string& bytes);

 private:
  int in_, out_;
  std::string enter_, leave_;
  int wake_[2] = {-1, -1};
  bool handlers_ = false;
};

// Writes all of s to fd (retrying after signals); false when it cannot.
bool writeAll(int fd, const std::string& s);

}  // namespace pix
