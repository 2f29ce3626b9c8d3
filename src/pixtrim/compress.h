#pragma once
// One compression job, from the source's bytes to the archive on disk and
// the line in the usage log.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "pixtrim/options.h"
#include "pixtrim/run.h"

namespace pixtrim {

// What the job got to: enough for the log line, whether it ended in a
// Failure or not, and the closing lines, which the caller prints once the
// log has been written.
struct JobTrace {
  std::string source, archive;  // absolute
  std::optional<std::uint64_t> before, after;
  bool keptSource = false;
  bool endedEarly = false;  // the source's data stopped before its trailer
  std::string summary;
  std::vector<std::string> notes;
};

// One file of a run: `archive` as given (a folder, a name, or a name with
// wildcards that the source's name fills in). A quiet job shows nothing
// while it works: one of many gets one line when it is done.
struct FileJob {
  std::string source, archive;
  bool quiet = false;
  unsigned threads = 1;  // for the file's own optimisation
  // The archive folder's names by their lower case, read once for a run of
  // many files; without it the folder is read for this one archive.
  const std::unordered_map<std::string, std::string>* folderNames = nullptr;
};

// The names in `folder` by their lower case (the first of a case-blind clash).
std::unordered_map<std::string, std::string> namesByLowerCase(const std::string& folder);

void compress(const Options& o, const FileJob& f, const Surroundings& env, std::ostream& out, JobTrace& trace);

// Where the archive of `source` goes when `archive` is given (both absolute).
std::string archivePath(const std::string& source, const std::string& archive, bool endsInSlash);

}  // namespace pixtrim
