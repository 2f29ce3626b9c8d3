#pragma once
#include <string>

namespace pix {

// DOS-style case conversion: ASCII letters only, every other byte kept.
std::string lowerCase(std::string s);
std::string upperCase(std::string s);

}  // namespace pix
