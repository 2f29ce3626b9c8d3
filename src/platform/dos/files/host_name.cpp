#include "platform/dos/files/host_name.h"

#include <cstdint>

#include "platform/console/font.h"
#include "platform/text.h"

namespace pix {

namespace {

bool pureAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

char folded(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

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
  if (shown.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (folded(shown[i]) != folded(wanted[i])) return false;
  return true;
}

}  // namespace pix
