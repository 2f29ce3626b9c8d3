// Streams built in code for the codec's tests: noise, palettes, controls, loops.
#include "gif/fixtures.h"

#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gif/lzw.h"

namespace giftest {

// Builds GIF tables, images, controls and extensions by fixed arithmetic, so the same arguments
// give the same data on each run, and assembles them into one stream that mixes frame features.
// LZW data can be packed from explicit codes, malformed sequences included. For comparison with
// outside tools, bytes go into one temporary folder per process, a shell command runs on them, and
// the raw output is read back as frames and checked pixel by pixel.
gif::ColourTable palette(std::size_t n, unsigned seed) {
  gif::ColourTable t;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned v = unsigned(i) * 2654435761u + seed * 40503u;
    t.colours.push_back({std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8)});
  }
  return t;
}

gif::Image noise(std::uint16_t w, std::uint16_t h, unsigned seed) {
  // The lambda steps the seed once per pixel, row by row, and takes the top 8 of 32 bits because
  // the low bits of such a generator repeat after short periods.
  return picture(w, h, [&](std::size_t, std::size_t) { return (seed = seed * 1103515245u + 12345u) >> 24; });
}

gif::GraphicControl control(std::uint8_t disposal, std::optional<std::uint8_t> transparent, std::uint16_t delay) {
  gif::GraphicControl gc;
  gc.disposal = disposal;
  gc.transparent = transparent;
  gc.delay = delay;
  return gc;
}

gif::Extension loopExtension(std::uint16_t loops) {
  gif::Extension e;
  e.label = 0xFF;
  std::string id = "NETSCAPE2.0";
  e.blocks.push_back(Bytes(id.begin(), id.end()));
  // The count follows the sub-block id 1 with its low byte first: 300 becomes 1, 44, 1. A count of
  // 0 means loop for ever.
  e.blocks.push_back({1, std::uint8_t(loops), std::uint8_t(loops >> 8)});
  return e;
}

gif::Extension comment(const std::string& text) {
  gif::Extension e;
  e.label = 0xFE;
  e.blocks.push_back(Bytes(text.begin(), text.end()));
  return e;
}

gif::Stream animation() {
  gif::Stream s;
  s.width = 24;
  s.height = 20;
  s.global = palette(16);
  s.blocks.push_back(loopExtension(0));
  auto frame = [&](gif::Image im, std::uint16_t left, std::uint16_t top, gif::GraphicControl gc) {
    im.left = left;
    im.top = top;
    im.control = gc;
    s.blocks.push_back(std::move(im));
  };
  frame(picture(24, 20, [](std::size_t x, std::size_t y) { return (x / 4 + y / 4) % 4; }), 0, 0, control(1));
  // The diagonal uses index 3, which the control marks transparent; the other pixels take 5 to 7.
  frame(picture(8, 6, [](std::size_t x, std::size_t y) { return x == y ? 3 : 5 + x % 3; }), 2, 3, control(2, 3));
  frame(picture(10, 10, [](std::size_t x, std::size_t) { return 8 + x % 2; }), 12, 6, control(3));
  s.blocks.push_back(comment("between frames"));
  gif::Image local = picture(9, 13, [](std::size_t x, std::size_t y) { return (x * y) % 7; });
  local.local = palette(8, 7);
  local.interlaced = true;
  frame(local, 5, 4, control(0, 0));
  // Offset 18,14 plus 6 by 6 ends exactly at the 24 by 20 screen's corner.
  frame(picture(6, 6, [](std::size_t x, std::size_t y) { return x + y; }), 18, 14, control(4, 2));
  frame(picture(5, 5, [](std::size_t, std::size_t) { return 15; }), 0, 0, control(1));
  return s;
}

Bytes lzwCodes(int minCodeSize, const std::vector<unsigned>& codes) {
  gif::lzw::Codes widths(minCodeSize);
  gif::lzw::BitSink sink;
  for (unsigned c : codes) {
    // The width is taken before the state moves on, so a clear code is itself written at the old
    // width and only the code after it at the starting one. No clear or end code is added: callers
    // list their own, such as 8 for a minimum size of 3.
    sink.put(c, widths.width());
    if (c == widths.clear())
      widths.reset();
    else
      widths.afterCode();
  }
  return sink.finish();
}

Bytes lzwCodes(int minCodeSize, std::initializer_list<unsigned> codes) {
  // The explicit vector selects the other overload; passing the list itself would call this one
  // again without end.
  return lzwCodes(minCodeSize, std::vector<unsigned>(codes));
}

namespace {
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char pattern[] = "/tmp/giftest-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};
TempDir& temp() {
  // Made on first use and shared by later calls, so writing a name again replaces the earlier
  // file.
  static TempDir dir;
  return dir;
}
}  // namespace

std::string tempFile(const Bytes& bytes, const std::string& name) {
  auto path = temp().path / name;
  // The unnamed stream closes at the end of this statement, so the bytes are on file before a tool
  // gets the path.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path.string();
}

int run(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  // A command ended by a signal gives -1, which no exit status can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have(const std::string& tool) { return run("command -v " + tool) == 0; }

std::vector<std::vector<gif::Rgba>> imagemagickFrames(const Bytes& gif) {
  std::string in = tempFile(gif, "im.gif");
  std::string out = (temp().path / "im.rgba").string();
  std::vector<std::vector<gif::Rgba>> frames;
  if (run("convert " + in + " -coalesce -depth 8 RGBA:" + out) != 0) return frames;
  std::size_t w = 0, h = 0;
  // Raw RGBA has no header, so the size comes from here: the canvas, not the frame's own
  // rectangle, read from the first line alone.
  if (FILE* p = popen(("identify -format '%W %H\\n' " + in + " 2>/dev/null").c_str(), "r")) {
    if (std::fscanf(p, "%zu %zu", &w, &h) != 2) w = h = 0;
    pclose(p);
  }
  std::ifstream f(out, std::ios::binary);
  std::vector<gif::Rgba> frame(w * h);
  // With a zero size each read of no bytes would succeed and the loop would never end. A partial
  // last frame fails the read and is dropped.
  while (w && h && f.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size() * 4)))
    frames.push_back(frame);
  return frames;
}

::testing::AssertionResult sameFrames(const std::vector<std::vector<gif::Rgba>>& a,
                                      const std::vector<std::vector<gif::Rgba>>& b) {
  // Counts are compared first because the loops index b by the sizes of a.
  if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " frames against " << b.size();
  for (std::size_t f = 0; f < a.size(); ++f) {
    if (a[f].size() != b[f].size())
      return ::testing::AssertionFailure()
             << "frame " << f << ": " << a[f].size() << " pixels against " << b[f].size();
    for (std::size_t i = 0; i < a[f].size(); ++i) {
      const gif::Rgba &p = a[f][i], &q = b[f][i];
      if (p.a && !(p == q))
        return ::testing::AssertionFailure()
               << "frame " << f << " pixel " << i << ": " << int(p.r) << "," << int(p.g) << "," << int(p.b) << ","
               << int(p.a) << " against " << int(q.r) << "," << int(q.g) << "," << int(q.b) << "," << int(q.a);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace giftest
