// MenuDispatcher: waits for a key the main menu lists and starts its activity,
// or the notice when the compressor has not been located.
#include "core/error_trap.h"
#include "core/main_menu.h"
#include "core/not_located_notice.h"
#include "core/option_table.h"
#include "core/shell_context.h"
#include "job/job_form.h"
#include "job/method_menu.h"
#include "platform/text.h"
#include "tools/directory_viewer.h"
#include "tools/dos_shell.h"
#include "tools/memory_report.h"
#include "tools/notes_screen.h"
#include "tools/tool_locator.h"
#include "usagelog/usage_log_menu.h"

namespace pix {

void MenuDispatcher(ShellContext& ctx, std::string& key) {
  Services& sys = ctx.sys;
  armErrorTrap(ctx);
  for (;;) {
    key = lowerCase(sys.WaitKey());
    const char k = key[0];
    if (const CompressorOption* option = findCompressorOption(k)) {
      if (!ctx.tool.located())
        NotLocatedNotice(sys);
      else if (option->viaMethodMenu)
        MethodMenu(ctx, key);
      else
        JobForm(ctx, key, ctx.tool.ToolDrive, ctx.tool.ToolDir, "");
      return;
    }
    switch (k) {
      case 'n': NotesScreen(sys); return;
      case '#': MemoryReport(sys); return;
      case 'd': DosShell(sys); return;
      case 's': UsageLogMenu(ctx, ctx.tool.ToolDrive, ctx.tool.ToolDir); return;
      case '*': ToolLocator(ctx, ctx.tool.ToolDrive, ctx.tool.ToolDir); return;
      case 'g': DirectoryViewer(ctx, ctx.tool.ToolDrive, ctx.tool.ToolDir); return;
      case 'q': sys.EndProgram(0);
      default: break;  // read again; nothing is redrawn
    }
  }
}

}  // namespace pix
