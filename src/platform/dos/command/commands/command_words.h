#pragma once
// Small text helpers the batch and file commands share: words, blanks and
// case as DOS compared them.
#include <cctype>
#include <string>
#include <string_view>

namespace pix {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string trimmedText(std::string_view s) {
  const std::size_t begin = s.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = s.find_last_not_of(" \t");
  return std::string(s.substr(begin, end - begin + 1));
}

inline bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The first blank-separated word of `text` from `at` (a blank inside double
// quotes belongs to it); `at` moves past it and the blanks after it.
inline std::string nextWord(std::string_view text, std::size_t& at) {
  while (at < text.size() && isBlank(text[at])) ++at;
  const std::size_t begin = at;
  bool quoted = false;
  for (; at < text.size() && (quoted || !isBlank(text[at])); ++at)
    if (text[at] == '"') quoted = !quoted;
  std::string word(text.substr(begin, at - begin));
  while (at < text.size() && isBlank(text[at])) ++at;
  return word;
}

}  // namespace pix
