// The reader: round trips, odd but valid streams, and each kind of damage with its byte.
#include <gtest/gtest.h>

#include "gif/fixtures.h"
#include "gif/gif.h"
#include "gif/writer.h"

namespace {

using giftest::Bytes;
using Kind = gif::DecodeError::Kind;

void expectSameStream(const gif::Stream& a, const gif::Stream& b) {
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.colourResolution, b.colourResolution);
  EXPECT_EQ(a.background, b.background);
  EXPECT_EQ(a.global.has_value(), b.global.has_value());
  if (a.global && b.global) {
    EXPECT_EQ(a.global->colours, b.global->colours);
  }
  ASSERT_EQ(a.blocks.size(), b.blocks.size());
  for (std::size_t i = 0; i < a.blocks.size(); ++i) {
    SCOPED_TRACE("block " + std::to_string(i));
    ASSERT_EQ(a.blocks[i].index(), b.blocks[i].index());
    if (const auto* e = std::get_if<gif::Extension>(&a.blocks[i])) {
      EXPECT_EQ(e->label, std::get<gif::Extension>(b.blocks[i]).label);
      EXPECT_EQ(e->blocks, std::get<gif::Extension>(b.blocks[i]).blocks);
      continue;
    }
    const auto &p = std::get<gif::Image>(a.blocks[i]), &q = std::get<gif::Image>(b.blocks[i]);
    EXPECT_EQ(std::tie(p.left, p.top, p.width, p.height, p.interlaced),
              std::tie(q.left, q.top, q.width, q.height, q.interlaced));
    EXPECT_EQ(p.local.has_value(), q.local.has_value());
    if (p.local && q.local) {
      EXPECT_EQ(p.local->colours, q.local->colours);
    }
    ASSERT_EQ(p.control.has_value(), q.control.has_value());
    if (p.control) {
      EXPECT_EQ(std::tie(p.control->disposal, p.control->transparent, p.control->delay, p.control->userInput),
                std::tie(q.control->disposal, q.control->transparent, q.control->delay, q.control->userInput));
    }
    EXPECT_EQ(p.pixels, q.pixels);
  }
}

struct Named {
  const char* name;
  gif::Stream stream;
  bool imagemagickReads = true;
};

std::vector<Named> streams() {
  std::vector<Named> all;
  {
    gif::Stream s;
    s.version = "87a";
    s.width = s.height = 16;
    s.global = giftest::palette(4);
    s.blocks.push_back(giftest::picture(16, 16, [](auto x, auto y) { return (x ^ y) & 3; }));
    all.push_back({"still87a", s});
  }
  all.push_back({"animation", giftest::animation()});
  {
    // Noise over 256 colours fills the table many times over; a flat image
    // makes the longest strings.
    gif::Stream s;
    s.width = 300;
    s.height = 200;
    s.global = giftest::palette(256);
    s.blocks.push_back(giftest::noise(300, 200, 1));
    s.blocks.push_back(giftest::picture(300, 200, [](auto x, auto) { return x < 299 ? 7 : 8; }));
    all.push_back({"large", s});
  }
  {
    // Extensions of every kind in their places, one control without an image.
    gif::Stream s;
    s.width = s.height = 3;
    gif::Image im = giftest::picture(3, 3, [](auto x, auto) { return x; });
    im.local = giftest::palette(4);
    gif::Extension text{0x01, {{12, 0, 0, 0, 0, 3, 0, 3, 1, 1, 0, 1}, {'h', 'i'}}};
    gif::Extension unknown{0x42, {{1, 2, 3}, {}}};
    unknown.blocks.pop_back();
    gif::Extension lonelyControl{0xF9, {{4, 5, 0, 0}}};
    s.blocks = {giftest::comment("first"), text, im, unknown, giftest::loopExtension(3), lonelyControl};
    all.push_back({"extensions", s});
    // An interlaced image with no columns, which ImageMagick refuses (found
    // by fuzzing: its rows were once reordered through an empty buffer).
    gif::Image empty;
    empty.height = 3;
    empty.interlaced = true;
    s.blocks = {im, empty};
    all.push_back({"an empty interlaced image", s, false});
  }
  return all;
}

