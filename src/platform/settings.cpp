#include "platform/settings.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/dos/search_path.h"
#include "platform/text.h"

namespace pix {

namespace {
const char* env(const char* name) { return std::getenv(name); }
}  // namespace

Settings Settings::fromEnvironment() {
  Settings s;
  if (const char* c = env("PIXSHELL_CONSOLE"); c && *c) {
    const std::string v = c;
    if (v == "window")
      s.console = ConsoleKind::Window;
    else if (v == "terminal")
      s.console = ConsoleKind::Terminal;
    else if (v == "headless")
      s.console = ConsoleKind::Headless;
    else
      throw std::invalid_argument("PIXSHELL_CONSOLE must be window, terminal or headless, not \"" + v + "\"");
  }
  const char* drives = env("PIXSHELL_DRIVES");
  try {
    s.drives = DriveMap::parse(drives ? drives : "C=/");
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(std::string("PIXSHELL_DRIVES: ") + e.what());
  }
  const char* lpt = env("PIXSHELL_LPT1");
  s.printer.target = lpt ? lpt : PrinterSettings::defaultTarget();
  if (const char* c = env("COMSPEC")) s.comspec = c;
  if (const char* p = env("PIXSHELL_PATH"))
    s.dosPath = upperCase(p);  // as the PATH command writes it
  else if (const char* host = env("PATH"))
    s.dosPath = dosSearchPath(s.drives, host);
  if (const char* k = env("PIXSHELL_KEYS")) s.keysFile = k;
  if (const char* d = env("PIXSHELL_SNAPDIR")) s.snapDir = d;
  if (const char* t = env("PIXSHELL_TRACE")) s.traceFile = t;
  return s;
}

}  // namespace pix
