#pragma once
// A file written under a temporary name beside its target and renamed over
// it only once complete: an interrupted COPY leaves the target as it was.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace pix {

// Disk full, in DOS's numbering.
inline constexpr int kDiskFullError = 61;

class ReplacingFile {
 public:
  // Errors: RuntimeError with the DOS number for the host's errno.
  ReplacingFile(const std::string& targetHostPath, mode_t mode);
  ~ReplacingFile();  // an uncommitted temporary file is removed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Appends every byte of a host file. `stop`, asked between two pieces,
  // may cut it short (Ctrl-C): then false, and nothing is put in place.
  bool append(const std::string& sourceHostPath, const std::function<bool()>& stop = {});
  // Appends bytes held in memory (text typed for COPY CON).
  void write(std::string_view bytes);
  // The new file carries this date and time, as a copy of one file does.
  void stampAs(const std::string& sourceHostPath);
  // Puts the new file in the target's place.
  void commit();

 private:
  std::string target_;
  std::string temp_;
  UniqueFd fd_;
  bool committed_ = false;
};

// The DOS number of a host failure while writing (no space: disk full).
[[noreturn]] void raiseWriteError(int error);

}  // namespace pix
