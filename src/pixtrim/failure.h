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
};

struct Failure : std::runtime_error {
  Failure(Status s, const std::string& line) : std::runtime_error(line), status(s) {}
  Status status;
};

}  // namespace pixtrim
