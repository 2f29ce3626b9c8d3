#pragma once
// Files as the compressor touches them: read whole, and written out of sight
// until complete, then given their name in one step, so an interrupted run
// leaves every old file as it was.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pixtrim {

struct ReadError : std::runtime_error {
  enum class Problem { Missing, Folder, NotAFile, Unreadable };
  ReadError(Problem p, int e, const std::string& what) : std::runtime_error(what), problem(p), error(e) {}
  Problem problem;
  int error;  // errno, 0 where none applies
};

// The whole content of a regular file, with its status.
std::vector<std::uint8_t> readWhole(const std::string& path, struct stat* info = nullptr);

// A new file in `folder` that has no name until commit(); if it is never
// committed it disappears. Failures throw std::system_error.
class PendingFile {
 public:
  explicit PendingFile(const std::string& folder);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  void write(std::span<const std::uint8_t> bytes);
  void setMode(mode_t mode);
  void setTimes(const struct timespec& accessed, const struct timespec& modified);
  // Flushes the content to the disk and gives the file the name `path`:
  // replacing what is there when `replace`, else failing with EEXIST when
  // the name is taken (never overwriting).
  void commit(const std::string& path, bool replace);

 private:
  std::string folder_;
  std::string tempName_;  // empty for an unnamed file
  int fd_ = -1;
};

// Makes the names given in a folder survive a crash.
void syncFolder(const std::string& folder);

// Folder part of a path ("." for a bare name) and the last component.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

}  // namespace pixtrim
