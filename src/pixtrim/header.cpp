// The pixtrim header, an application extension carrying method, the source's size,
// CRC-32 and date: made, found and read back.
#include "pixtrim/header.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace pixtrim {

namespace {

constexpr std::uint8_t kApplication = 0xFF;

// The first form: the usual 8-byte name and 3-byte code, then 22 bytes of
// fixed-width fields in a second sub-block.
constexpr char kFirstIdentifier[] = "PIXTRIM HDR";
constexpr std::size_t kFirstDataBytes = 22;

// Today's form is one sub-block: the identifier, the format version and
// method in one byte, the CRC-32 and the date in four bytes each, then the
// source's size in 7-bit groups, low first, the last with its top bit clear.
// A decoder reads an application extension's first sub-block whatever its
// length; the fields' exact fit is what tells our mark from another's.
constexpr char kIdentifier[] = "PX";
constexpr std::size_t kIdentifierBytes = 2;
constexpr std::size_t kFixedBytes = kIdentifierBytes + 1 + 4 + 4;

bool firstForm(const gif::Extension& e) {
  return e.label == kApplication && !e.blocks.empty() && e.blocks[0].size() == 11 &&
         std::memcmp(e.blocks[0].data(), kFirstIdentifier, 11) == 0;
}

bool todaysForm(const gif::Extension& e) {
  return e.label == kApplication && e.blocks.size() == 1 && e.blocks[0].size() > kFixedBytes &&
         std::memcmp(e.blocks[0].data(), kIdentifier, kIdentifierBytes) == 0;
}

bool ours(const gif::Extension& e) { return firstForm(e) || todaysForm(e); }

void put(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

std::uint64_t get(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

std::optional<Header> readFirstForm(const gif::Extension& e) {
  if (e.blocks.size() < 2) return std::nullopt;
  const std::vector<std::uint8_t>& d = e.blocks[1];
  // A later format may add fields after ours; the first ones keep their place.
  if (d.size() < kFirstDataBytes || d[0] < 1 || d[1] < 1 || d[1] > 3) return std::nullopt;
  Header h;
  h.formatVersion = d[0];
  h.method = d[1];
  h.sourceSize = get(&d[2], 8);
  h.checksum = std::uint32_t(get(&d[10], 4));
  h.date = std::int64_t(get(&d[14], 8));
  return h;
}

std::optional<Header> readTodaysForm(const gif::Extension& e) {
  const std::vector<std::uint8_t>& d = e.blocks[0];
  const int version = d[2] >> 4, method = d[2] & 0x0F;
  if (version < 2 || method < 1 || method > 3) return std::nullopt;
  Header h;
  h.formatVersion = version;
  h.method = method;
  h.checksum = std::uint32_t(get(&d[3], 4));
  h.date = std::int64_t(get(&d[7], 4));
  std::uint64_t size = 0;
  std::size_t at = kFixedBytes;
  for (int shift = 0;; shift += 7) {
    if (at >= d.size() || shift > 63) return std::nullopt;
    const std::uint8_t b = d[at++];
    size |= std::uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
  }
  if (at != d.size()) return std::nullopt;
  h.sourceSize = size;
  return h;
}

}  // namespace

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt: feed large sources in pieces.
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1u << 30);
    crc = ::crc32(crc, bytes.data() + at, uInt(n));
    at += n;
  }
  return std::uint32_t(crc);
}

gif::Extension headerExtension(const Header& h) {
  gif::Extension e;
  e.label = kApplication;
  std::vector<std::uint8_t> data(kIdentifier, kIdentifier + kIdentifierBytes);
  data.push_back(std::uint8_t(2 << 4 | (h.method & 0x0F)));
  put(data, h.checksum, 4);
  // Four bytes reach 2106; a date outside them is kept at the nearest end.
  put(data, std::uint64_t(std::clamp<std::int64_t>(h.date, 0, 0xFFFFFFFF)), 4);
  std::uint64_t size = h.sourceSize;
  do {
    data.push_back(std::uint8_t((size & 0x7F) | (size > 0x7F ? 0x80 : 0)));
    size >>= 7;
  } while (size);
  e.blocks.push_back(std::move(data));
  return e;
}

std::optional<Header> readHeader(const gif::Extension& e) {
  if (firstForm(e)) return readFirstForm(e);
  if (todaysForm(e)) return readTodaysForm(e);
  return std::nullopt;
}

std::optional<Header> findHeader(const gif::Stream& s) {
  for (const gif::Block& b : s.blocks)
    if (const auto* e = std::get_if<gif::Extension>(&b))
      if (auto h = readHeader(*e)) return h;
  return std::nullopt;
}

void removeHeaders(gif::Stream& s) {
  std::erase_if(s.blocks, [](const gif::Block& b) {
    const auto* e = std::get_if<gif::Extension>(&b);
    return e && ours(*e);
  });
}

std::vector<std::uint8_t> withHeader(std::vector<std::uint8_t> encoded, const Header& h) {
  const gif::Extension e = headerExtension(h);
  std::vector<std::uint8_t> bytes{0x21, e.label};
  for (const auto& block : e.blocks) {
    bytes.push_back(std::uint8_t(block.size()));
    bytes.insert(bytes.end(), block.begin(), block.end());
  }
  bytes.push_back(0);
  const bool trailer = !encoded.empty() && encoded.back() == 0x3B;
  encoded.insert(trailer ? encoded.end() - 1 : encoded.end(), bytes.begin(), bytes.end());
  if (!trailer) encoded.push_back(0x3B);
  return encoded;
}

std::size_t headerBytes(const Header& h) {
  std::size_t n = 3;  // introducer, label, terminator
  for (const auto& block : headerExtension(h).blocks) n += 1 + block.size();
  return n;
}

// Each stricter level may itself lose its header to the one above it, so a
// method must see as many headers past its stream as there are levels above.
std::size_t headerMargin(int method, std::size_t header) {
  return header * std::size_t(3 - std::clamp(method, 1, 3));
}

namespace {

bool fits(int method, std::size_t stream, const WrittenSizes& sizes, std::uint64_t unknownAbove);

// No more than what method `method` writes: its stream with the header where
// that provably fits, its stream alone (or the source) otherwise. A size not
// known is more than `unknownAbove`.
std::uint64_t writtenAtLeast(int method, const WrittenSizes& sizes, std::uint64_t unknownAbove) {
  const std::optional<std::size_t>& stream = sizes.stricter[std::size_t(method)];
  if (!stream) return std::min<std::uint64_t>(unknownAbove + 1, sizes.source);
  if (fits(method, *stream, sizes, unknownAbove)) return std::uint64_t(*stream) + sizes.header;
  return std::min<std::uint64_t>(*stream, sizes.source);
}

bool fits(int method, std::size_t stream, const WrittenSizes& sizes, std::uint64_t unknownAbove) {
  const std::uint64_t marked = std::uint64_t(stream) + sizes.header;
  if (marked >= sizes.source) return false;
  for (int m = method + 1; m <= 3; ++m)
    if (writtenAtLeast(m, sizes, unknownAbove) < marked) return false;
  return true;
}

}  // namespace

bool headerFits(int method, std::size_t stream, const WrittenSizes& sizes) {
  return fits(std::clamp(method, 1, 3), stream, sizes, std::uint64_t(stream) + headerMargin(method, sizes.header));
}

}  // namespace pixtrim
