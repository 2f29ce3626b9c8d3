// DOS wildcards: * and ? in the name and the extension, matched apart.
#include "platform/dos/files/wildcard.h"

#include <string_view>

namespace pix {

namespace {

char folded(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Glob match of one half; iterative with a single backtrack point, which is
// enough for '*' and keeps long names linear-ish.
bool matchHalf(std::string_view name, std::string_view pat) {
  std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    // A '*' in the pattern is kept out of the literal comparison, so a '*' in the name itself
    // cannot use up the wildcard.
    if (p < pat.size() && (pat[p] == '?' || (pat[p] != '*' && folded(pat[p]) == folded(name[n])))) {
      ++n;
      ++p;
    } else if (p < pat.size() && pat[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // Let the last '*' take one more character and retry what follows it. "abcbd" against "*bd"
      // fails at 'a', at the first "bc" and at 'c', then matches once the star holds "abc".
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

std::pair<std::string_view, std::string_view> split(std::string_view s) {
  const auto dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

}  // namespace

bool hasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool matchesPattern(const std::string& name, const std::string& pattern) {
  // Split at the dot, "*" would have an empty extension pattern and miss "A.TXT".
  if (pattern == "*") return true;
  const auto [base, ext] = split(name);
  const auto [patBase, patExt] = split(pattern);
  return matchHalf(base, patBase) && matchHalf(ext, patExt);
}

namespace {

std::string applyHalf(std::string_view name, std::string_view pat) {
  std::string out;
  for (std::size_t i = 0; i < pat.size(); ++i) {
    if (pat[i] == '*') {
      // Past the end of the name, '*' and '?' add nothing, so a short name is never padded.
      if (i < name.size()) out.append(name.substr(i));
      break;
    }
    if (pat[i] == '?') {
      if (i < name.size()) out += name[i];
    } else {
      out += pat[i];
    }
  }
  return out;
}

}  // namespace

std::string applyNamePattern(const std::string& name, const std::string& pattern) {
  const auto [base, ext] = split(name);
  const auto [patBase, patExt] = split(pattern);
  const std::string newBase = applyHalf(base, patBase);
  const std::string newExt = applyHalf(ext, patExt);
  return newExt.empty() ? newBase : newBase + "." + newExt;
}

}  // namespace pix
