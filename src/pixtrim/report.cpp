// What a job tells the user: the GIF's facts beside its picture, progress, what it saved.
#include "pixtrim/report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "pixtrim/paths.h"
#include "pixtrim/statistics.h"
#include "pixtrim/usage_log.h"

namespace pixtrim {

namespace {

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return grouped(n) + " " + (n == 1 ? one : many);
}

// The loop count of the usual application extension: nullopt when there is none.
std::optional<unsigned> loops(const gif::Stream& s) {
  for (const gif::Block& b : s.blocks) {
    const auto* e = std::get_if<gif::Extension>(&b);
    // The size tests come first so that blocks[0] and blocks[1] exist when they are read. The
    // identifier is 11 bytes long, so any other length is passed over before a string is built.
    if (!e || e->label != 0xFF || e->blocks.size() < 2 || e->blocks[0].size() != 11) continue;
    const std::string id(e->blocks[0].begin(), e->blocks[0].end());
    // The second sub-block holds a 1 and then the count, low byte first: 1, 44, 1 gives 44 + 256 =
    // 300.
    if ((id == "NETSCAPE2.0" || id == "ANIMEXTS1.0") && e->blocks[1].size() >= 3 && e->blocks[1][0] == 1)
      return unsigned(e->blocks[1][1] | (e->blocks[1][2] << 8));
  }
  return std::nullopt;
}

std::string dateOf(std::int64_t seconds) {
  const std::time_t t = std::time_t(seconds);
  std::tm tm{};
  // gmtime_r returns null when the year does not fit its field, and the fact then shows a question
  // mark for the date.
  return gmtime_r(&t, &tm) ? isoDate(tm) : "?";
}

}  // namespace

std::string methodTitle(int method) {
  switch (method) {
    case 3: return "method 3 (lossless)";
    case 2: return "method 2 (less compression)";
    default: return "method 1 (maximum compression)";
  }
}

std::vector<std::string> describe(const gif::Stream& s, std::uint64_t bytes,
                                  const std::optional<Header>& earlier) {
  // The largest single table counts, not the sum: a global table of 16 and local ones of 64 and 32
  // give 64.
  std::size_t colours = s.global ? s.global->colours.size() : 0;
  std::uint64_t frames = 0, hundredths = 0;
  bool locals = false;
  for (const gif::Block& b : s.blocks)
    if (const auto* im = std::get_if<gif::Image>(&b)) {
      ++frames;
      // Delays are in hundredths of a second and summed as whole numbers; a frame without a
      // control block adds nothing.
      if (im->control) hundredths += im->control->delay;
      if (im->local) locals = true, colours = std::max(colours, im->local->colours.size());
    }
  std::vector<std::string> facts;
  facts.push_back("GIF" + s.version + ", " + std::to_string(s.width) + " x " + std::to_string(s.height));
  facts.push_back(plural(colours, "colour", "colours") + (locals ? " (local tables)" : ""));
  std::string f = plural(frames, "frame", "frames");
  if (frames > 1) {
    char buf[32];
    // The two-digit remainder keeps its leading zero: 1205 hundredths print as 12.05 s.
    std::snprintf(buf, sizeof buf, ", %llu.%02llu s", static_cast<unsigned long long>(hundredths / 100),
                  static_cast<unsigned long long>(hundredths % 100));
    f += buf;
    if (auto n = loops(s)) f += *n == 0 ? ", loops forever" : ", loop count " + std::to_string(*n);
  }
  facts.push_back(f);
  facts.push_back(plural(bytes, "byte", "bytes"));
  if (earlier)
    facts.push_back("pixtrim -m" + std::to_string(earlier->method) + " made it on " + dateOf(earlier->date));
  return facts;
}

std::vector<std::string> pictureBeside(const Picture& pic, const std::vector<std::string>& facts) {
  std::vector<std::string> lines;
  const std::size_t rows = std::max(pic.rows.size(), facts.size());
  const int gap = 3;
  for (std::size_t r = 0; r < rows; ++r) {
    // Picture rows hold colour sequences and multi-byte glyphs, so their byte length says nothing
    // of their width. Below the picture, blanks of pic.columns keep the facts in one column.
    std::string line = r < pic.rows.size() ? pic.rows[r] : std::string(std::size_t(pic.columns), ' ');
    if (r < facts.size()) {
      line += std::string(gap, ' ');
      // The picture has to leave room here, pic.columns + gap below kWidth, as the difference is
      // cast to unsigned: 28 columns leave 48.
      line += fitLeft(facts[r], std::size_t(kWidth - pic.columns - gap));
    }
    lines.push_back(line);
  }
  return lines;
}

std::string ProgressLine::text(double done) const {
  const int width = 40;
  // Rounded to the nearest cell, so 0.99 gives 40.1 and already fills the bar while the percentage
  // still reads 99.
  const int filled = int(done * width + 0.5);
  std::string bar;
  for (int i = 0; i < width; ++i) bar += i < filled ? "\u2588" : "\u2591";
  char pct[8];
  std::snprintf(pct, sizeof pct, " %3d%%", int(done * 100 + 0.5));
  return "Compressing " + bar + pct;
}

void ProgressLine::update(double done) {
  if (!inPlace_) return;
  done = std::clamp(done, 0.0, 1.0);
  const int pct = int(done * 100 + 0.5);
  // Redraws only when the whole percentage changes; shown_ starts at -1 so that 0% is drawn too.
  if (pct == shown_) return;
  shown_ = pct;
  // The percentage is padded to three digits, so each text is equally wide and covers the one
  // before it without erasing.
  out_ << '\r' << text(done) << std::flush;
}

void ProgressLine::finish() {
  // Only a terminal has a line to draw over; a pipe gets the bar once.
  if (inPlace_) out_ << '\r';
  out_ << text(1.0) << '\n' << std::flush;
}

std::string fitted(const std::string& prefix, const std::string& path, const std::string& suffix) {
  // A path is no use shortened to a few dots: the line grows instead.
  const std::size_t fixed = columns(prefix) + columns(suffix);
  // The comparison keeps the unsigned subtraction from wrapping. With 30 fixed columns the path
  // gets 49; with 60 it gets 24 rather than 19, and the line may reach 84.
  const std::size_t room = std::max<std::size_t>(24, fixed < std::size_t(kWidth) ? kWidth - fixed : 0);
  return prefix + fitLeft(path, room) + suffix;
}

}  // namespace pixtrim
