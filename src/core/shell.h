#pragma once
#include "core/tool_location.h"

namespace pix {
class Services;

// Start-up, then the main loop: main menu, one activity, main menu.
class Shell {
 public:
  explicit Shell(Services& sys) : sys_(sys) {}
  [[noreturn]] void run();
  const ToolLocation& tool() const { return tool_; }

 private:
  void startUp();
  Services& sys_;
  ToolLocation tool_;
};

}  // namespace pix
