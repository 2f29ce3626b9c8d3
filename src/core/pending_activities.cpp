// Activities whose screens are not built yet lead straight back to the main
// menu.
#include "tools/directory_viewer.h"
#include "tools/dos_shell.h"
#include "tools/memory_report.h"
#include "tools/notes_screen.h"
#include "tools/tool_locator.h"
#include "usagelog/usage_log_menu.h"

namespace pix {
void NotesScreen(Services&) {}
void MemoryReport(Services&) {}
void DosShell(Services&) {}
void UsageLogMenu(ShellContext&, const std::string&, const std::string&) {}
void ToolLocator(ShellContext&, std::string&, std::string&) {}
void DirectoryViewer(ShellContext&, const std::string&, const std::string&) {}
}  // namespace pix
