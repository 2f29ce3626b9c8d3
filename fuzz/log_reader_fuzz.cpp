// Fuzz target of the usage-log reader, against a plain model of the format:
// NUL dropped from the text, the text ends at Ctrl-Z, CR LF or a lone CR ends
// a line, a last line without its end counts. Reads come in chunks of varying sizes, and
// lines longer than a piece come in pieces that join up again.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/dos/files/log_reader.h"
#include "platform/runtime_error.h"

namespace {

std::vector<std::string> modelLines(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // A line starts wherever bytes are left before a Ctrl-Z, even when only
  // NULs follow: it reads as an empty line.
  while (at < file.size() && file[at] != 0x1A) {
    std::string line;
    while (at < file.size()) {
      const char c = file[at];
      if (c == 0x1A) break;  // left for the end
      ++at;
      if (c == '\0') continue;
      if (c == '\r') {
        // Only an LF right after the CR belongs to the line end.
        if (at < file.size() && file[at] == '\n') ++at;
        break;
      }
      line += c;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte seeds the read sizes; its two top bits set stretch the
  // input past one piece by repeating it, so long lines are met too (one run
  // in four: those runs are slow).
  std::uint32_t seed = data[0];
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((seed & 0xC0) == 0xC0 && !file.empty()) {
    std::string longer;
    while (longer.size() <= pix::LogReader::kPieceBytes + 16) longer += file;
    file = std::move(longer);
  }

  std::size_t at = 0;
  pix::LogReader reader([&](char* buf, std::size_t want) -> std::size_t {
    seed = seed * 1103515245u + 12345u;
    const std::size_t most = (seed >> 8) % 3 == 0 ? 1 + (seed >> 12) % 7 : want;
    const std::size_t n = std::min({want, most, file.size() - at});
    std::memcpy(buf, file.data() + at, n);
    at += n;
    return n;
  });

  std::vector<std::string> lines;
  bool joining = false;
  while (!reader.atEnd()) {
    std::string piece = reader.readLine();
    FUZZ_CHECK(piece.size() <= pix::LogReader::kPieceBytes);
    if (joining)
      lines.back() += piece;
    else
      lines.push_back(std::move(piece));
    joining = reader.lineContinues();
    if (joining) FUZZ_CHECK(lines.back().size() % pix::LogReader::kPieceBytes == 0);
  }
  FUZZ_CHECK(!joining);
  try {
    reader.readLine();
    FUZZ_CHECK(!"a line read past the end");
  } catch (const pix::RuntimeError&) {
  }
  FUZZ_CHECK(lines == modelLines(file));
  return 0;
}
