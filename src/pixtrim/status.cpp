// How outcomes compare, for the one exit status a run of many files ends with.
#include "pixtrim/failure.h"

namespace pixtrim {

namespace {

int rank(Status s) {
  switch (s) {
    case Done: return 0;
    case EndedEarly: return 1;
    case OutputExists:
    case AlreadyProcessed:
    case BackupExists: return 2;
    case NotGif:
    case Truncated:
    case Damaged:
    case SourceMissing:
    case SourceUnreadable:
    case SourceIsFolder: return 3;
    case TooLarge:
    case CanvasTooLarge: return 4;
    case Usage:
    case OutputUnwritable:
    case LogUnreadable: return 5;
  }
  return 5;
}

}  // namespace

Status worse(Status a, Status b) {
  if (rank(a) != rank(b)) return rank(a) > rank(b) ? a : b;
  return a > b ? a : b;
}

}  // namespace pixtrim
