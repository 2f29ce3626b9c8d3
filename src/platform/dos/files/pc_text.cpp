// Telling a UTF-8 text file from a code page 437 one, and reading either as the screen shows it.
#include "platform/dos/files/pc_text.h"

#include "platform/dos/files/host_name.h"
#include "platform/text.h"

namespace pix {

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = utf8At(text, i).second;
    if (len == 0) return false;
    i += len;
  }
  return true;
}

void Utf8Check::feed(std::string_view piece) {
  if (!valid_ || piece.empty()) return;
  std::string text = pending_;
  text.append(piece);
  pending_.clear();
  // A lead byte among the last three whose sequence runs past the end waits
  // for the next piece.
  std::size_t whole = text.size();
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const unsigned char c = static_cast<unsigned char>(text[text.size() - back]);
    if ((c & 0xC0) == 0x80) continue;
    const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (need > back) whole = text.size() - back;
    break;
  }
  pending_ = text.substr(whole);
  valid_ = isUtf8(std::string_view(text).substr(0, whole));
}

std::string pcText(std::string_view text) { return isUtf8(text) ? dosName(text) : std::string(text); }

}  // namespace pix
