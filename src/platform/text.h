#pragma once
#include <string>

namespace pix {

// DOS-style case conversion: ASCII letters only, every other byte kept.
std::string lowerCase(std::string s);
std::string upperCase(std::string s);

// UTF-8 encoding of one code point (an invalid one as U+FFFD).
std::string utf8(char32_t cp);

}  // namespace pix
