// Host names (UTF-8) as DOS names (code page 437) and back, and matching a DOS
// name against a folder's entries.
#include "platform/dos/files/host_name.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/console/font.h"
#include "platform/text.h"

namespace pix {

namespace {

// Converts names between UTF-8 and code page 437, compares them, and builds new host names from
// patterns. Comparison takes place in code page 437, after dosName has converted the host name.
// Pattern renaming stays on the host side instead: both names are split into halves, and the
// host's characters are copied through without a conversion that could lose them.
bool pureAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Folds ASCII only, so accented letters that differ in case stay different names.
char folded(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// A host name cut into its characters: each UTF-8 sequence, or a lone byte
// that is not UTF-8.
std::vector<std::string_view> hostCharacters(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < s.size();) {
    // utf8At gives length 0 for a byte that is not UTF-8; counting it as 1 keeps the byte and
    // moves the loop on.
    const std::size_t len = std::max<std::size_t>(utf8At(s, i).second, 1);
    out.push_back(s.substr(i, len));
    i += len;
  }
  return out;
}

// Pattern position i stands for character i of the name, and whatever follows a '*' is ignored.
// "report" with "a?c*" gives 'a', then 'e', then 'c', then the rest from position 3: "aecort". A
// '?' past the end of the name adds nothing.
std::string patternedHalf(const std::vector<std::string_view>& name, std::string_view pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') {
      for (std::size_t j = i; j < name.size(); ++j) out += name[j];
      break;
    }
    if (pattern[i] != '?')
      out += hostText(pattern.substr(i, 1));
    else if (i < name.size())
      out += name[i];
  }
  return out;
}

// Splits at the last dot: "a.tar.gz" gives "a.tar" and "gz". Without a dot the second half is
// empty.
std::pair<std::string_view, std::string_view> halves(std::string_view s) {
  const std::size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

}  // namespace

std::string hostNameFromPattern(std::string_view hostName, std::string_view dosPattern) {
  const auto [base, ext] = halves(hostName);
  const auto [patBase, patExt] = halves(dosPattern);
  const std::string newBase = patternedHalf(hostCharacters(base), patBase);
  const std::string newExt = patternedHalf(hostCharacters(ext), patExt);
  // An empty extension takes its dot along, so "a.txt" with the pattern "*" becomes "a".
  return newExt.empty() ? newBase : newBase + "." + newExt;
}

std::string dosName(std::string_view hostName) {
  if (pureAscii(hostName)) return std::string(hostName);
  std::string out;
  out.reserve(hostName.size());
  for (std::size_t i = 0; i < hostName.size();) {
    const auto [cp, len] = utf8At(hostName, i);
    if (len == 0) {
      out += '?';
      ++i;
      continue;
    }
    const int code = unicodeToCp437(cp);
    out += code > 0 ? char(code) : '?';
    i += len;
  }
  return out;
}

std::string hostText(std::string_view dosText) {
  if (pureAscii(dosText)) return std::string(dosText);
  std::string out;
  for (unsigned char c : dosText) out += c < 0x80 ? std::string(1, char(c)) : utf8(cp437ToUnicode(c));
  return out;
}

bool namesMatch(std::string_view hostName, std::string_view wanted) {
  const std::string shown = dosName(hostName);
  // Sizes are compared after conversion, since "é.txt" takes 6 bytes in UTF-8 but 5 in code page
  // 437.
  if (shown.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (folded(shown[i]) != folded(wanted[i])) return false;
  return true;
}

}  // namespace pix