TEST(GifDecode, EncodedStreamsReadBackAsTheyWere) {
  for (const auto& [name, s, _] : streams()) {
    SCOPED_TRACE(name);
    expectSameStream(gif::decode(gif::encode(s)), s);
  }
}

TEST(GifDecode, EncodedStreamsShowAsImageMagickShowsThem) {
  if (!giftest::have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  for (const auto& [name, s, imagemagickReads] : streams()) {
    if (!imagemagickReads) continue;
    SCOPED_TRACE(name);
    auto bytes = gif::encode(s);
    EXPECT_TRUE(giftest::sameFrames(gif::composite(gif::decode(bytes)), giftest::imagemagickFrames(bytes)));
  }
}

// Streams written piece by piece, for what our encoder would never write.
Bytes header(std::uint16_t w, std::uint16_t h, std::size_t colours, const std::string& version = "89a") {
  gif::Stream s;
  s.width = w;
  s.height = h;
  if (colours) s.global = giftest::palette(colours);
  Bytes out;
  gif::writer::header(out, s, version);
  return out;
}

void image(Bytes& out, gif::Image im, int minCodeSize, const Bytes& codes) {
  gif::writer::image(out, im, minCodeSize, codes);
}

gif::Image frame(std::uint16_t left, std::uint16_t top, std::uint16_t w, std::uint16_t h) {
  gif::Image im;
  im.left = left;
  im.top = top;
  im.width = w;
  im.height = h;
  return im;
}

struct Odd {
  const char* name;
  Bytes bytes;
  std::vector<std::uint8_t> pixels;  // of the first image, as a viewer takes them
};

std::vector<Odd> oddStreams() {
  std::vector<Odd> all;
  const std::vector<std::uint8_t> ramp = {0, 1, 2, 3, 3, 2, 1, 0};
  const Bytes plain = giftest::lzwCodes(2, {4, 0, 1, 2, 3, 3, 2, 1, 0, 5});
  {
    Bytes b = header(4, 2, 0, "87a");
    gif::Image im = frame(0, 0, 4, 2);
    im.local = giftest::palette(4);
    image(b, im, 2, plain);
    b.push_back(0x3B);
    all.push_back({"no global table, a local one", b, ramp});
  }
  {
    Bytes b = header(3, 3, 4);
    image(b, frame(1, 2, 4, 2), 2, plain);
    b.push_back(0x3B);
    all.push_back({"partly off the screen", b, ramp});
    // Wholly off to the right (found by fuzzing: its rows were once
    // addressed past the screen's end).
    Bytes gone = header(3, 3, 4);
    image(gone, frame(5, 0, 4, 2), 2, plain);
    gone.push_back(0x3B);
    all.push_back({"off the screen", gone, ramp});
  }
  {
    Bytes b = header(4, 2, 4);
    image(b, frame(0, 0, 4, 2), 2, plain);
    all.push_back({"no trailer", b, ramp});
    b.push_back(0x3B);
    for (int i = 0; i < 40; ++i) b.push_back(std::uint8_t(i * 37));
    all.push_back({"garbage after the trailer", b, ramp});
  }
  {
    Bytes b = header(4, 2, 4);
    image(b, frame(0, 0, 4, 2), 2, giftest::lzwCodes(2, {0, 1, 2, 3, 3, 2, 1, 0, 5}));
    b.push_back(0x3B);
    all.push_back({"no clear code first", b, ramp});
  }
  {
    Bytes b = header(4, 2, 4);
    image(b, frame(0, 0, 4, 2), 2, giftest::lzwCodes(2, {4, 0, 1, 2, 3, 3, 2, 1, 0, 3, 3, 6, 5}));
    b.push_back(0x3B);
    all.push_back({"codes past the last pixel", b, ramp});
    Bytes noEnd = header(4, 2, 4);
    image(noEnd, frame(0, 0, 4, 2), 2, giftest::lzwCodes(2, {4, 0, 1, 2, 3, 3, 2, 1, 0}));
    noEnd.push_back(0x3B);
    all.push_back({"no end code", noEnd, ramp});
  }
  {
    // 4093 literals fill the table; 12-bit codes go on without a clear,
    // one of them the last string defined (…, 2, 3).
    std::vector<unsigned> codes = {4};
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 4100; ++i) {
      codes.push_back(unsigned(i % 4));
      pixels.push_back(std::uint8_t(i % 4));
    }
    codes.push_back(4095);
    pixels.push_back(std::uint8_t(4091 % 4));
    pixels.push_back(std::uint8_t(4092 % 4));
    codes.push_back(5);
    Bytes b = header(41, 100, 4);
    image(b, frame(0, 0, 41, 100), 2, giftest::lzwCodes(2, codes));
    b.push_back(0x3B);
    pixels.resize(4100);
    all.push_back({"codes held at 12 bits without a clear", b, pixels});
  }
  {
    Bytes b = header(4, 2, 4);
    gif::Image im = frame(0, 0, 4, 2);
    im.interlaced = true;
    image(b, im, 2, plain);
    b.push_back(0x3B);
    all.push_back({"interlaced", b, {0, 1, 2, 3, 3, 2, 1, 0}});
  }
  for (int size : {5, 8, 11}) {
    // Wider codes than the indices need, up to what a 12-bit code allows.
    const unsigned clear = 1u << size;
    Bytes b = header(4, 2, 16);
    image(b, frame(0, 0, 4, 2), size, giftest::lzwCodes(size, {clear, 0, 9, 2, 15, 15, 2, 9, 0, clear + 1}));
    b.push_back(0x3B);
    const char* name = size == 5 ? "code size 5" : size == 8 ? "code size 8" : "code size 11";
    all.push_back({name, b, {0, 9, 2, 15, 15, 2, 9, 0}});
  }
  return all;
}

