// The methods in the bytes they write, our header included: a looser one
// never writes more than a stricter one, on a source tight enough that the
// header fits after the lossy methods alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "pixtrim/pixtrim_fixture.h"

namespace pixtrim::test {
namespace {

constexpr std::size_t kHeaderBytes = 17;  // for a source of 128 bytes to 16 KiB

TEST(PixtrimMethodOrder, ALooserMethodNeverWritesMoreHeaderIncluded) {
  Folder dir;
  Program program(dir);
  // Already as tight as -m3 makes it; smooth near colours leave the lossy
  // methods a dozen bytes less.
  const std::vector<std::uint8_t> tight = gif::optimise(still(16, 16, "89a", 128), {3, {}});
  std::size_t stream[4] = {};
  for (int m = 1; m <= 3; ++m) stream[m] = gif::optimise(gif::decode(tight), {m, {}}).size();
  ASSERT_LT(stream[1], stream[3]);
  // The header fits after -m1 where it does not after -m3, and would then
  // take -m1 past what -m3 writes.
  ASSERT_LT(stream[3] - stream[1], kHeaderBytes);
  const std::size_t caught = stream[3] + kHeaderBytes - 2;  // a source of this many bytes shows it
  ASSERT_GE(caught, tight.size());

  // Bytes after the trailer set the source's size: decoders stop at the trailer.
  for (const std::size_t source : {stream[1] + kHeaderBytes + 1, caught, stream[3] + kHeaderBytes,
                                   stream[3] + kHeaderBytes + 1, stream[3] + 3 * kHeaderBytes}) {
    SCOPED_TRACE("a source of " + std::to_string(source) + " bytes");
    std::vector<std::uint8_t> bytes = tight;
    bytes.resize(source, 0x3B);
    const std::string src = dir.write("tight.gif", bytes);
    std::uintmax_t written[4] = {};
    bool header[4] = {};
    for (int m = 1; m <= 3; ++m) {
      const std::string out = dir / ("m" + std::to_string(m) + ".gif");
      std::filesystem::remove(out);
      const Result r = program.run({"-m" + std::to_string(m), "-t", "-l", src, out});
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      written[m] = std::filesystem::file_size(out);
      header[m] = carriesHeader(readBytes(out));
      if (m == 1 && source == caught) {
        EXPECT_NE(r.out.find("no pixtrim header: a stricter method would then write less"), std::string::npos)
            << r.out;
      }
    }
    EXPECT_LE(written[1], written[2]);
    EXPECT_LE(written[2], written[3]);
    EXPECT_LE(written[3], source);
    // The header is kept wherever the order allows it.
    EXPECT_EQ(header[3], stream[3] + kHeaderBytes < source);
    if (stream[3] + kHeaderBytes < source) {
      EXPECT_TRUE(header[1] && header[2]);
    }
    if (source == caught) {
      EXPECT_FALSE(header[1]);
      EXPECT_EQ(written[1], stream[1]);
    }
  }
}

}  // namespace
}  // namespace pixtrim::test
