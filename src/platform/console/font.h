#pragma once
// The 8x14 code page 437 font, built into the binary from a console font at
// build time. Each glyph is 14 rows of 8 pixels, the leftmost pixel in bit 7.
#include <array>
#include <cstdint>

namespace pix {

using Glyph = std::array<std::uint8_t, 14>;

const Glyph& glyph(std::uint8_t code);

// Unicode code point of a code page 437 character (0 reads as a blank).
char32_t cp437ToUnicode(std::uint8_t code);
// The code page 437 character for a code point, or -1 when it has none.
int unicodeToCp437(char32_t cp);

}  // namespace pix
