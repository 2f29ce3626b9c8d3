#pragma once
// Reads one host folder for DIR: one pass over the folder, and a stat only
// for what the listing shows (sizes always, for the total; dates only in the
// normal format; the kind only where the folder does not tell it).
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/command/commands/dir_listing.h"

namespace pix {

struct FolderScan {
  bool stamps = true;   // dates wanted (normal format)
  bool hidden = false;  // dot names too
  std::string pattern;  // "" = every name
  // Whether a symbolic link (its host path) leads to a place inside the
  // drive; a link that does not is left out, as every other command treats
  // it as missing. Empty: every link is listed. Called from several threads.
  std::function<bool(const std::string&)> linkInside;
};

// The entries' names are DOS names (code page 437). Throws RuntimeError with
// DOS's number when the folder cannot be read.
std::vector<DirEntry> readFolder(const std::string& hostDir, const FolderScan& scan);

// An entry for the folder itself ("." ) or its parent (".."), from the host.
DirEntry dotEntryOf(const std::string& hostDir, const std::string& name);

}  // namespace pix
