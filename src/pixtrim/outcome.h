#pragma once
// What a finished job leaves behind, alone or one of many: its line in the
// usage log and the lines that say how it went.
#include <optional>
#include <string>

#include "pixtrim/compress.h"
#include "pixtrim/options.h"
#include "pixtrim/run.h"

namespace pixtrim {

// DONE, SAME, or PART for an archive made from a source that ended early.
const char* logStatus(const JobTrace& trace);

// Appends the job's line unless -l; what kept it from being written, if anything.
std::optional<std::string> writeLogLine(const Options& o, const Surroundings& env, const JobTrace& trace,
                                        const char* status);

std::string tooLargeLine(const JobTrace& trace, const Surroundings& env);
std::string endedEarlyLine(const JobTrace& trace, const Surroundings& env);

// One of many, done: "cat.gif -> out/cat.gif: 48,213 -> 40,117 bytes, 16.7% saved".
std::string doneLine(const JobTrace& trace, const Surroundings& env);

}  // namespace pixtrim
