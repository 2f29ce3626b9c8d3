#pragma once
// A keystroke as the PC keyboard BIOS reports it, and the scan codes the Shell names.
#include <cstdint>
#include <optional>

namespace pix {

// A keystroke as the PC keyboard BIOS reports it: a character code and a scan
// code. Keys without a character (function and cursor keys) have code 0.
struct Key {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

namespace scan {
inline constexpr std::uint8_t Esc = 0x01, Backspace = 0x0E, Tab = 0x0F, Enter = 0x1C, Space = 0x39;
inline constexpr std::uint8_t F1 = 0x3B, F10 = 0x44, F11 = 0x85, F12 = 0x86;
inline constexpr std::uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D;
inline constexpr std::uint8_t End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
// Scan code of function key n (1..12).
constexpr std::uint8_t function(int n) { return n <= 10 ? std::uint8_t(F1 + n - 1) : std::uint8_t(F11 + n - 11); }
}  // namespace scan

// Alt with a letter or a digit of the top row: a key without a character, as
// on a PC. Letters keep their own scan code; the BIOS gives the digits codes
// of their own (Alt+1 .. Alt+0 are 0x78 .. 0x81). nullopt for other keys.
constexpr std::optional<Key> altKey(char c) {
  constexpr std::uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') return Key{0, kLetters[c - 'a']};
  if (c >= '1' && c <= '9') return Key{0, std::uint8_t(0x78 + (c - '1'))};
  if (c == '0') return Key{0, 0x81};
  return std::nullopt;
}

inline constexpr Key keyEnter{13, scan::Enter};
inline constexpr Key keyEsc{27, scan::Esc};
inline constexpr Key keyF10{0, scan::F10};
// Ctrl-Break: the BIOS puts a key of code 0 and scan code 0 into the buffer.
inline constexpr Key keyCtrlBreak{0, 0};

}  // namespace pix
