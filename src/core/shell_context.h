#pragma once
// What every activity is handed: the platform services and the compressor's location.
#include "core/tool_location.h"
#include "platform/services.h"

namespace pix {

// What every activity is handed: the platform services and the compressor's
// location.
struct ShellContext {
  Services& sys;
  ToolLocation& tool;
};

}  // namespace pix
