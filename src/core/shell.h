#pragma once
// The Shell as one object: start-up, then main menu, one activity, main menu.
#include <string>
#include <utility>

#include "core/tool_location.h"

namespace pix {
class Services;

// Start-up, then the main loop: main menu, one activity, main menu.
class Shell {
 public:
  // installedDrive: a drive whose root holds the installed compressor, taken
  // when the current directory holds none ("" = no such drive).
  explicit Shell(Services& sys, std::string installedDrive = "")
      : sys_(sys), installedDrive_(std::move(installedDrive)) {}
  [[noreturn]] void run();
  const ToolLocation& tool() const { return tool_; }

 private:
  void startUp();
  Services& sys_;
  std::string installedDrive_;
  ToolLocation tool_;
};

}  // namespace pix
