// A finished job's usage log line and the lines that tell the user how it went.
#include "pixtrim/outcome.h"

#include <system_error>

#include "pixtrim/files.h"
#include "pixtrim/paths.h"
#include "pixtrim/report.h"
#include "pixtrim/statistics.h"
#include "pixtrim/usage_log.h"

namespace pixtrim {

const char* logStatus(const JobTrace& trace) {
  if (trace.endedEarly) return "PART";
  return trace.keptSource ? "SAME" : "DONE";
}

std::optional<std::string> writeLogLine(const Options& o, const Surroundings& env, const JobTrace& trace,
                                        const char* status) {
  if (o.noLog || trace.source.empty()) return std::nullopt;
  LogEntry e = logEntry(env.local, o.method, status, trace.before, trace.after, "");
  // The Shell's viewer shows the log on 80 columns, a line of 80 on one row.
  const std::size_t fixed = formatLogLine(e).size();
  const std::string archive = trace.archive.empty() ? trace.source : trace.archive;
  const std::string source = shownPath(trace.source, env.programDir, env.home);
  const std::string shownArchive = folderOf(archive) == folderOf(trace.source)
                                       ? printable(nameOf(archive))
                                       : shownPath(archive, env.programDir, env.home);
  e.job = fittedJob(source, shownArchive, fixed < kLogWidth ? kLogWidth - fixed : 0);
  try {
    appendLogLine(env.programDir + "/" + kLogName, formatLogLine(e));
  } catch (const std::system_error& err) {
    return "usage log not written: " + std::string(err.code().message());
  }
  return std::nullopt;
}

std::string tooLargeLine(const JobTrace& trace, const Surroundings& env) {
  return fitted("pixtrim: ", shownPath(trace.source, env.programDir, env.home),
                " is too large for the memory at hand");
}

std::string endedEarlyLine(const JobTrace& trace, const Surroundings& env) {
  return fitted("pixtrim: ", shownPath(trace.source, env.programDir, env.home),
                " ends before its trailer: frames may be lost");
}

std::string doneLine(const JobTrace& trace, const Surroundings& env) {
  const std::uint64_t before = trace.before.value_or(0), after = trace.after.value_or(0);
  std::string what = trace.keptSource ? ": no smaller encoding, the source's " + grouped(before) + " bytes"
                                      : ": " + grouped(before) + " -> " + grouped(after) + " bytes, " +
                                            savingText(before, after) + " saved";
  if (trace.endedEarly) what += ", the source ends early";
  // Long host paths give way as in the log, so the source's name survives
  // rather than the line's start being cut away.
  const std::size_t fixed = columns(what);
  const std::size_t room = std::max<std::size_t>(30, fixed < std::size_t(kWidth) ? kWidth - fixed : 0);
  return shownJob(trace.source, trace.archive, env.programDir, env.home, room) + what;
}

}  // namespace pixtrim
