// The DOS PATH made from the host's PATH.
#include "platform/dos/files/search_path.h"

#include <gtest/gtest.h>

namespace pix {
namespace {

TEST(SearchPath, HostFoldersOnMappedDrivesBecomeTheDosPath) {
  struct Case {
    const char* drives;
    const char* hostPath;
    const char* dosPath;
  };
  const Case cases[] = {
      {"C=/", "/usr/local/bin:/usr/bin:/bin", "C:\\USR\\LOCAL\\BIN;C:\\USR\\BIN;C:\\BIN"},
      {"C=/", "/", "C:\\"},
      // The deepest drive folder holding a host folder names it.
      {"C=/,D=/opt", "/opt/tools/bin:/usr/bin", "D:\\TOOLS\\BIN;C:\\USR\\BIN"},
      {"D=/home/me/dos", "/usr/bin:/home/me/dos/BIN:/home/me/dosx", "D:\\BIN"},
      // Relative and empty entries, repeats and "..": as the host reads them.
      {"C=/", "bin::.:/usr//bin/:/usr/lib/../bin:/usr/bin", "C:\\USR\\BIN"},
      {"C=/srv/", "/srv/a;b:/srv/c", "C:\\C"},
      {"C=/data", "/usr/bin", ""},
      {"C=/", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dosSearchPath(DriveMap::parse(c.drives), c.hostPath), c.dosPath) << c.drives << " " << c.hostPath;
}

}  // namespace
}  // namespace pix
