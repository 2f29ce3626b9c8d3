// The statistics over the usage log (-s): jobs, bytes and savings by method and status.
#include "pixtrim/statistics.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "pixtrim/paths.h"
#include "pixtrim/usage_log.h"

namespace pixtrim {

namespace {

struct Totals {
  int jobs = 0;
  std::uint64_t before = 0, after = 0;
  // Reads both sizes unchecked, so the entry must have them; statisticsReport passes on FAIL
  // entries before it comes here.
  void add(const LogEntry& e) {
    ++jobs;
    before += *e.before;
    after += *e.after;
  }
};

// Indexed by method number, which starts at 1; slot 0 only fills the gap, as in byMethod.
const char* const kMethodNames[] = {"", "1 maximum", "2 less", "3 least, lossless"};

std::string methodRow(const std::string& name, const Totals& t) {
  char buf[128];
  // The widths match those of the heading in statisticsReport; change both together or the columns
  // no longer line up.
  std::snprintf(buf, sizeof buf, "%-19s %5d %14s %14s %7s", name.c_str(), t.jobs, grouped(t.before).c_str(),
                grouped(t.after).c_str(), t.jobs ? savingText(t.before, t.after).c_str() : "-");
  return buf;
}

// Saving in parts per ten thousand, for comparing.
std::uint64_t savingOf(const LogEntry& e) {
  // Zero bytes before would divide by zero, so they count as no saving. The division rounds down:
  // 300 to 200 bytes gives 3333. The unsigned difference needs an after no larger than before.
  return *e.before == 0 ? 0 : (*e.before - *e.after) * 10000 / *e.before;
}

}  // namespace

std::string grouped(unsigned long long n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in 1234567 before the 2 (six
    // left) and the 5 (three left). Testing i > 0 keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::vector<std::string> statisticsReport(std::string_view logText, const std::string& shownLogPath) {
  int done = 0, same = 0, part = 0, failed = 0, unreadable = 0;
  std::array<Totals, 4> byMethod{};
  Totals all;
  std::optional<LogEntry> best, first, last;
  for (const std::string& line : splitLines(logText)) {
    // Blank lines and headings belong to the log and are not counted as unreadable.
    if (line.find_first_not_of(' ') == std::string::npos || isLogHeading(line)) continue;
    const std::optional<LogEntry> e = parseLogLine(line);
    if (!e) {
      ++unreadable;
      continue;
    }
    // First and last follow the order of the log, not its dates, and include failed jobs.
    if (!first) first = e;
    last = e;
    if (e->status == "FAIL") {
      ++failed;
      continue;
    }
    // Whatever is neither DONE nor PART counts as SAME here, FAIL having left the loop above.
    ++(e->status == "DONE" ? done : e->status == "PART" ? part : same);
    byMethod[e->method].add(*e);
    all.add(*e);
    // The higher share wins, then the more bytes: 2000 to 1000 beats 1000 to 500, both 5000. On a
    // full tie the earlier entry stays.
    if (e->status == "DONE" &&
        (!best || savingOf(*e) > savingOf(*best) ||
         (savingOf(*e) == savingOf(*best) && *e->before - *e->after > *best->before - *best->after)))
      best = e;
  }

  std::vector<std::string> out;
  // 36 is the length of the text before the path, which leaves the path 43 columns; the 11 at the
  // best file is the same kind of number.
  out.push_back("pixtrim statistics of the usage log " + fitLeft(shownLogPath, 79 - 36));
  out.push_back("");
  const int jobs = done + same + part + failed;
  if (jobs == 0) {
    out.push_back("No jobs logged yet.");
  } else {
    // A job count above zero means that first and last are set, since each counted entry sets
    // them.
    out.push_back(std::to_string(jobs) + (jobs == 1 ? " job" : " jobs") + " from " + first->date + " " +
                  first->time + " to " + last->date + " " + last->time);
    out.push_back("  " + std::to_string(done) + " smaller (DONE), " + std::to_string(same) +
                  " kept the source's bytes (SAME), " + std::to_string(failed) + " failed (FAIL)");
    if (part > 0)
      out.push_back("  " + std::to_string(part) + " from sources that ended early, frames perhaps lost (PART)");
  }
  if (unreadable > 0)
    out.push_back("  " + std::to_string(unreadable) + (unreadable == 1 ? " line" : " lines") +
                  " of the log could not be read and were left out");
  // Failed jobs are not in these totals, so a log of nothing but FAIL lines gets no table.
  if (all.jobs > 0) {
    out.push_back("");
    char head[128];
    std::snprintf(head, sizeof head, "%-19s %5s %14s %14s %7s", "method", "jobs", "bytes before", "bytes after",
                  "saved");
    out.push_back(head);
    for (int m = 1; m <= 3; ++m) out.push_back(methodRow(kMethodNames[m], byMethod[m]));
    out.push_back(methodRow("all", all));
    out.push_back("");
    if (best) {
      out.push_back("Best file: " + fitLeft(best->job, 79 - 11));
      out.push_back("  " + savingText(*best->before, *best->after) + " saved, " + grouped(*best->before) + " -> " +
                    grouped(*best->after) + " bytes, method " + std::to_string(best->method) + ", " + best->date +
                    " " + best->time);
    } else {
      out.push_back("Best file: none yet; no job has made a file smaller.");
    }
  }
  return out;
}

}  // namespace pixtrim
