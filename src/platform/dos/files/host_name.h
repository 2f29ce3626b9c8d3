#pragma once
// Host names are UTF-8; the Shell's screen, keys and DOS names are code page
// 437. The platform converts at its edge, both ways.
#include <string>
#include <string_view>

namespace pix {

// A host name as DOS shows it: each character in code page 437, control
// characters as the codes of their glyphs, '?' for a character code page 437
// lacks and for each byte that is not UTF-8. Pure ASCII stays as it is.
std::string dosName(std::string_view hostName);

// Text typed in code page 437 as the host spells it (UTF-8). ASCII stays.
std::string hostText(std::string_view dosText);

// A host name that a DOS name stands for: the same in code page 437, ASCII
// letters without regard to case.
bool namesMatch(std::string_view hostName, std::string_view dosName);

// The host name a file gets from a new DOS name with wildcards (REN *.TXT
// *.BAK), as applyNamePattern words it, but character by character of the
// host name: a '?' or '*' keeps the host's own characters, even those code
// page 437 lacks, so "中文.txt" becomes "中文.bak" and not "??.bak".
std::string hostNameFromPattern(std::string_view hostName, std::string_view dosPattern);

}  // namespace pix
