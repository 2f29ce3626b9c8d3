#pragma once
// A path as the Shell types it: optional "X:", backslashes (or slashes),
// relative to the drive's current directory unless it starts with one.
#include <optional>
#include <string>
#include <vector>

namespace pix {

struct DosPath {
  std::optional<char> drive;       // upper case, when the path names one
  bool rooted = false;             // starts at the drive's root
  std::vector<std::string> names;  // as typed; empty ones (doubled separators) dropped
  bool trailingSeparator = false;  // "X:\DIR\": the path ends in a folder
  bool wildFolder = false;         // a folder name holds * or ?: no such path can exist
};

// Refused: * and ? are bad characters anywhere. InLastName: they may stand
// in the last name; anywhere else they are bad characters. Anywhere: a
// wildcard in a folder name is no error, only a path that names nothing
// (wildFolder).
enum class Wildcards { Refused, InLastName, Anywhere };

// Raises 64 for a character no file name may hold: control characters,
// " < > |, a ':' anywhere but after the drive letter, and * or ? where
// `wildcards` does not allow them.
DosPath parseDosPath(const std::string& text, Wildcards wildcards);

}  // namespace pix
