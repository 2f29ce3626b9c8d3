#include "pixtrim/run.h"

#include <new>
#include <stdexcept>
#include <system_error>

#include "pixtrim/compress.h"
#include "pixtrim/failure.h"
#include "pixtrim/files.h"
#include "pixtrim/options.h"
#include "pixtrim/paths.h"
#include "pixtrim/report.h"
#include "pixtrim/statistics.h"
#include "pixtrim/usage_log.h"

namespace pixtrim {

namespace {

int statistics(const Surroundings& env, std::ostream& out) {
  const std::string log = env.programDir + "/" + kLogName;
  // The log sits in the program's folder: shown from the home folder or the root.
  const std::string shown = shownPath(log, "", env.home);
  std::vector<std::uint8_t> bytes;
  try {
    bytes = readWhole(log);
  } catch (const ReadError& e) {
    if (e.problem == ReadError::Problem::Missing) {
      out << fitted("pixtrim: no usage log yet: ", shown, " does not exist") << '\n';
      return Done;
    }
    throw Failure(LogUnreadable, fitted("pixtrim: the usage log ", shown, " cannot be read: " + std::string(e.what())));
  }
  const std::string text(bytes.begin(), bytes.end());
  for (const std::string& line : statisticsReport(text, shown)) out << line << '\n';
  return Done;
}

// The closing lines, with whatever kept the log from being written.
void logAndClose(const Options& o, const Surroundings& env, std::ostream& out, JobTrace& trace, const char* status) {
  if (!o.noLog && !trace.source.empty()) {
    const std::string job = shownJob(trace.source, trace.archive.empty() ? trace.source : trace.archive,
                                     env.programDir, env.home);
    const LogEntry e = logEntry(env.local, o.method, status, trace.before, trace.after, job);
    try {
      appendLogLine(env.programDir + "/" + kLogName, formatLogLine(e));
    } catch (const std::system_error& err) {
      trace.notes.push_back("usage log not written: " + std::string(err.code().message()));
    }
  }
  if (!trace.summary.empty()) out << trace.summary << '\n';
  std::string notes;
  for (const std::string& n : trace.notes) notes += (notes.empty() ? "" : "; ") + n;
  if (!notes.empty()) out << fitLeft(notes, kWidth) << '\n';
  out << std::flush;
}

}  // namespace

int run(const std::vector<std::string>& args, const Surroundings& env, std::ostream& out, std::ostream& err) {
  Options o;
  try {
    o = parseOptions(args);
    if (o.statistics) return statistics(env, out);
  } catch (const Failure& f) {
    err << f.what() << '\n';
    return f.status;
  }
  JobTrace trace;
  // A failed job is logged too, as FAIL: nothing else of it is written.
  const auto failed = [&](Status status, const std::string& line) {
    out << std::flush;
    err << line << '\n' << std::flush;
    trace.summary.clear();
    trace.notes.clear();
    trace.after.reset();
    logAndClose(o, env, out, trace, "FAIL");
    return int(status);
  };
  try {
    compress(o, env, out, trace);
  } catch (const Failure& f) {
    return failed(f.status, f.what());
  } catch (const std::bad_alloc&) {
    return failed(TooLarge, fitted("pixtrim: ", shownPath(trace.source, env.programDir, env.home),
                                   " is too large for the memory at hand"));
  }
  logAndClose(o, env, out, trace, trace.keptSource ? "SAME" : "DONE");
  return Done;
}

}  // namespace pixtrim
