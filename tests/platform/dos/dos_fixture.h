#pragma once
// Drives on real temporary host folders.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/dos/dos.h"
#include "platform/runtime_error.h"
#include "support/shell_run.h"

namespace pix::test {

// The DOS number an operation raised, or 0 when it raised none.
inline int errorOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

struct DosFixture : ::testing::Test {
  TempDir tmp;
  std::string c = tmp.mkdir("c");
  std::string d = tmp.mkdir("d");
  std::string lpt = tmp.path() + "/lpt1.txt";

  // C and D on their folders, E on a folder that is not there (medium out).
  std::unique_ptr<Dos> start(const std::string& cwd = "") {
    return startWith("C=" + c + ",D=" + d + ",E=" + tmp.path() + "/nomedium", cwd.empty() ? c : cwd);
  }
  std::unique_ptr<Dos> startWith(const std::string& drives, const std::string& cwd) {
    return std::make_unique<Dos>(DriveMap::parse(drives), cwd, PrinterSettings{lpt});
  }
};

}  // namespace pix::test
