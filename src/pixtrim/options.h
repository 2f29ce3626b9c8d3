#pragma once
// The command line: switches first, then the sources and the archive.
#include <cstdint>
#include <string>
#include <vector>

namespace pixtrim {

struct Options {
  int method = 1;
  bool statistics = false;             // -s
  bool signature89a = false;           // -9
  bool noBackup = false;               // -b
  bool noHeader = false;               // -h
  bool acceptHeader = false;           // -i
  bool noLog = false;                  // -l
  bool overwrite = false;              // -o
  bool textOnly = false;               // -t
  bool currentTime = false;            // -u
  bool help = false, version = false;  // --help, --version: alone on the line
  // One or more; a name may hold the DOS wildcards * and ?.
  std::vector<std::string> sources;
  std::string archive;
  // From the environment (PIXTRIM_MAX_PIXELS, PIXTRIM_THREADS).
  std::uint64_t maxPixels = std::uint64_t(1) << 28;
  unsigned threads = 1;
  bool threadsGiven = false;  // by PIXTRIM_THREADS: used as given, whatever the picture
};

// args excludes the program name. Throws Failure(Usage) with the line to show.
Options parseOptions(const std::vector<std::string>& args);

// The settings the environment may change: unset or empty keeps the
// default; anything but a whole positive number is a usage error.
void applyEnvironment(Options& o, const char* maxPixels, const char* threads, unsigned cores);

extern const char* const kUsageLine;
extern const char* const kHelpText;

}  // namespace pixtrim
