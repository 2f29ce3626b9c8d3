// Pasted text into keys: one rule for every presenter, so a paste behaves
// alike in the window, the terminal and a key script.
#include "platform/presenters/paste.h"

#include "platform/console/font.h"
#include "platform/presenters/key_script.h"
#include "platform/text.h"

namespace pix {

std::vector<Key> pasteKeys(std::string_view utf8) {
  std::vector<Key> keys;
  keys.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto [cp, length] = utf8At(utf8, i);
    if (length == 0) {  // not UTF-8: one byte of it, shown as what it is not
      cp = U'?';
      length = 1;
    }
    i += length;
    if (cp == U'\r' || cp == U'\n') {
      if (cp == U'\r' && i < utf8.size() && utf8[i] == '\n') ++i;
      keys.push_back(keyEnter);
      continue;
    }
    if (cp == U'\t') {
      keys.push_back(keyForCharacter(9));
      continue;
    }
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) continue;
    int code = unicodeToCp437(cp);
    // The code page's pictures below 0x20 would type as control keys.
    if (code < 0x20) code = '?';
    keys.push_back(keyForCharacter(std::uint8_t(code)));
  }
  return keys;
}

}  // namespace pix
