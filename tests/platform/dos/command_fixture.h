#pragma once
// A command processor on real parts: temporary host folders mapped as
// drives C and D, the real Dos and Console, and a presenter whose keys can go
// either to the console or to a running child program.
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/dos.h"
#include "support/fake_presenter.h"
#include "support/shell_run.h"

namespace pix::test {

// Keys in `childKeys` reach a running child, one per wake, once it has
// printed something (its question); otherwise the presenter blocks until the
// child's terminal has output or has closed.
class PtyPresenter : public FakePresenter {
 public:
  std::deque<Key> childKeys;
  WakeResult waitFdOrKey(EgaModel&, int fd, double) override {
    if (fd < 0) return {Wake::Deadline, {}};  // between two lines of a batch file: no key
    pollfd p{fd, POLLIN, 0};
    if (!childKeys.empty() && heard_ && ::poll(&p, 1, 0) == 0) {
      Key k = childKeys.front();
      childKeys.pop_front();
      return {Wake::Key, k};
    }
    ::poll(&p, 1, -1);
    heard_ = true;
    return {Wake::Fd, {}};
  }

 private:
  bool heard_ = false;
};

inline void writeFile(const std::string& path, const std::string& text, bool executable = false) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
  if (executable) ::chmod(path.c_str(), 0755);
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) out.push_back(l);
  return out;
}

class CommandTest : public ::testing::Test {
 protected:
  CommandTest() {
    std::filesystem::create_directories(c() + "/sub/deeper");
    std::filesystem::create_directories(d() + "/data");
    DriveMap map;
    map.folder[2] = c();
    map.folder[3] = d();
    dos = std::make_unique<Dos>(map, c(), PrinterSettings{""});
    console = std::make_unique<Console>(model, presenter);
    processor = std::make_unique<CommandProcessor>(*console, *dos, "");
  }

  std::string c() const { return root.path() + "/c"; }
  std::string d() const { return root.path() + "/d"; }

  // A fixture compressor: records its arguments (one a line) and its working
  // directory, prints one line.
  void installPixtrim(const std::string& hostDir, const std::string& name = "pixtrim.exe") {
    writeFile(hostDir + "/" + name,
              "#!/bin/sh\nout='" + root.path() +
                  "/argv.txt'\n: > \"$out\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                  "pwd > '" +
                  root.path() + "/cwd.txt'\necho 'pixtrim fixture ran'\n",
              true);
  }
  std::vector<std::string> recordedArgs() { return lines(readFile(root.path() + "/argv.txt")); }
  bool pixtrimRan() { return std::filesystem::exists(root.path() + "/argv.txt"); }

  // Screen row (1-25) as text, trailing blanks removed.
  std::string row(int r) const {
    std::string s;
    for (int col = 0; col < EgaModel::Cols; ++col) s += char(model.cell(r - 1, col).ch);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::string screen() const {
    std::string s;
    for (int r = 1; r <= EgaModel::Rows; ++r) s += row(r) + "\n";
    return s;
  }
  bool shows(const std::string& text) const { return screen().find(text) != std::string::npos; }
  // Runs lines one after another through the processor, from a clear screen.
  void run(std::initializer_list<std::string> commands) {
    for (const std::string& l : commands) processor->execute(l);
  }

  TempDir root;
  EgaModel model;
  PtyPresenter presenter;
  std::unique_ptr<Dos> dos;
  std::unique_ptr<Console> console;
  std::unique_ptr<CommandProcessor> processor;
};

}  // namespace pix::test
