// Fuzz target of the name conversion between the host's UTF-8 and code page
// 437: DOS text goes to the host and back unchanged, a host name whose every
// character has a printable place in the code page comes back the same, a name
// always matches what DOS shows of it, and what DOS shows has one byte per
// character.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/console/font.h"
#include "platform/dos/files/host_name.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // As DOS text: code page 437 to UTF-8 and back. NUL has no glyph of its
  // own and no place in a name.
  if (bytes.find('\0') == std::string::npos) {
    const std::string host = pix::hostText(bytes);
    FUZZ_CHECK(pix::dosName(host) == bytes);
    FUZZ_CHECK(pix::namesMatch(host, bytes));
  }

  // As a host name.
  const std::string shown = pix::dosName(bytes);
  FUZZ_CHECK(pix::namesMatch(bytes, shown));
  std::size_t characters = 0;
  bool everyOneInCodePage = true;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto [cp, len] = pix::utf8At(bytes, i);
    ++characters;
    if (len == 0) {
      everyOneInCodePage = false;
      ++i;
      continue;
    }
    const int code = pix::unicodeToCp437(cp);
    // Look-alikes share a cell; only the one the cell shows comes back. The
    // pictures on the control codes (the section sign is 0x15) go to DOS as
    // those codes, and DOS text keeps every code below 0x80 as ASCII: they
    // come back as the control characters.
    if (code <= 0 || pix::cp437ToUnicode(std::uint8_t(code)) != cp) everyOneInCodePage = false;
    if (cp >= 0x80 && (code < 0x20 || code == 0x7F)) everyOneInCodePage = false;
    i += len;
  }
  FUZZ_CHECK(shown.size() == characters);
  if (everyOneInCodePage) FUZZ_CHECK(pix::hostText(shown) == bytes);
  return 0;
}
