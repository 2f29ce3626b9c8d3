// UsageLogPath and UsageLogOutput: where the log lies, and the view or print of it.
#include "usagelog/usage_log_output.h"

#include "core/error_trap.h"
#include "core/shell_context.h"

namespace pix {

std::string UsageLogPath(const std::string& ToolDrive, const std::string& ToolDir) {
  return ToolDrive + ":\\" + ToolDir + "\\" + "pixtrim.use";
}

void UsageLogOutput(ShellContext& ctx, const std::string& ToolDrive, const std::string& ToolDir,
                    const std::string& choice) {
  armErrorTrap(ctx);
  const std::string logPath = UsageLogPath(ToolDrive, ToolDir);
  if (choice == "1") UsageLogViewer(ctx.sys, logPath);
  if (choice == "3") UsageLogPrinter(ctx.sys, logPath);
}

}  // namespace pix
