// Parsing a key script: named keys, text, waits, snapshots and the other items.
#include "platform/presenters/key_script.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/console/font.h"
#include "platform/presenters/paste.h"
#include "platform/text.h"

namespace pix {

namespace {

// Scan codes of the US keyboard's typing keys, by the ASCII character they
// give (shifted or not).
std::uint8_t asciiScan(char c) {
  // Each string holds the characters one key types, unshifted then shifted, so both map to the
  // same scan code: 'a' and 'A' both give 0x1E. The space bar has only one.
  static constexpr std::pair<const char*, std::uint8_t> kRows[] = {
      {"`~", 0x29},  {"1!", 0x02},  {"2@", 0x03}, {"3#", 0x04}, {"4$", 0x05}, {"5%", 0x06}, {"6^", 0x07},
      {"7&", 0x08},  {"8*", 0x09},  {"9(", 0x0A}, {"0)", 0x0B}, {"-_", 0x0C}, {"=+", 0x0D}, {"qQ", 0x10},
      {"wW", 0x11},  {"eE", 0x12},  {"rR", 0x13}, {"tT", 0x14}, {"yY", 0x15}, {"uU", 0x16}, {"iI", 0x17},
      {"oO", 0x18},  {"pP", 0x19},  {"[{", 0x1A}, {"]}", 0x1B}, {"aA", 0x1E}, {"sS", 0x1F}, {"dD", 0x20},
      {"fF", 0x21},  {"gG", 0x22},  {"hH", 0x23}, {"jJ", 0x24}, {"kK", 0x25}, {"lL", 0x26}, {";:", 0x27},
      {"'\"", 0x28}, {"\\|", 0x2B}, {"zZ", 0x2C}, {"xX", 0x2D}, {"cC", 0x2E}, {"vV", 0x2F}, {"bB", 0x30},
      {"nN", 0x31},  {"mM", 0x32},  {",<", 0x33}, {".>", 0x34}, {"/?", 0x35}, {" ", 0x39},
  };
  // The inner loop stops before the terminating zero, so character 0 matches no row and falls
  // through to the 0 that stands for "no typing key".
  for (const auto& [chars, scan] : kRows)
    for (const char* p = chars; *p; ++p)
      if (*p == c) return scan;
  return 0;
}

struct Named {
  const char* name;
  Key key;
};
// Read in both directions: parseLine looks up the name, keyScriptName the key. Where two entries
// had equal keys, the earlier one would give the name.
constexpr Named kNamedKeys[] = {
    {"<Enter>", {13, scan::Enter}},
    {"<Esc>", {27, scan::Esc}},
    {"<Tab>", {9, scan::Tab}},
    {"<Backspace>", {8, scan::Backspace}},
    {"<Space>", {32, scan::Space}},
    {"<F1>", {0, scan::function(1)}},
    {"<F2>", {0, scan::function(2)}},
    {"<F3>", {0, scan::function(3)}},
    {"<F4>", {0, scan::function(4)}},
    {"<F5>", {0, scan::function(5)}},
    {"<F6>", {0, scan::function(6)}},
    {"<F7>", {0, scan::function(7)}},
    {"<F8>", {0, scan::function(8)}},
    {"<F9>", {0, scan::function(9)}},
    {"<F10>", {0, scan::function(10)}},
    {"<F11>", {0, scan::function(11)}},
    {"<F12>", {0, scan::function(12)}},
    {"<Up>", {0, scan::Up}},
    {"<Down>", {0, scan::Down}},
    {"<Left>", {0, scan::Left}},
    {"<Right>", {0, scan::Right}},
    {"<Home>", {0, scan::Home}},
    {"<End>", {0, scan::End}},
    {"<Ins>", {0, scan::Ins}},
    {"<Del>", {0, scan::Del}},
    {"<PgUp>", {0, scan::PgUp}},
    {"<PgDn>", {0, scan::PgDn}},
    // What stops a batch file: Ctrl-C as typed, and Ctrl-Break, which the
    // keyboard gives as a key of code 0 and scan code 0.
    {"<Ctrl-C>", {3, 0x2E}},
    {"<Ctrl-Break>", {0, 0}},
};

// Carries only the reason, since parseLine doesn't know its line number; parseKeyScript catches it
// and puts the number in front.
struct LineError {
  std::string reason;
};

// Decodes UTF-8 into code points; nullopt for malformed input.
std::optional<std::u32string> decodeUtf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto [cp, len] = utf8At(s, i);
    // A length of 0 marks a malformed sequence. Going on would leave i where it is and loop for
    // ever, so the whole text is refused.
    if (len == 0) return std::nullopt;
    out += cp;
    i += len;
  }
  return out;
}

