#pragma once
// Text helpers shared by the platform: DOS case conversion and UTF-8.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace pix {

// DOS-style case conversion: ASCII letters only, every other byte kept.
std::string lowerCase(std::string s);
std::string upperCase(std::string s);

// UTF-8 encoding of one code point (an invalid one as U+FFFD).
std::string utf8(char32_t cp);

// The code point of the UTF-8 sequence at s[i] and its length in bytes, or
// length 0 where the bytes there are no well-formed sequence (overlong,
// surrogate, cut short, beyond U+10FFFF).
std::pair<char32_t, std::size_t> utf8At(std::string_view s, std::size_t i);

}  // namespace pix
