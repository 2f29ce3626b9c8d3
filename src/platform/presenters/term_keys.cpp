// Decoding a terminal's key bytes into PC keys, one key at a time.
#include "platform/presenters/term_keys.h"

#include <algorithm>
#include <optional>

#include "platform/console/font.h"

namespace pix {

namespace {

constexpr char kEsc = 0x1B;

constexpr Key noChar(std::uint8_t scanCode) { return Key{0, scanCode}; }

Decoded got(Key k, std::size_t n) { return Decoded{Decoded::Got, k, n}; }
Decoded skip(std::size_t n) { return Decoded{Decoded::Skip, Key{}, n}; }
Decoded needMore() { return Decoded{}; }

// Keys named by the number in "ESC [ n ~" (vt220 and xterm).
std::optional<Key> tildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return noChar(scan::Home);
    case 2: return noChar(scan::Ins);
    case 3: return noChar(scan::Del);
    case 4:
    case 8: return noChar(scan::End);
    case 5: return noChar(scan::PgUp);
    case 6: return noChar(scan::PgDn);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return noChar(scan::function(n - 10));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return noChar(scan::function(n - 11));
    case 23:
    case 24: return noChar(scan::function(n - 12));
    default: return std::nullopt;
  }
}

// Keys named by the final letter of "ESC [ ... X" or "ESC O X".
std::optional<Key> letterKey(char c) {
  switch (c) {
    case 'A': return noChar(scan::Up);
    case 'B': return noChar(scan::Down);
    case 'C': return noChar(scan::Right);
    case 'D': return noChar(scan::Left);
    case 'H': return noChar(scan::Home);
    case 'F': return noChar(scan::End);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return noChar(scan::function(c - 'P' + 1));
    default: return std::nullopt;
  }
}

// The numeric keypad in application mode ("ESC O p" .. "ESC O y" and friends)
// stands for the characters printed on it.
std::optional<Key> keypadKey(char c) {
  if (c >= 'p' && c <= 'y') {
    const char digit = char('0' + (c - 'p'));
    return Key{std::uint8_t(digit), asciiScanCode(digit)};
  }
  switch (c) {
    case 'M': return keyEnter;
    case 'j': return Key{'*', 0x37};
    case 'k': return Key{'+', 0x4E};
    case 'm': return Key{'-', 0x4A};
    case 'n': return Key{'.', 0x53};
    case 'o': return Key{'/', 0x35};
    default: return std::nullopt;
  }
}

// "ESC [" parameters intermediates final, ECMA-48.
Decoded decodeCsi(std::string_view b, bool final) {
  // The Linux console's F1..F5: ESC [ [ A..E.
  if (b.size() >= 3 && b[2] == '[') {
    if (b.size() < 4) return final ? got(keyEsc, 1) : needMore();
    if (b[3] >= 'A' && b[3] <= 'E') return got(noChar(scan::function(b[3] - 'A' + 1)), 4);
    return skip(4);
  }
  std::size_t i = 2;
  int first = -1;
  bool inFirst = true;
  while (i < b.size() && b[i] >= 0x30 && b[i] <= 0x3F) {
    if (b[i] >= '0' && b[i] <= '9' && inFirst) first = (first < 0 ? 0 : first) * 10 + (b[i] - '0');
    if (first > 999) first = 999;  // keeps a flood of digits from overflowing
    if (b[i] == ';') inFirst = false;
    ++i;
  }
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F) ++i;
  if (i >= b.size()) return final ? got(keyEsc, 1) : needMore();
  const char fin = b[i];
  const std::size_t n = i + 1;
  if (fin < 0x40 || fin > 0x7E) return got(keyEsc, 1);  // not a sequence after all
  if (fin == '~' && first == 200 && n == 6) return Decoded{Decoded::Paste, Key{}, n};
  std::optional<Key> k = fin == '~' ? tildeKey(first) : letterKey(fin);
  return k ? got(*k, n) : skip(n);
}

