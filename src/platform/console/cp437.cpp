// Code page 437 to Unicode and back, through a sorted reverse table.
#include <algorithm>
#include <array>
#include <utility>

#include "platform/console/cp437_table.h"
#include "platform/console/font.h"

namespace pix {

char32_t cp437ToUnicode(std::uint8_t code) { return code == 0 ? U' ' : cp437::kToUnicode[code]; }

namespace {

// Code points sorted for a binary search; the control codes and DEL also stand
// for themselves, and a few look-alike letters share a cell (sharp s and beta,
// micro and mu, epsilon and element-of, omega and the ohm sign).
struct ReverseTable {
  std::array<std::pair<char32_t, std::uint8_t>, 256 + 32 + 1 + 4> entries{};
  std::size_t size = 0;

  ReverseTable() {
    auto add = [this](char32_t cp, int code) { entries[size++] = {cp, std::uint8_t(code)}; };
    for (int code = 0; code < 256; ++code) add(cp437::kToUnicode[code], code);
    for (int code = 1; code < 32; ++code) add(char32_t(code), code);
    add(0x7F, 0x7F);
    add(0x03B2, 0xE1);
    add(0x03BC, 0xE6);
    add(0x2208, 0xEE);
    add(0x2126, 0xEA);
    std::sort(entries.begin(), entries.begin() + size);
  }
};

}  // namespace

int unicodeToCp437(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return int(cp);
  static const ReverseTable table;
  auto end = table.entries.begin() + table.size;
  auto it = std::lower_bound(table.entries.begin(), end, std::pair<char32_t, std::uint8_t>{cp, 0});
  return it != end && it->first == cp ? it->second : -1;
}

}  // namespace pix
