#pragma once
// A job that cannot go on: one line for the user and the exit status that
// tells scripts which kind of trouble it was.
#include <stdexcept>
#include <string>

namespace pixtrim {

enum Status : int {
  Done = 0,
  Usage = 1,
  NotGif = 2,
  Truncated = 3,
  Damaged = 4,
  SourceMissing = 5,
  SourceUnreadable = 6,
  SourceIsFolder = 7,
  OutputUnwritable = 8,
  OutputExists = 9,
  AlreadyProcessed = 10,
  BackupExists = 11,
  TooLarge = 12,
  LogUnreadable = 13,
  CanvasTooLarge = 14,  // over the pixel budget: refused before anything is allocated
  EndedEarly = 15,      // written, from a source that ended before its trailer
};

// Of two outcomes, the one a batch of files reports: a failure of the
// machine (the archive cannot be written) outranks bad sources, which
// outrank refusals that protect a file, which outrank a source that ended
// early, which outranks success; within a rank the higher number.
Status worse(Status a, Status b);

struct Failure : std::runtime_error {
  Failure(Status s, const std::string& line) : std::runtime_error(line), status(s) {}
  Status status;
};

}  // namespace pixtrim
