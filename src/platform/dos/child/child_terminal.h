#pragma once
// Host text cut down to what a teletype on the emulated screen can show.
#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace pix
