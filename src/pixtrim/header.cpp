#include "pixtrim/header.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace pixtrim {

namespace {

constexpr std::uint8_t kApplication = 0xFF;
constexpr char kIdentifier[] = "PIXTRIM HDR";  // 8-byte name, 3-byte code
constexpr std::size_t kDataBytes = 22;

bool ours(const gif::Extension& e) {
  return e.label == kApplication && !e.blocks.empty() && e.blocks[0].size() == 11 &&
         std::memcmp(e.blocks[0].data(), kIdentifier, 11) == 0;
}

void put(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

std::uint64_t get(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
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
  e.blocks.emplace_back(kIdentifier, kIdentifier + 11);
  std::vector<std::uint8_t> data;
  data.push_back(std::uint8_t(h.formatVersion));
  data.push_back(std::uint8_t(h.method));
  put(data, h.originalSize, 8);
  put(data, h.checksum, 4);
  put(data, std::uint64_t(h.date), 8);
  e.blocks.push_back(std::move(data));
  return e;
}

std::optional<Header> readHeader(const gif::Extension& e) {
  if (!ours(e) || e.blocks.size() < 2) return std::nullopt;
  const std::vector<std::uint8_t>& d = e.blocks[1];
  // A later format may add fields after ours; the first ones keep their place.
  if (d.size() < kDataBytes || d[0] < 1 || d[1] < 1 || d[1] > 3) return std::nullopt;
  Header h;
  h.formatVersion = d[0];
  h.method = d[1];
  h.originalSize = get(&d[2], 8);
  h.checksum = std::uint32_t(get(&d[10], 4));
  h.date = std::int64_t(get(&d[14], 8));
  return h;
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

}  // namespace pixtrim