TEST(GifDecode, OddButValidStreamsAsAViewerShowsThem) {
  for (const auto& odd : oddStreams()) {
    SCOPED_TRACE(odd.name);
    gif::Stream s = gif::decode(odd.bytes);
    ASSERT_EQ(s.blocks.size(), 1u);
    const auto& im = std::get<gif::Image>(s.blocks[0]);
    EXPECT_TRUE(im.complete());
    auto expected = odd.pixels;
    EXPECT_EQ(
        std::vector<std::uint8_t>(im.pixels.begin(),
                                  im.pixels.begin() + std::ptrdiff_t(std::min(im.pixels.size(), expected.size()))),
        expected);
    if (giftest::have("convert")) {
      EXPECT_TRUE(giftest::sameFrames(gif::composite(s), giftest::imagemagickFrames(odd.bytes)));
    }
  }
}

TEST(GifDecode, DataThatEndsEarlyKeepsWhatItGave) {
  // Five pixels of a 4×3 interlaced image: its first row (screen row 0) and
  // the first pixel of its second (screen row 2); the rest stays undrawn.
  Bytes b = header(4, 3, 4);
  gif::Image im = frame(0, 0, 4, 3);
  im.interlaced = true;
  image(b, im, 2, giftest::lzwCodes(2, {4, 1, 1, 2, 3, 3, 5}));
  b.push_back(0x3B);
  gif::Stream s = gif::decode(b);
  const auto& got = std::get<gif::Image>(s.blocks.at(0));
  EXPECT_FALSE(got.complete());
  EXPECT_EQ(got.pixels, (std::vector<std::uint8_t>{1, 1, 2, 3, 3}));
  auto frames = gif::composite(s);
  ASSERT_EQ(frames.size(), 1u);
  const auto& colours = s.global->colours;
  auto at = [&](std::size_t x, std::size_t y) { return frames[0][y * 4 + x]; };
  EXPECT_EQ(at(3, 0), (gif::Rgba{colours[3].r, colours[3].g, colours[3].b, 255}));
  EXPECT_EQ(at(0, 2).a, 255);
  EXPECT_EQ(at(1, 2).a, 0);
  EXPECT_EQ(at(0, 1).a, 0);
  // Written back as it was read, it reads the same.
  EXPECT_EQ(std::get<gif::Image>(gif::decode(gif::encode(s)).blocks.at(0)).pixels, got.pixels);
}

