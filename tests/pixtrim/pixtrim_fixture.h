#pragma once
// Runs copies of the built pixtrim in temporary folders, so each test has
// its own usage log, and makes small GIFs with the codec to feed it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gif/gif.h"

namespace pixtrim::test {

class Folder {
 public:
  Folder();
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
  std::string write(const std::string& rel, const std::vector<std::uint8_t>& bytes) const;
  std::string write(const std::string& rel, const std::string& text) const;
  // Name -> content of every file below the folder, for "nothing written" checks.
  std::map<std::string, std::vector<std::uint8_t>> contents() const;

 private:
  std::string path_;
};

struct Result {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
  std::vector<std::string> outLines() const;
};

struct RunOptions {
  std::string cwd;                         // default: the program's folder
  std::map<std::string, std::string> env;  // added to a minimal environment
  std::optional<rlim_t> fileSizeLimit;     // RLIMIT_FSIZE for the child
};

inline RunOptions withEnv(const std::string& name, const std::string& value, const std::string& cwd = "") {
  RunOptions o;
  o.env[name] = value;
  o.cwd = cwd;
  return o;
}

// A copy of the program in a folder: its usage log is that folder's pixtrim.use.
class Program {
 public:
  explicit Program(const Folder& where);
  Result run(const std::vector<std::string>& args, const RunOptions& options = {}) const;
  std::string logPath() const { return dir_ + "/pixtrim.use"; }
  std::string log() const;
  std::vector<std::string> logLines() const;  // without CR LF; heading included

 private:
  std::string dir_, exe_;
};

std::vector<std::uint8_t> readBytes(const std::string& path);
std::string readText(const std::string& path);

// Small pictures with detail enough for LZW to work on.
gif::Stream still(int width, int height, const std::string& version = "89a", int colours = 64);
gif::Stream animation(int frames = 6, int size = 40);
std::string writeGif(const Folder& f, const std::string& rel, const gif::Stream& s);
// The stream with every pixel its own LZW code, a clear code before the code
// size would grow: valid, and far larger than any compressor's output, so
// a test's file gains room for the header whatever the optimiser achieves.
// Global colour table, graphic control and other extensions; no local tables.
std::vector<std::uint8_t> uncompressed(const gif::Stream& s);

// gifdiff (from gifsicle) says the two files show the same frames.
bool sameFrames(const std::string& a, const std::string& b);

// Whether a file of ours carries our application extension.
bool carriesHeader(const std::vector<std::uint8_t>& bytes);
int headerCount(const std::vector<std::uint8_t>& bytes);

struct timespec modified(const std::string& path);

}  // namespace pixtrim::test
