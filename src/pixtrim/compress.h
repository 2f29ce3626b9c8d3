#pragma once
// One compression job, from the source's bytes to the archive on disk and
// the line in the usage log.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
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
  std::string summary;
  std::vector<std::string> notes;
};

void compress(const Options& o, const Surroundings& env, std::ostream& out, JobTrace& trace);

}  // namespace pixtrim
