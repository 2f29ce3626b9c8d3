#pragma once
// The two directions of a child program's pseudo-terminal: what it prints is
// cut down to what a teletype on the emulated screen can show, and the keys
// typed on the PC keyboard become the bytes a terminal would send.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/key.h"

namespace pix {

// Turns a host program's output (UTF-8 text with VT/ANSI control sequences)
// into code page 437 bytes for Console::teletype. CR, LF, BS, TAB and BEL are
// kept; escape sequences (CSI, OSC and other strings, single-character ESC
// sequences) and other control codes are swallowed; a character without a
// code page 437 form, or a malformed UTF-8 sequence, becomes '?'. Sequences
// may be split across calls.
class TeletypeFilter {
 public:
  // Appends what the teletype should show of `in` to `out`.
  void feed(std::string_view in, std::string& out);
  // Text files on this host end lines with a lone LF: shown as CR LF.
  void setLoneLfIsNewline(bool on) { loneLf_ = on; }

 private:
  enum class State { Ground, Esc, EscIntermediate, Csi, String, StringEsc };
  void ground(unsigned char c, std::string& out);
  void control(unsigned char c, std::string& out);
  void codePoint(char32_t cp, std::string& out);
  void flushBadUtf8(std::string& out);

  State state_ = State::Ground;
  bool stringEndsAtBel_ = false;
  char32_t cp_ = 0;
  int need_ = 0;  // continuation bytes still expected
  char32_t min_ = 0;
  bool loneLf_ = false;
  bool lastCr_ = false;
};

// The bytes a terminal sends for a key: printable characters (code page 437
// above 127 as UTF-8), Enter CR, Backspace DEL, Esc, Tab, Ctrl codes, and VT
// sequences for cursor, editing and function keys. "" for a key that has none.
std::string keyBytes(const Key& key);

}  // namespace pix
