#pragma once
// Our mark in a compressed file: an application extension that says which
// method made it, from how many bytes, from which source (its CRC-32) and
// when. GIF87a defines the extension introducer for decoders to skip, so the
// mark may stand in either version.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gif/gif.h"

namespace pixtrim {

struct Header {
  int formatVersion = 2;
  int method = 1;
  std::uint64_t sourceSize = 0;
  std::uint32_t checksum = 0;  // CRC-32 of the source's bytes
  std::int64_t date = 0;       // seconds since 1970, UTC
};

// The whole extension as written, for a source of 128 bytes to 16 KiB; each
// 7 bits more of its size cost a byte.
inline constexpr std::size_t kHeaderBytes = 17;
// The first form, still read: "PIXTRIM HDR" and fixed-width fields.
inline constexpr std::size_t kFirstHeaderBytes = 38;

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes);

gif::Extension headerExtension(const Header& h);
// Our extension in either form, read back; nullopt for any other extension
// or a broken one.
std::optional<Header> readHeader(const gif::Extension& e);
// The first valid header of the stream.
std::optional<Header> findHeader(const gif::Stream& s);
// Removes every extension with our identifier, valid or not.
void removeHeaders(gif::Stream& s);
// The encoded stream with the header placed right before its trailer, where
// no decoder takes it for part of a frame.
std::vector<std::uint8_t> withHeader(std::vector<std::uint8_t> encoded, const Header& h);
// The bytes `withHeader` adds.
std::size_t headerBytes(const Header& h);

// The sizes a method's header rule weighs. Every method writes its stream
// with the header where the file stays smaller than the source and no larger
// than what each stricter method writes, its stream alone otherwise (or the
// source, where that is no smaller): so a looser method never writes more.
struct WrittenSizes {
  std::uint64_t source = 0;
  std::size_t header = 0;  // headerBytes
  // By method, the stream each stricter one makes (gif::Optimised::stricterBytes),
  // nullopt where it is more than `headerMargin(method, header)` bytes over ours.
  std::array<std::optional<std::size_t>, 4> stricter;
};
// How far past a method's own stream the stricter ones' sizes must be known.
std::size_t headerMargin(int method, std::size_t header);
// Whether method `method`'s stream of `stream` bytes takes the header.
bool headerFits(int method, std::size_t stream, const WrittenSizes& sizes);

}  // namespace pixtrim