TEST(GifDecode, AStreamCutShortKeepsItsWholeFramesAndSaysSo) {
  // Two frames and a comment; cut in the second frame's data, in the
  // comment, in the third frame's descriptor, and at the trailer.
  Bytes b = header(4, 2, 4);
  const Bytes codes = giftest::lzwCodes(2, {4, 0, 1, 2, 3, 3, 2, 1, 0, 5});
  image(b, frame(0, 0, 4, 2), 2, codes);
  const std::size_t second = b.size();
  gif::Image two = frame(0, 0, 4, 2);
  two.control = giftest::control(1, {}, 25);
  image(b, two, 2, codes);
  const std::size_t note = b.size();
  gif::writer::extension(b, giftest::comment("a note"));
  const std::size_t third = b.size();
  image(b, frame(0, 0, 4, 2), 2, codes);
  const std::size_t end = b.size();
  b.push_back(0x3B);
  EXPECT_FALSE(gif::decode(b).endedEarly);
  struct Case {
    const char* name;
    std::size_t cut;
    std::size_t blocks;
    std::size_t secondPixels;
  } cases[] = {
      {"in the second frame's data", second + 8 + 10 + 4, 2, 4},
      {"in the comment", note + 4, 2, 8},
      {"in the third frame's descriptor", third + 4, 3, 8},
      {"at the trailer", end, 4, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gif::Stream s = gif::decode(Bytes(b.begin(), b.begin() + std::ptrdiff_t(c.cut)));
    EXPECT_TRUE(s.endedEarly);
    ASSERT_EQ(s.blocks.size(), c.blocks);
    EXPECT_TRUE(std::get<gif::Image>(s.blocks[0]).complete());
    const auto& got = std::get<gif::Image>(s.blocks[1]);
    EXPECT_EQ(got.pixels.size(), c.secondPixels);
    ASSERT_TRUE(got.control.has_value());
    EXPECT_EQ(got.control->delay, 25);
  }
}

TEST(GifDecode, AFrameOverThePixelBudgetIsRefusedBeforeItsDataIsRead) {
  Bytes b = header(100, 100, 4);
  image(b, frame(0, 0, 40000, 20000), 2, giftest::lzwCodes(2, {4, 1, 5}));
  b.push_back(0x3B);
  try {
    gif::decode(b);
    ADD_FAILURE() << "decoded";
  } catch (const gif::DecodeError& e) {
    EXPECT_EQ(e.kind, Kind::TooLarge);
    EXPECT_EQ(e.offset, 13u + 12u);
  }
  gif::DecodeOptions generous;
  generous.maxCanvasPixels = std::uint64_t(40000) * 20000;
  EXPECT_EQ(std::get<gif::Image>(gif::decode(b, generous).blocks.at(0)).pixels.size(), 1u);
  gif::DecodeOptions tight;
  tight.maxCanvasPixels = 99 * 100;
  EXPECT_THROW(gif::decode(header(100, 100, 4), tight), gif::DecodeError);
}

TEST(GifDecode, ControlBlocksViewersAcceptGiveTheirTiming) {
  // Flag clear with an index byte left set, reserved bits set, and a block
  // longer than four bytes: each times and disposes of its frame.
  const Bytes blocks[] = {{0x08, 25, 0, 7}, {0xE4, 25, 0, 0}, {0x09, 25, 0, 2, 0xAA}};
  for (const Bytes& gce : blocks) {
    SCOPED_TRACE(int(gce[0]));
    Bytes b = header(4, 2, 4);
    gif::writer::extension(b, gif::Extension{0xF9, {gce}});
    image(b, frame(0, 0, 4, 2), 2, giftest::lzwCodes(2, {4, 0, 1, 2, 3, 3, 2, 1, 0, 5}));
    b.push_back(0x3B);
    gif::Stream s = gif::decode(b);
    ASSERT_EQ(s.blocks.size(), 1u);
    const auto& im = std::get<gif::Image>(s.blocks[0]);
    ASSERT_TRUE(im.control.has_value());
    EXPECT_EQ(im.control->delay, 25);
    EXPECT_EQ(im.control->disposal, (gce[0] >> 2) & 7);
    EXPECT_EQ(im.control->transparent.has_value(), bool(gce[0] & 1));
  }
}

TEST(GifDecode, AHugeClaimedSizeWithLittleDataAllocatesLittle) {
  Bytes b = header(65535, 65535, 4);
  image(b, frame(0, 0, 65535, 65535), 2, giftest::lzwCodes(2, {4, 1, 6, 7, 8, 9, 5}));
  b.push_back(0x3B);
  gif::DecodeOptions any;
  any.maxCanvasPixels = UINT64_MAX;
  gif::Stream s = gif::decode(b, any);
  const auto& im = std::get<gif::Image>(s.blocks.at(0));
  EXPECT_EQ(im.pixels, std::vector<std::uint8_t>(15, 1));
  EXPECT_FALSE(im.complete());
}

TEST(GifDecode, BadInputSaysWhatAndWhere) {
  Bytes good = header(4, 2, 4);
  image(good, frame(0, 0, 4, 2), 2, giftest::lzwCodes(2, {4, 0, 1, 2, 3, 3, 2, 1, 0, 5}));
  good.push_back(0x3B);
  const std::size_t data = 13 + 12 + 10;  // the code size byte, after header, table and descriptor
  auto with = [&](std::size_t at, std::uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  Bytes cutComment(good.begin(), good.begin() + 25);
  cutComment.insert(cutComment.end(), {0x21, 0xFE, 5, 'a'});
  Bytes wide = header(4, 2, 4);
  image(wide, frame(0, 0, 4, 2), 9, giftest::lzwCodes(9, {512, 0, 300, 513}));
  Bytes farPixel = header(1, 1, 2);
  image(farPixel, frame(65535, 65535, 1, 1), 2, giftest::lzwCodes(2, {4, 1, 5}));
  farPixel.push_back(0x3B);
  Bytes undefined = header(4, 2, 4);
  image(undefined, frame(0, 0, 4, 2), 2, giftest::lzwCodes(2, {4, 0, 7, 5}));
  struct Case {
    const char* name;
    Bytes bytes;
    Kind kind;
    std::size_t offset;
  } cases[] = {
      {"empty", {}, Kind::NotGif, 0},
      {"a PNG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, Kind::NotGif, 0},
      {"another version", {'G', 'I', 'F', '9', '0', 'a', 1, 0, 1, 0, 0, 0, 0}, Kind::NotGif, 3},
      {"the signature alone", {'G', 'I', 'F', '8'}, Kind::Truncated, 4},
      {"cut in the colour table", Bytes(good.begin(), good.begin() + 20), Kind::Truncated, 20},
      {"cut in the only image's data", Bytes(good.begin(), good.begin() + data + 2), Kind::Truncated, data + 2},
      {"cut in an extension before any image", cutComment, Kind::Truncated, 29},
      {"an unknown block first", with(25, 0x99), Kind::Damaged, 25},
      {"code size 12", with(data, 12), Kind::Damaged, data},
      {"a code not yet defined", undefined, Kind::Damaged, data + 2},
      {"an index past 255", wide, Kind::Damaged, data + 2 + 2},
      {"a screen over the budget", header(20000, 20000, 4), Kind::TooLarge, 6},
      {"one pixel far out, the screen grown to hold it over the budget", farPixel, Kind::TooLarge, 13 + 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      gif::decode(c.bytes);
      ADD_FAILURE() << "decoded";
    } catch (const gif::DecodeError& e) {
      EXPECT_EQ(e.kind, c.kind) << e.what();
      EXPECT_EQ(e.offset, c.offset) << e.what();
    }
  }
}

}  // namespace
