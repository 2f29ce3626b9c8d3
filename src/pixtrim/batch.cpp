// A run over many files: sources and patterns expanded, jobs on a pool of threads,
// their lines in the order given, the summary and the worst status.
#include "pixtrim/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "pixtrim/compress.h"
#include "pixtrim/failure.h"
#include "pixtrim/files.h"
#include "pixtrim/outcome.h"
#include "pixtrim/paths.h"
#include "pixtrim/report.h"
#include "pixtrim/statistics.h"
#include "pixtrim/usage_log.h"
#include "pixtrim/wildcards.h"

namespace pixtrim {

namespace {

struct Entry {
  Entry(std::string path, std::optional<Failure> refusal) : source(std::move(path)), refused(std::move(refusal)) {}
  std::string source;              // absolute
  std::optional<Failure> refused;  // known before any work
  // Outcome, once done.
  Status status = Done;
  JobTrace trace;
  std::string line;
  std::exception_ptr unexpected;
  bool done = false;
};

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<Entry> entries(const Options& o, const Surroundings& env) {
  std::vector<Entry> list;
  for (const std::string& given : o.sources) {
    const std::string path = absolutePath(given, env.cwd);
    if (!hasWildcards(nameOf(path))) {
      list.emplace_back(path, std::nullopt);
      continue;
    }
    const std::vector<std::string> found = matchingFiles(path);
    if (found.empty()) {
      list.emplace_back(path, Failure(SourceMissing, fitted("pixtrim: ", shownPath(path, env.programDir, env.home),
                                                            " matches no file")));
    }
    for (const std::string& f : found) list.emplace_back(f, std::nullopt);
  }
  return list;
}

}  // namespace

int many(const Options& o, const Surroundings& env, std::ostream& out, std::ostream& err) {
  const std::string archive = absolutePath(o.archive, env.cwd);
  const bool slash = !o.archive.empty() && o.archive.back() == '/';
  struct stat st {};
  const bool folder = slash || (::stat(archive.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  if (!folder && !hasWildcards(nameOf(archive))) {
    err << "pixtrim: for several sources the archive is a folder or a name such as *.GIF\n";
    return Usage;
  }
  std::vector<Entry> list = entries(o, env);
  // Read once: every file of the run looks its archive's name up in it.
  const std::unordered_map<std::string, std::string> names =
      namesByLowerCase(folder ? archive : folderOf(archive));

  // Two sources that would land on one archive: the later one is refused
  // before either starts, not left to whichever finishes last.
  std::unordered_map<std::string, std::size_t> taken;
  for (Entry& e : list) {
    if (e.refused) continue;
    const std::string arc = archivePath(e.source, archive, slash);
    if (!taken.emplace(lower(arc), &e - list.data()).second)
      e.refused = Failure(OutputExists, fitted("pixtrim: ", shownPath(arc, env.programDir, env.home),
                                               " is the archive of an earlier source too"));
  }

  // The cores go to files first; a file's own optimisation gets what is left over.
  const std::size_t work =
      std::size_t(std::count_if(list.begin(), list.end(), [](const Entry& e) { return !e.refused; }));
  const unsigned workers = unsigned(std::clamp<std::size_t>(work, 1, std::max(1u, o.threads)));
  const unsigned each = std::max(1u, o.threads / workers);

  // The largest files start first: one large file started last would keep
  // the run going long after the others are done. Lines still come in the
  // order given.
  std::vector<std::size_t> order(list.size());
  std::vector<off_t> sizes(list.size(), 0);
  for (std::size_t i = 0; i < list.size(); ++i) {
    order[i] = i;
    struct stat fs {};
    if (!list[i].refused && ::stat(list[i].source.c_str(), &fs) == 0) sizes[i] = fs.st_size;
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });

  std::mutex m;
  std::condition_variable ready;
  std::atomic<std::size_t> next{0};
  const auto worker = [&] {
    for (;;) {
      const std::size_t n = next++;
      if (n >= order.size()) return;
      Entry& e = list[order[n]];
      Status status = Done;
      std::string line;
      JobTrace trace;
      std::exception_ptr unexpected;
      if (e.refused) {
        status = e.refused->status;
        line = e.refused->what();
        trace.source = e.source;
        trace.archive = hasWildcards(nameOf(e.source)) ? archive : archivePath(e.source, archive, slash);
      } else {
        FileJob job{e.source, o.archive, true, each, &names};
        std::ostringstream quiet;
        try {
          compress(o, job, env, quiet, trace);
          status = trace.endedEarly ? EndedEarly : Done;
          line = doneLine(trace, env);
        } catch (const Failure& f) {
          status = f.status;
          line = f.what();
        } catch (const std::bad_alloc&) {
          status = TooLarge;
          line = tooLargeLine(trace, env);
        } catch (...) {
          unexpected = std::current_exception();
        }
      }
      std::lock_guard lock(m);
      e.status = status;
      e.line = std::move(line);
      e.trace = std::move(trace);
      e.unexpected = unexpected;
      e.done = true;
      ready.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < workers; ++i) pool.emplace_back(worker);

  // Lines in the order the sources were given, each as soon as it and every
  // one before it are done; the log gets them in the same order.
  Status worst = Done;
  std::size_t smaller = 0, same = 0, failed = 0, early = 0;
  std::uint64_t before = 0, after = 0;
  std::exception_ptr unexpected;
  std::optional<std::string> logTrouble;
  std::size_t unlogged = 0;
  for (Entry& e : list) {
    {
      std::unique_lock lock(m);
      ready.wait(lock, [&] { return e.done; });
    }
    if (e.unexpected) {
      if (!unexpected) unexpected = e.unexpected;
      continue;
    }
    const bool ok = e.status == Done || e.status == EndedEarly;
    if (!ok) {
      e.trace.after.reset();
      ++failed;
    } else {
      ++(e.trace.keptSource ? same : smaller);
      early += e.trace.endedEarly;
      before += e.trace.before.value_or(0);
      after += e.trace.after.value_or(0);
    }
    // The file's own line keeps its names; the log's trouble is told once
    // at the end, as it is the same for every file.
    if (const std::optional<std::string> trouble =
            writeLogLine(o, env, e.trace, ok ? logStatus(e.trace) : "FAIL")) {
      if (!logTrouble) logTrouble = trouble;
      ++unlogged;
    }
    out << e.line << '\n' << std::flush;
    worst = worse(worst, e.status);
  }
  for (std::thread& t : pool) t.join();
  if (unexpected) std::rethrow_exception(unexpected);

  // The counts that are not nought, then the bytes if the line holds them.
  std::string counts = grouped(list.size()) + (list.size() == 1 ? " file" : " files");
  std::string sep = ": ";
  for (const auto& [n, what] : {std::pair{smaller, "smaller"}, {same, "unchanged"}})
    if (n) counts += sep + grouped(n) + " " + what, sep = ", ";
  // Written ones among those, so told beside them, before any failed.
  if (early) counts += " (" + grouped(early) + " ended early)";
  if (failed) counts += sep + grouped(failed) + " failed";
  std::string summary = "pixtrim: " + counts;
  if (smaller + same > 0) {
    const std::string saved = savingText(before, after) + " saved";
    const std::string bytes = "; " + grouped(before) + " -> " + grouped(after) + " bytes, " + saved;
    summary += columns(summary + bytes) <= std::size_t(kWidth) ? bytes : "; " + saved;
  }
  out << summary << '\n';
  if (logTrouble) {
    // "usage log not written: WHY" as a single job says it, with the count.
    std::string why = *logTrouble;
    const std::string said = "usage log not written:";
    if (why.rfind(said, 0) == 0) why.erase(0, said.size());
    out << fitLeft("pixtrim: usage log not written for " + grouped(unlogged) +
                       (unlogged == 1 ? " file:" : " files:") + why,
                   kWidth)
        << '\n';
  }
  out << std::flush;
  return worst;
}

}  // namespace pixtrim