Decoded decodeEscape(std::string_view b, const KeyMap& map, bool final) {
  const KeyMap::Binding* best = nullptr;
  bool longerPossible = false;
  for (const KeyMap::Binding& m : map.bindings()) {
    if (b.starts_with(m.bytes)) {
      if (!best || m.bytes.size() > best->bytes.size()) best = &m;
    } else if (m.bytes.starts_with(b)) {
      longerPossible = true;
    }
  }
  if (longerPossible && !final) return needMore();
  if (best) return got(best->key, best->bytes.size());
  if (b.size() < 2) return final ? got(keyEsc, 1) : needMore();
  if (b[1] == '[') return decodeCsi(b, final);
  if (b[1] == 'O') {
    if (b.size() < 3) return final ? got(keyEsc, 1) : needMore();
    if (auto k = letterKey(b[2])) return got(*k, 3);
    if (auto k = keypadKey(b[2])) return got(*k, 3);
    return skip(3);
  }
  // Terminals send Alt+key as ESC and the key.
  if (std::optional<Key> k = altKey(b[1])) return got(*k, 2);
  // ESC before anything else (another ESC, or Alt with another key): the Esc
  // key alone.
  return got(keyEsc, 1);
}

// Ctrl+letter and the other control bytes, as the PC keyboard reports them.
Key controlKey(std::uint8_t c) {
  switch (c) {
    case 0: return Key{0, 0x03};  // Ctrl+@
    case 8: return Key{8, scan::Backspace};
    case 9: return Key{9, scan::Tab};
    case 10:
    case 13: return keyEnter;
    // Ctrl-\ is the terminal's Ctrl-Break: its Pause key sends nothing, and
    // with ISIG off the byte arrives instead of SIGQUIT.
    case 0x1C: return keyCtrlBreak;
    case 0x1D: return Key{c, 0x1B};
    case 0x1E: return Key{c, 0x07};
    case 0x1F: return Key{c, 0x0C};
    default: return Key{c, asciiScanCode(char('a' + c - 1))};
  }
}

Decoded decodeUtf8(std::string_view b, bool final) {
  const auto lead = std::uint8_t(b[0]);
  std::size_t len;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF)
    len = 2, cp = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    len = 3, cp = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    len = 4, cp = lead & 0x07;
  else
    return skip(1);
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= b.size()) return final ? skip(i) : needMore();
    const auto c = std::uint8_t(b[i]);
    if ((c & 0xC0) != 0x80) return skip(i);
    cp = (cp << 6) | (c & 0x3F);
  }
  const int code = unicodeToCp437(cp);
  // Below 0x80 the code page's pictures would pose as control keys.
  if (code < 0x80) return skip(len);
  return got(Key{std::uint8_t(code), 0}, len);
}

}  // namespace

PasteText decodePaste(std::string_view b) {
  static constexpr std::string_view kEnd = "\x1b[201~";
  if (const std::size_t end = b.find(kEnd); end != std::string_view::npos)
    return PasteText{end, end + kEnd.size(), true};
  std::size_t keep = b.size();
  // A part of the end marker.
  for (std::size_t n = std::min(kEnd.size() - 1, b.size()); n > 0; --n)
    if (b.substr(b.size() - n) == kEnd.substr(0, n)) {
      keep = b.size() - n;
      break;
    }
  // A UTF-8 sequence cut short: its lead byte within the last three.
  for (std::size_t back = 1; back <= 3 && back <= keep; ++back) {
    const auto c = std::uint8_t(b[keep - back]);
    if ((c & 0xC0) == 0x80) continue;
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (length > back) keep -= back;
    break;
  }
  if (keep > 0 && b[keep - 1] == '\r') --keep;
  return PasteText{keep, keep, false};
}

void KeyMap::add(std::string_view bytes, Key key) {
  if (bytes.size() < 2 || bytes[0] != kEsc) return;
  bindings_.push_back(Binding{std::string(bytes), key});
}

std::uint8_t asciiScanCode(char c) {
  static constexpr std::string_view rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
  static constexpr std::string_view shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
  static constexpr std::uint8_t starts[] = {0x02, 0x10, 0x1E, 0x2C};
  if (c == ' ') return scan::Space;
  if (c == '\\' || c == '|') return 0x2B;
  for (int r = 0; r < 4; ++r) {
    std::size_t at = rows[r].find(c);
    if (at == std::string_view::npos) at = shifted[r].find(c);
    if (at != std::string_view::npos) return std::uint8_t(starts[r] + at);
  }
  return 0;
}

Decoded decodeKey(std::string_view b, const KeyMap& map, bool final) {
  if (b.empty()) return needMore();
  const auto c = std::uint8_t(b[0]);
  if (c == std::uint8_t(kEsc)) return decodeEscape(b, map, final);
  if (c == 0x7F) return got(Key{8, scan::Backspace}, 1);
  if (c < 0x20) return got(controlKey(c), 1);
  if (c < 0x7F) return got(Key{c, asciiScanCode(char(c))}, 1);
  return decodeUtf8(b, final);
}

}  // namespace pix
