#pragma once
// Runs the real pixshell binary headless with a key script, the way a user's
// session would go, and collects what it left: exit status, trace, snapshots.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/ega_model.h"

namespace pix::test {

// A temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Creates (with parents) a folder or a file below the temporary folder.
  std::string mkdir(const std::string& rel) const;
  std::string write(const std::string& rel, const std::string& content, bool executable = false) const;

 private:
  std::string path_;
};

struct ShellOptions {
  std::string script;                      // the PIXSHELL_KEYS text
  std::map<std::string, std::string> env;  // PIXSHELL_DRIVES, PIXSHELL_LPT1, COMSPEC, ...
  std::string cwd;                         // working directory (default: a fresh temp folder)
  std::string program;                     // the binary to run (default: the pixshell built here)
  double timeoutSeconds = 60;
};

struct Snapshot {
  std::vector<std::string> lines;  // 25 UTF-8 lines
  std::vector<Rgb> pixels;         // 640x350
  bool ok() const { return lines.size() == 25 && pixels.size() == 640 * 350; }
  Rgb at(int x, int y) const { return pixels[y * 640 + x]; }
  // Row r (1..25) from column c (1..80), n cells; UTF-8 aware.
  std::string text(int row, int column, int count) const;
};

struct ShellRun {
  int status = -1;
  std::vector<std::string> trace;  // lines without their time stamps: "OP ARGS"
  std::vector<std::string> timedTrace;
  std::string snapDir;
  std::shared_ptr<TempDir> snapHolder;  // removes the snapshots with the last copy
  std::string stderrText;
  Snapshot snap(const std::string& name) const;
  // Index of the first trace line equal to `line` at or after `from`, or -1.
  int find(const std::string& line, int from = 0) const;
  bool has(const std::string& line) const { return find(line) >= 0; }
  // Trace lines starting with a prefix.
  std::vector<std::string> starting(const std::string& prefix) const;
};

ShellRun runShell(const ShellOptions& options);

// A session with a key script, started in `cwd`, with the drives as
// PIXSHELL_DRIVES gives them ("C=/tmp/x,D=/tmp/y").
ShellOptions sessionOptions(const std::string& script, const std::string& cwd, const std::string& drives);

// Reads a snapshot pair NAME.png / NAME.txt from a folder.
Snapshot readSnapshot(const std::string& dir, const std::string& name);

// A file's whole contents ("" when it cannot be read).
std::string readFile(const std::string& path);

// A snapshot row without its trailing blanks.
std::string trimmed(std::string s);

// A fixture compressor: an executable script that writes its argument vector,
// one argument a line, to `record` and prints a line.
std::string writeFixtureCompressor(const TempDir& dir, const std::string& rel, const std::string& record);

}  // namespace pix::test
