// Fuzz target of the terminal's key decoder: with no more bytes coming it
// consumes every byte, each call at least one; and the keys come out the same
// however the bytes are split between reads.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/presenters/term_keys.h"

namespace {

struct Out {
  bool key;  // a keystroke, or bytes skipped
  pix::Key k;
  std::size_t consumed;
  bool operator==(const Out& o) const { return key == o.key && k == o.k && consumed == o.consumed; }
};

// Decodes what is buffered while the decoder can tell; with `final` also
// what is left over, which must all go.
void drain(std::string& pending, const pix::KeyMap& map, bool final, std::vector<Out>& out) {
  while (!pending.empty()) {
    const pix::Decoded d = pix::decodeKey(pending, map, final);
    if (d.status == pix::Decoded::NeedMore) {
      FUZZ_CHECK(!final);
      FUZZ_CHECK(d.consumed == 0);
      return;
    }
    FUZZ_CHECK(d.consumed >= 1 && d.consumed <= pending.size());
    out.push_back(
        Out{d.status == pix::Decoded::Got, d.status == pix::Decoded::Got ? d.key : pix::Key{}, d.consumed});
    pending.erase(0, d.consumed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Layout: a count of bindings, each as length, bytes after ESC, character,
  // scan code; then a byte that seeds how reads are split; then the stream.
  std::size_t i = 0;
  auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  pix::KeyMap map;
  const int bindings = next() % 5;
  for (int b = 0; b < bindings; ++b) {
    const std::size_t len = next() % 6;
    std::string bytes = "\x1b";
    for (std::size_t n = 0; n < len && i < size; ++n) bytes += char(next());
    const std::uint8_t ch = next();
    map.add(bytes, pix::Key{ch, next()});
  }
  std::uint32_t split = next() | 1u;
  const std::string stream(reinterpret_cast<const char*>(data) + i, size - i);

  // All at once.
  std::vector<Out> whole;
  std::string pending = stream;
  drain(pending, map, false, whole);
  drain(pending, map, true, whole);
  std::size_t total = 0;
  for (const Out& o : whole) total += o.consumed;
  FUZZ_CHECK(total == stream.size());

  // In reads of a few bytes each, the pause coming only at the end.
  std::vector<Out> pieces;
  pending.clear();
  for (std::size_t at = 0; at < stream.size();) {
    split = split * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>(1 + (split >> 16) % 4, stream.size() - at);
    pending.append(stream, at, n);
    at += n;
    drain(pending, map, false, pieces);
  }
  drain(pending, map, true, pieces);
  FUZZ_CHECK(pieces == whole);
  return 0;
}
