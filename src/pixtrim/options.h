#pragma once
// The command line: switches first, then the source and the archive.
#include <string>
#include <vector>

namespace pixtrim {

struct Options {
  int method = 1;
  bool statistics = false;     // -s
  bool signature89a = false;   // -9
  bool noBackup = false;       // -b
  bool noHeader = false;       // -h
  bool acceptHeader = false;   // -i
  bool noLog = false;          // -l
  bool overwrite = false;      // -o
  bool textOnly = false;       // -t
  bool currentTime = false;    // -u
  std::string source, archive;
};

// args excludes the program name. Throws Failure(Usage) with the line to show.
Options parseOptions(const std::vector<std::string>& args);

extern const char* const kUsageLine;

}  // namespace pixtrim
