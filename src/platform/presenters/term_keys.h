#pragma once
// Turning the bytes a terminal sends into PC keystrokes. The decoder is pure:
// it looks at the bytes read so far and says which key they begin with, or
// that it cannot tell yet. Deciding that a lone ESC is the Esc key (nothing
// followed soon enough) is the caller's business: it calls again with `final`.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/key.h"

namespace pix {

// Escape sequences this terminal sends for keys, as its description names
// them; they win over the common sequences the decoder knows by itself.
class KeyMap {
 public:
  struct Binding {
    std::string bytes;
    Key key;
  };
  // Only multi-byte sequences starting with ESC are kept: single bytes have
  // fixed meanings (0x7F is Backspace whatever the description says).
  void add(std::string_view bytes, Key key);
  const std::vector<Binding>& bindings() const { return bindings_; }

 private:
  std::vector<Binding> bindings_;
};

struct Decoded {
  enum Status {
    Got,       // `key` is a keystroke
    Skip,      // `consumed` bytes that make no key (an unknown sequence)
    NeedMore,  // the bytes so far may begin a longer sequence
    Paste,     // `consumed` bytes start a bracketed paste: decodePaste reads on
  };
  Status status = NeedMore;
  Key key;
  std::size_t consumed = 0;
};

// `final`: no more bytes are coming soon, so an incomplete sequence is taken
// for what it begins with (ESC alone is the Esc key).
Decoded decodeKey(std::string_view bytes, const KeyMap& map, bool final);

// Inside a bracketed paste (ESC [ 200 ~ ... ESC [ 201 ~): the first
// `textLength` bytes are pasted text, `consumed` bytes are done with, and
// `ended` says the end marker was among them. Bytes that may continue in the
// next read (a part of the end marker, of a UTF-8 sequence, a CR that an LF
// may follow) are left for then.
struct PasteText {
  std::size_t textLength = 0;
  std::size_t consumed = 0;
  bool ended = false;
};
PasteText decodePaste(std::string_view bytes);

// The PC scan code of a printable ASCII character on a US keyboard (0 when
// it has none).
std::uint8_t asciiScanCode(char c);

}  // namespace pix
