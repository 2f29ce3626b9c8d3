// Reading an animation back for the tests: our decoder, gifsicle, ImageMagick.
#include "cast_reading.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "gif/gif.h"
#include "platform/console/cursor_blink.h"

namespace pix::test {

// Decodes the whole file, then plays its images in order. Whatever breaks a rule throws, so a
// returned list means that every frame was complete and opaque.
std::vector<CastFrame> readCast(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const gif::Stream s = gif::decode(bytes);
  if (s.width != 640 || s.height != 350) throw std::runtime_error("not 640x350");
  // 0x3B is the GIF trailer; as the last byte it shows that nothing follows the end of the stream.
  if (bytes.empty() || bytes.back() != 0x3B) throw std::runtime_error("no trailer at the end");
  std::vector<CastFrame> frames;
  long start = 0;
  gif::compositeEach(s, [&](const std::vector<gif::Rgba>& screen, const gif::Image& im) {
    if (!im.complete()) throw std::runtime_error("a frame is cut short");
    CastFrame f;
    f.screen.reserve(screen.size());
    for (const gif::Rgba& p : screen) {
      if (p.a != 255) throw std::runtime_error("a pixel left undrawn");
      f.screen.push_back(Rgb{p.r, p.g, p.b});
    }
    f.startCs = start;
    // An image without a control block counts as delay 0, so the next frame gets the same start.
    f.delayCs = im.control ? im.control->delay : 0;
    start += f.delayCs;
    frames.push_back(std::move(f));
  });
  return frames;
}

// Needs at least one frame. The time is given in seconds and rounded to centiseconds before the
// search.
const CastFrame& frameAt(const std::vector<CastFrame>& frames, double seconds) {
  const long cs = std::lround(seconds * 100);
  // A frame stands until the next one starts: with starts 0, 27 and 53, time 0.27 gives the second
  // frame. Past the last start, the last frame stands.
  for (std::size_t i = 0; i + 1 < frames.size(); ++i)
    if (frames[i + 1].startCs > cs) return frames[i];
  return frames.back();
}

bool sameButCursor(const std::vector<Rgb>& shown, const std::vector<Rgb>& snapshot) {
  if (shown.size() != snapshot.size()) return false;
  int cellX = -1, cellY = -1;
  Rgb colour;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == snapshot[i]) continue;
    const int x = int(i % 640), y = int(i / 640);
    const int line = y % EgaModel::CellH;
    if (line < kCursorFirstLine || line > kCursorLastLine) return false;
    // The first differing pixel fixes the cell and colour; any later difference must fall in that
    // same cell.
    if (cellX < 0) {
      cellX = x / EgaModel::CellW;
      cellY = y / EgaModel::CellH;
      colour = shown[i];
      // The underline covers its scan lines whole, in one colour.
      for (int ly = kCursorFirstLine; ly <= kCursorLastLine; ++ly)
        for (int lx = 0; lx < EgaModel::CellW; ++lx)
          if (!(shown[(cellY * EgaModel::CellH + ly) * 640 + cellX * EgaModel::CellW + lx] == colour))
            return false;
    }
    if (x / EgaModel::CellW != cellX || y / EgaModel::CellH != cellY) return false;
  }
  // Pictures without any difference also get here, so a cursor that is blinked off matches.
  return true;
}

namespace {
// Gives -2 when the shell cannot find the tool, and -1 when the pipe won't open or the command
// exits with an error, whatever was counted by then.
int countLines(const std::string& command, const std::string& tool) {
  if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) return -2;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  int n = 0;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p))
    if (std::string(buf).find("image #") != std::string::npos || std::string(buf).rfind("frame", 0) == 0) ++n;
  return pclose(p) == 0 ? n : -1;
}
}  // namespace

int gifsicleFrames(const std::string& path) {
  return countLines("gifsicle --info '" + path + "' 2>&1", "gifsicle");
}

int imageMagickFrames(const std::string& path) {
  // The format is printed once per image, with its own line end, so each frame makes one line
  // starting with "frame" for countLines.
  return countLines("identify -format 'frame %wx%h\\n' '" + path + "' 2>/dev/null", "identify");
}

}  // namespace pix::test
