// Writes the hostile inputs the compressor benchmark runs against: files small on
// disk that declare or decode to pictures far larger than any real one.
//   gifhostile DIR   writes DIR/huge_frame.gif, DIR/lzw_bomb.gif, DIR/many_frames.gif
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& out, unsigned v) {
  out.push_back(std::uint8_t(v & 0xFF));
  out.push_back(std::uint8_t(v >> 8));
}

// LZW as GIF stores it, for a picture of `count` pixels all of one index. The
// table is never cleared: once full it stays frozen, so each code stands for the
// longest run and a long picture costs about 12 bits per 4,000 pixels.
Bytes lzwRun(std::uint64_t count, std::uint8_t index, bool endCode = true) {
  const unsigned minSize = 2, clear = 1u << minSize, eoi = clear + 1;
  // Only one index is ever read, so an entry's one possible follower is all
  // the table needs: run[code] = the code of (code's string + index).
  std::vector<int> next(4096, -1);
  unsigned nextCode = eoi + 1, size = minSize + 1;
  Bytes data;
  std::uint32_t acc = 0;
  unsigned bits = 0;
  auto emit = [&](unsigned code) {
    acc |= code << bits;
    bits += size;
    while (bits >= 8) {
      data.push_back(std::uint8_t(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  };
  emit(clear);
  int prefix = -1;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (prefix < 0) {
      prefix = index;
      continue;
    }
    if (next[prefix] >= 0) {
      prefix = next[prefix];
      continue;
    }
    emit(unsigned(prefix));
    if (nextCode < 4096) {
      next[prefix] = int(nextCode++);
      // A reader adds each entry one code later than we do, so it widens its
      // codes one code later too.
      if (nextCode > (1u << size) && size < 12) ++size;
    }
    prefix = index;
  }
  if (prefix >= 0) emit(unsigned(prefix));
  if (endCode) emit(eoi);
  if (bits) data.push_back(std::uint8_t(acc & 0xFF));
  return data;
}

void putImage(Bytes& out, unsigned x, unsigned y, unsigned w, unsigned h, const Bytes& lzw) {
  out.push_back(0x2C);
  put16(out, x);
  put16(out, y);
  put16(out, w);
  put16(out, h);
  out.push_back(0);  // no local table, not interlaced
  out.push_back(2);  // minimum code size
  for (std::size_t i = 0; i < lzw.size(); i += 255) {
    std::size_t n = std::min<std::size_t>(255, lzw.size() - i);
    out.push_back(std::uint8_t(n));
    out.insert(out.end(), lzw.begin() + long(i), lzw.begin() + long(i + n));
  }
  out.push_back(0);
}

// Signature, screen and a two-colour global table (black, white).
Bytes head(unsigned w, unsigned h) {
  Bytes out{'G', 'I', 'F', '8', '9', 'a'};
  put16(out, w);
  put16(out, h);
  out.push_back(0x80);  // global table of 2 entries
  out.push_back(0);
  out.push_back(0);
  for (std::uint8_t c : {0, 0, 0, 255, 255, 255}) out.push_back(c);
  return out;
}

void save(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
  std::printf("%s %zu bytes\n", path.c_str(), b.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gifhostile DIR\n");
    return 2;
  }
  try {
    std::string dir = argv[1];

    // A 65535x65535 frame whose data stops after a few pixels: the file is tiny,
    // a reader that sizes its buffers by the header alone asks for gigabytes.
    Bytes huge = head(65535, 65535);
    putImage(huge, 0, 0, 65535, 65535, lzwRun(90, 1, false));
    huge.push_back(0x3B);
    save(dir + "/huge_frame.gif", huge);

    // 20000x20000 of one colour, complete and valid: 400 million pixels.
    Bytes bomb = head(20000, 20000);
    putImage(bomb, 0, 0, 20000, 20000, lzwRun(20000ull * 20000ull, 0));
    bomb.push_back(0x3B);
    save(dir + "/lzw_bomb.gif", bomb);

    // 4,000 frames of one pixel each, kept on screen, spread over a 2000x2000
    // screen: tiny data, but 4,000 composited frames of 4 megapixels.
    Bytes many = head(2000, 2000);
    std::uint32_t seed = 12345;
    auto rnd = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    Bytes dot = lzwRun(1, 1);
    for (int i = 0; i < 4000; ++i) {
      for (std::uint8_t c : {0x21, 0xF9, 4, 1 << 2, 2, 0, 0, 0}) many.push_back(c);  // keep, 2/100 s
      putImage(many, rnd() % 2000, rnd() % 2000, 1, 1, dot);
    }
    many.push_back(0x3B);
    save(dir + "/many_frames.gif", many);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gifhostile: %s\n", e.what());
    return 1;
  }
}
