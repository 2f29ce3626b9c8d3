// Fuzz target of the key-script parser: any text either parses or throws
// std::invalid_argument naming its line; what parses keeps its invariants,
// reads the same with CR LF line ends, and a bad line fails on its own too.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_check.h"
#include "platform/presenters/key_script.h"

namespace {

using pix::ScriptItem;

// The line a "line N: reason" message names, and the reason.
bool splitMessage(const std::string& what, std::size_t& line, std::string& reason) {
  if (!what.starts_with("line ")) return false;
  std::size_t i = 5, n = 0;
  while (i < what.size() && what[i] >= '0' && what[i] <= '9') n = n * 10 + std::size_t(what[i++] - '0');
  if (i == 5 || what.compare(i, 2, ": ") != 0) return false;
  line = n;
  reason = what.substr(i + 2);
  return true;
}

std::string lineOf(const std::string& text, std::size_t number) {
  std::size_t start = 0;
  for (std::size_t n = 1; n < number; ++n) {
    start = text.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptItem> items;
  try {
    items = pix::parseKeyScript(text);
  } catch (const std::invalid_argument& e) {
    std::size_t line = 0;
    std::string reason;
    FUZZ_CHECK(splitMessage(e.what(), line, reason));
    FUZZ_CHECK(line >= 1 && !reason.empty());
    // Errors are the line's own: alone, the same line fails for the same reason.
    try {
      pix::parseKeyScript(lineOf(text, line));
      FUZZ_CHECK(!"the failing line parses alone");
    } catch (const std::invalid_argument& alone) {
      FUZZ_CHECK(std::string(alone.what()) == "line 1: " + reason);
    }
    return 0;
  }

  double last = 0;
  for (const ScriptItem& item : items) {
    FUZZ_CHECK(std::isfinite(item.time) && item.time >= last);
    last = item.time;
    switch (item.kind) {
      case ScriptItem::Kind::Snap:
      case ScriptItem::Kind::Peek:
        FUZZ_CHECK(!item.name.empty() && item.name != "." && item.name != "..");
        FUZZ_CHECK(item.name.find('/') == std::string::npos && item.name.find('\0') == std::string::npos);
        break;
      case ScriptItem::Kind::Eject:
      case ScriptItem::Kind::Insert: FUZZ_CHECK(item.drive >= 'A' && item.drive <= 'Z'); break;
      default: break;
    }
  }

  // Scripts written on DOS or Windows read the same.
  if (text.find('\r') == std::string::npos) {
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    FUZZ_CHECK(pix::parseKeyScript(crlf) == items);
  }
  return 0;
}