Key keyFor(char32_t cp) {
  const int code = unicodeToCp437(cp);
  // Anything not above 0 counts as having no code page character. The check must come before the
  // narrowing to one byte below.
  if (code <= 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(cp));
    throw LineError{std::string("no key gives ") + buf};
  }
  return keyForCharacter(std::uint8_t(code));
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

double parseSeconds(std::string_view s) {
  double v = 0;
  // from_chars skips no leading blanks and stops at the first character that doesn't fit, so the
  // end is compared too: "2s" and " 2" are both refused. It does accept "inf" and "nan", hence
  // isfinite. Refusing negative values keeps item times from ever running backwards.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < 0)
    throw LineError{"wait needs a number of seconds, not \"" + std::string(s) + "\""};
  return v;
}

char parseDrive(std::string_view word, std::string_view s) {
  if (s.size() != 1 || !((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')))
    throw LineError{std::string(word) + " needs a drive letter, not \"" + std::string(s) + "\""};
  // Clearing bit 0x20 turns a lower-case ASCII letter into upper case ('c' 0x63 becomes 'C' 0x43)
  // and leaves upper case alone. This holds only because the check above let nothing but letters
  // through.
  return char(s[0] & ~0x20);
}

// The snapshot goes into the snapshot folder, so its name is one file name.
std::string parseSnapName(std::string_view s) {
  // Spaces inside the name are allowed, as the argument runs to the end of the trimmed line.
  if (s.empty() || s == "." || s == ".." || s.find('/') != std::string_view::npos ||
      s.find('\0') != std::string_view::npos)
    throw LineError{"snap needs a file name without '/', not \"" + std::string(s) + "\""};
  return std::string(s);
}

// Handles one line without its line ending. Only "wait" moves the time; everything else is
// appended at the current time, so all keys of one "text" line are due at the same moment. The
// order of the tests matters, because the early forms take the line literally and the later ones
// trim it.
void parseLine(std::string_view line, double& time, std::vector<ScriptItem>& out) {
  auto key = [&](Key k) {
    ScriptItem item;
    item.kind = ScriptItem::Kind::Key;
    item.time = time;
    item.key = k;
    out.push_back(item);
  };
  // The reference points into the vector and is good only until the next push_back, so callers
  // fill in their one field at once.
  auto action = [&](ScriptItem::Kind kind) -> ScriptItem& {
    ScriptItem item;
    item.kind = kind;
    item.time = time;
    out.push_back(item);
    return out.back();
  };

  // Only "# " with the space starts a comment; a lone "#" goes on to type that character.
  if (line.empty() || line.starts_with("# ")) return;
  // The whole line is decoded first, so malformed UTF-8 is an error for every kind of item,
  // "paste" included.
  const auto chars = decodeUtf8(line);
  if (!chars) throw LineError{"not UTF-8"};
  // Tested before the named keys and words, so a line of just "<" or a single space types that
  // character.
  if (chars->size() == 1) return key(keyFor((*chars)[0]));
  if (line.starts_with("text ")) {
    // Counts code points, which works because "text " is five ASCII characters. The line isn't
    // trimmed, so trailing spaces are typed too.
    for (char32_t cp : chars->substr(5)) key(keyFor(cp));
    return;
  }
  // Pasted text types what a paste in the window or the terminal would.
  if (line.starts_with("paste ")) {
    for (const Key& k : pasteKeys(line.substr(6))) key(k);
    return;
  }
  if (line.front() == '<') {
    const std::string_view name = trimRight(line);
    for (const Named& n : kNamedKeys)
      if (name == n.name) return key(n.key);
    // Seven characters are "<Alt-", one character and ">", which puts the character at index 5.
    // One that altKey doesn't know ends in the error below.
    if (name.size() == 7 && name.starts_with("<Alt-") && name.back() == '>')
      if (std::optional<Key> k = altKey(name[5])) return key(*k);
    throw LineError{"unknown key " + std::string(name)};
  }
  const std::string_view trimmed = trimRight(line);
  // Splits at the first space only: "eject a" gives "eject" and "a". With a second space the
  // argument would begin with a blank, which the number and drive parsers refuse.
  const std::size_t space = trimmed.find(' ');
  const std::string_view word = trimmed.substr(0, space);
  const std::string_view arg = space == std::string_view::npos ? std::string_view() : trimmed.substr(space + 1);
  if (word == "wait") {
    time += parseSeconds(arg);
  } else if (word == "snap" || word == "peek") {
    // The right side of an assignment is evaluated first, so a bad name throws before any item is
    // appended.
    action(word == "snap" ? ScriptItem::Kind::Snap : ScriptItem::Kind::Peek).name = parseSnapName(arg);
  } else if (word == "eject" || word == "insert") {
    action(word == "eject" ? ScriptItem::Kind::Eject : ScriptItem::Kind::Insert).drive = parseDrive(word, arg);
  } else if (word == "printer") {
    Printer::Fault fault;
    if (arg == "off")
      fault = Printer::Fault::Off;
    else if (arg == "nopaper")
      fault = Printer::Fault::NoPaper;
    else if (arg == "on")
      fault = Printer::Fault::None;
    else
      throw LineError{"printer needs off, nopaper or on, not \"" + std::string(arg) + "\""};
    action(ScriptItem::Kind::Printer).fault = fault;
  } else {
    throw LineError{"unknown item \"" + std::string(trimmed) + "\""};
  }
}

}  // namespace

Key keyForCharacter(std::uint8_t ch) {
  // These come before the Ctrl+letter rule because 8, 9, 10 and 13 also lie in 1..26; without them
  // Enter (13) would get the scan code of M.
  switch (ch) {
    case 8: return {8, scan::Backspace};
    case 9: return {9, scan::Tab};
    case 13: return {13, scan::Enter};
    case 10: return {10, scan::Enter};  // Ctrl+Enter
    case 27: return {27, scan::Esc};
    case 28: return {28, 0x2B};               // Ctrl+backslash
    case 29: return {29, 0x1B};               // Ctrl+]
    case 30: return {30, 0x07};               // Ctrl+6
    case 31: return {31, 0x0C};               // Ctrl+-
    case 127: return {127, scan::Backspace};  // Ctrl+Backspace
    default: break;
  }
  // Code 1 is Ctrl+A, so 3 becomes 'c' and yields {3, 0x2E}, the same key as "<Ctrl-C>" in the
  // table.
  if (ch >= 1 && ch <= 26) return {ch, asciiScan(char('a' + ch - 1))};  // Ctrl+letter
  if (ch < 128) return {ch, asciiScan(char(ch))};
  return {ch, 0};  // typed on the numeric pad with Alt held
}

std::string keyScriptName(const Key& key) {
  for (const Named& n : kNamedKeys)
    if (n.key == key) return n.name;
  // Only keys without a character are compared with the Alt keys, so a plain typed letter gets the
  // empty name.
  if (key.ch != 0) return {};
  for (const char* c = "abcdefghijklmnopqrstuvwxyz0123456789"; *c; ++c)
    if (altKey(*c) == key) return std::string("<Alt-") + *c + ">";
  return {};
}

std::vector<ScriptItem> parseKeyScript(const std::string& text) {
  std::vector<ScriptItem> items;
  // Runs on through all lines: "wait 2", "a", "wait 1.5", "b" puts a at 2 seconds and b at 3.5.
  double time = 0;
  std::size_t start = 0;
  // Blank and comment lines are counted as well, so the number in an error is the line's place in
  // the text. A newline at the very end starts no further line.
  for (int number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // Lets scripts with CR LF endings parse the same; a CR left on would be typed by a "text"
    // line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    try {
      parseLine(line, time, items);
    } catch (const LineError& e) {
      throw std::invalid_argument("line " + std::to_string(number) + ": " + e.reason);
    }
    start = end + 1;
  }
  return items;
}

}  // namespace pix
