// The program's run: options, the job or the statistics, the usage log line, the status.
#include "pixtrim/run.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

#include "pixtrim/batch.h"
#include "pixtrim/compress.h"
#include "pixtrim/failure.h"
#include "pixtrim/files.h"
#include "pixtrim/options.h"
#include "pixtrim/outcome.h"
#include "pixtrim/paths.h"
#include "pixtrim/report.h"
#include "pixtrim/statistics.h"
#include "pixtrim/usage_log.h"
#include "pixtrim/wildcards.h"

#ifndef PIXTRIM_VERSION
#error "PIXTRIM_VERSION comes from the build"
#endif

namespace pixtrim {

namespace {

int statistics(const Surroundings& env, std::ostream& out) {
  const std::string log = env.programDir + "/" + kLogName;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = readWhole(log);
  } catch (const ReadError& e) {
    // The log is named as the user finds it, beside the program, whatever
    // host folder that is.
    if (e.problem == ReadError::Problem::Missing) {
      out << "pixtrim: no usage log yet: " << kLogName << " beside the program does not exist\n";
      return Done;
    }
    throw Failure(LogUnreadable, "pixtrim: the usage log " + std::string(kLogName) + " cannot be read: " +
                                     std::string(e.error ? std::strerror(e.error) : e.what()));
  }
  const std::string text(bytes.begin(), bytes.end());
  for (const std::string& line : statisticsReport(text, kLogName)) out << line << '\n';
  return Done;
}

// Help and version are output a script may read: a failed write is a failure.
int answer(const std::string& text, std::ostream& out, std::ostream& err) {
  out << text << std::flush;
  if (!out) {
    err << "pixtrim: cannot write the answer\n";
    return Usage;
  }
  return Done;
}

// The closing lines, with whatever kept the log from being written.
void close(const Options& o, const Surroundings& env, std::ostream& out, JobTrace& trace, const char* status) {
  if (const std::optional<std::string> trouble = writeLogLine(o, env, trace, status))
    trace.notes.push_back(*trouble);
  if (!trace.summary.empty()) out << trace.summary << '\n';
  std::string notes;
  for (const std::string& n : trace.notes) notes += (notes.empty() ? "" : "; ") + n;
  if (!notes.empty()) out << fitLeft(notes, kWidth) << '\n';
  out << std::flush;
}

int single(const Options& o, const Surroundings& env, std::ostream& out, std::ostream& err) {
  JobTrace trace;
  // A failed job is logged too, as FAIL: nothing else of it is written.
  const auto failed = [&](Status status, const std::string& line) {
    out << std::flush;
    err << line << '\n' << std::flush;
    trace.summary.clear();
    trace.notes.clear();
    trace.after.reset();
    close(o, env, out, trace, "FAIL");
    return int(status);
  };
  FileJob job;
  job.source = o.sources.front();
  job.archive = o.archive;
  job.threads = o.threads;
  try {
    compress(o, job, env, out, trace);
  } catch (const Failure& f) {
    return failed(f.status, f.what());
  } catch (const std::bad_alloc&) {
    return failed(TooLarge, tooLargeLine(trace, env));
  }
  close(o, env, out, trace, logStatus(trace));
  if (trace.endedEarly) {
    err << endedEarlyLine(trace, env) << '\n' << std::flush;
    return EndedEarly;
  }
  return Done;
}

}  // namespace

int run(const std::vector<std::string>& args, const Surroundings& env, std::ostream& out, std::ostream& err) {
  Options o;
  try {
    o = parseOptions(args);
    if (o.help) return answer(kHelpText, out, err);
    if (o.version) return answer("pixtrim " PIXTRIM_VERSION "\n", out, err);
    applyEnvironment(o, env.maxPixels, env.threads, env.cores);
    if (o.statistics) return statistics(env, out);
  } catch (const Failure& f) {
    err << f.what() << '\n';
    return f.status;
  }
  if (o.sources.size() == 1 && !hasWildcards(nameOf(o.sources.front()))) return single(o, env, out, err);
  return many(o, env, out, err);
}

}  // namespace pixtrim
