#pragma once
// JobSpec, the six strings of one job, and JobPath, which joins drive, directory and file.
#include <string>

namespace pix {

// The six strings of one compression job.
struct JobSpec {
  std::string SourceDrive, SourceDir, SourceFile;
  std::string ArchiveDrive, ArchiveDir, ArchiveFile;
};

// drive + ":\" + file, or drive + ":\" + directory + "\" + file.
std::string JobPath(const std::string& drive, const std::string& dir, const std::string& file);

}  // namespace pix
