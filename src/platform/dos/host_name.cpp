/*
 * Converts names between the host's UTF-8 and code page 437, where each character is one byte, and
 * compares them in that second form. Pure ASCII is the same in both and is returned unchanged.
 * Going to DOS loses what the code page lacks, so different host names can end up with the same
 * DOS name.
 */
#include "platform/dos/host_name.h"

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

// The code point of the UTF-8 sequence at s[i] and its length, or length 0
// when the bytes there are not one.
std::pair<char32_t, std::size_t> decodeAt(std::string_view s, std::size_t i) {
  const auto b = std::uint8_t(s[i]);
  const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return {0, 0};
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  char32_t cp = len == 1 ? b : b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = std::uint8_t(s[i + k]);
    if ((c & 0xC0) != 0x80) return {0, 0};
    cp = cp << 6 | (c & 0x3F);
  }
  // The least code point each length may carry: C0 AF decodes to 0x2F, below 0x80, and is refused
  // as overlong.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, len};
}

}  // namespace

std::string dosName(std::string_view hostName) {
  if (pureAscii(hostName)) return std::string(hostName);
  std::string out;
  out.reserve(hostName.size());
  for (std::size_t i = 0; i < hostName.size();) {
    const auto [cp, len] = decodeAt(hostName, i);
    if (len == 0) {
      out += '?';
      // Only one byte is passed over, so a valid character right after a bad byte is still read.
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
  // The wanted name must already be in code page 437. Only A to Z are folded, so accented letters
  // must agree in case.
  const std::string shown = dosName(hostName);
  if (shown.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (folded(shown[i]) != folded(wanted[i])) return false;
  return true;
}

}  // namespace pix
