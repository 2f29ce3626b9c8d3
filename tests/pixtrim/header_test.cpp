// Our mark in an archive: today's short form round trip, the first form
// still read, and other programs' extensions left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

#include "pixtrim/header.h"
#include "pixtrim/pixtrim_fixture.h"

namespace pixtrim::test {
namespace {

std::size_t writtenSize(const gif::Extension& e) {
  std::size_t n = 3;  // introducer, label, terminator
  for (const auto& b : e.blocks) n += 1 + b.size();
  return n;
}

TEST(PixtrimHeaderForm, EveryFactComesBackFromFewBytes) {
  struct Case {
    int method;
    std::uint64_t size;
    std::int64_t date;
    std::size_t bytes;
  };
  const Case cases[] = {{1, 0, 0, kHeaderBytes - 1},
                        {1, 128, 0, kHeaderBytes},
                        {2, 16383, 1798000000, kHeaderBytes},
                        {3, 16384, 4294967295, kHeaderBytes + 1},
                        {1, 5'000'000'000ull, 1, kHeaderBytes + 3},
                        {3, ~std::uint64_t(0), 1798000000, kHeaderBytes + 8}};
  for (const Case& c : cases) {
    Header h;
    h.method = c.method, h.sourceSize = c.size, h.date = c.date, h.checksum = 0xDEADBEEF;
    const gif::Extension e = headerExtension(h);
    EXPECT_EQ(writtenSize(e), c.bytes) << c.size;
    const std::optional<Header> back = readHeader(e);
    ASSERT_TRUE(back) << c.size;
    EXPECT_EQ(back->method, c.method);
    EXPECT_EQ(back->sourceSize, c.size);
    EXPECT_EQ(back->date, c.date);
    EXPECT_EQ(back->checksum, 0xDEADBEEFu);
    EXPECT_EQ(back->formatVersion, 2);
  }
  EXPECT_LT(kHeaderBytes, kFirstHeaderBytes);
}

TEST(PixtrimHeaderForm, TheFirstFormIsStillReadAndRemoved) {
  gif::Extension old;
  old.label = 0xFF;
  const std::string id = "PIXTRIM HDR";
  old.blocks.emplace_back(id.begin(), id.end());
  old.blocks.push_back(
      {1, 2, 0x10, 0x27, 0, 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0x80, 0x51, 0x01, 0, 0, 0, 0, 0});
  EXPECT_EQ(writtenSize(old), kFirstHeaderBytes);
  const std::optional<Header> h = readHeader(old);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->formatVersion, 1);
  EXPECT_EQ(h->method, 2);
  EXPECT_EQ(h->sourceSize, 10000u);
  EXPECT_EQ(h->checksum, 0x12345678u);
  EXPECT_EQ(h->date, 86400);

  gif::Stream s = still(8, 8);
  s.blocks.push_back(old);
  s.blocks.push_back(headerExtension(Header{}));
  ASSERT_TRUE(findHeader(s));
  removeHeaders(s);
  EXPECT_FALSE(findHeader(s));
  EXPECT_EQ(s.blocks.size(), 1u);
}

TEST(PixtrimHeaderForm, OtherExtensionsAreNotTakenForOurs) {
  Header h;
  h.sourceSize = 300;
  const gif::Extension ours = headerExtension(h);
  std::vector<gif::Extension> others;
  gif::Extension loop;
  loop.label = 0xFF;
  loop.blocks = {{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, {1, 0, 0}};
  others.push_back(loop);
  gif::Extension e = ours;
  e.label = 0xFE;  // a comment that happens to say the same
  others.push_back(e);
  e = ours;
  e.blocks[0].push_back(0);  // a byte after the size's last group
  others.push_back(e);
  e = ours;
  e.blocks[0].back() |= 0x80;  // the size never ends
  others.push_back(e);
  e = ours;
  e.blocks[0][2] = 0x24;  // no method 4
  others.push_back(e);
  e = ours;
  e.blocks.push_back({1, 2, 3});
  others.push_back(e);
  for (const gif::Extension& x : others) EXPECT_FALSE(readHeader(x));
}

// The archive decodes in gifsicle and ImageMagick with the mark in it.
TEST(PixtrimHeaderForm, ToolsReadAnArchiveThatCarriesIt) {
  Folder dir;
  Program program(dir);
  const std::string src = dir.write("cat.gif", uncompressed(animation(3, 24)));
  ASSERT_EQ(program.run({"-m3", src, dir / "out.gif"}).status, 0);
  ASSERT_TRUE(carriesHeader(readBytes(dir / "out.gif")));
  EXPECT_TRUE(sameFrames(src, dir / "out.gif"));
  const std::string cmd =
      "convert '" + dir / "out.gif" + "' -coalesce '" + dir / "frame-%d.png" + "' 2>'" + dir / "convert.err" + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(readText(dir / "convert.err"), "");
  EXPECT_TRUE(std::filesystem::exists(dir / "frame-2.png"));
}

// What each method writes when it runs alone: the stricter methods' streams
// reach it only as close as its margin.
std::uint64_t writtenBy(int method, const std::array<std::size_t, 4>& stream, std::uint64_t source,
                        std::size_t header) {
  WrittenSizes sizes;
  sizes.source = source;
  sizes.header = header;
  for (int m = method + 1; m <= 3; ++m)
    if (stream[m] <= stream[method] + headerMargin(method, header)) sizes.stricter[m] = stream[m];
  if (headerFits(method, stream[method], sizes)) return stream[method] + header;
  return std::min<std::uint64_t>(stream[method], source);
}

TEST(PixtrimHeaderRule, ALooserMethodNeverWritesMore) {
  // A 327-byte source whose three streams take the header only after the
  // lossy methods: none of them may then write more than -m3's 313.
  const std::array<std::size_t, 4> found{0, 301, 306, 313};
  EXPECT_EQ(writtenBy(3, found, 327, 17), 313u);
  EXPECT_EQ(writtenBy(2, found, 327, 17), 306u);
  EXPECT_EQ(writtenBy(1, found, 327, 17), 301u);
  // Where it fits everywhere, every method keeps it.
  EXPECT_EQ(writtenBy(1, found, 400, 17), 318u);
  EXPECT_EQ(writtenBy(3, found, 400, 17), 330u);
  // Far enough below the stricter streams, it stays.
  EXPECT_EQ(writtenBy(1, {0, 280, 306, 313}, 327, 17), 297u);
  EXPECT_EQ(writtenBy(1, {0, 290, 306, 313}, 327, 17), 290u);  // 307 would pass -m2's 306

  // Every order of streams around a source, the header 17 or 3 bytes.
  for (std::size_t header : {3u, 17u})
    for (std::uint64_t source = 30; source <= 60; ++source)
      for (std::size_t s3 = 20; s3 <= 64; ++s3)
        for (std::size_t s2 = 20; s2 <= s3; ++s2)
          for (std::size_t s1 = 20; s1 <= s2; ++s1) {
            const std::array<std::size_t, 4> s{0, s1, s2, s3};
            const std::uint64_t w1 = writtenBy(1, s, source, header), w2 = writtenBy(2, s, source, header),
                                w3 = writtenBy(3, s, source, header);
            ASSERT_LE(w1, w2) << s1 << " " << s2 << " " << s3 << " of " << source << ", header " << header;
            ASSERT_LE(w2, w3) << s1 << " " << s2 << " " << s3 << " of " << source << ", header " << header;
            ASSERT_LE(w3, source);
            // The header is dropped only where it must be.
            if (s1 + header <= s2 && s2 + header <= s3 && s3 + header < source) {
              ASSERT_EQ(w1, s1 + header);
            }
          }
}

}  // namespace
}  // namespace pixtrim::test
