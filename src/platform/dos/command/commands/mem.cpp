// MEM: the memory report from the host's /proc/meminfo.
#include <fstream>
#include <sstream>

#include "platform/dos/command/commands/handlers.h"
#include "platform/dos/command/commands/mem_report.h"

namespace pix {

// Reads the whole source text at once, lets parseMemInfo extract the figures and prints the lines
// memReport builds, or a single message when parsing yields nothing.
bool cmdMem(CommandContext& ctx, const std::string&) {
  std::ifstream in("/proc/meminfo");
  std::stringstream text;
  text << in.rdbuf();
  const std::optional<MemInfo> info = parseMemInfo(text.str());
  if (!info) {
    ctx.line("Memory report not available");
    return true;
  }
  for (const std::string& l : memReport(*info)) ctx.line(l);
  return true;
}

}  // namespace pix
