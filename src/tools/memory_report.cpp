// MemoryReport: runs the memory report command and waits for a key.
#include "tools/memory_report.h"

#include "platform/services.h"

namespace pix {

void MemoryReport(Services& sys) {
  sys.ClearScreen();
  sys.RunCommand("c:\\dos\\mem");
  // Row 23 whatever the report scrolled: the prompt may cover its last lines.
  sys.MoveCursor(23, 30);
  sys.PutLine("HIT ANY KEY TO CONTINUE");
  sys.WaitKey();
}

}  // namespace pix
