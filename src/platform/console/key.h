#pragma once
#include <cstdint>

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

inline constexpr Key keyEnter{13, scan::Enter};
inline constexpr Key keyEsc{27, scan::Esc};
inline constexpr Key keyF10{0, scan::F10};

}  // namespace pix
