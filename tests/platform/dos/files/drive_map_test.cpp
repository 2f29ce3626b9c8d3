// PIXSHELL_DRIVES: good settings and the one-line reasons for bad ones.
#include "platform/dos/files/drive_map.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pix {
namespace {

TEST(DriveMapTest, ParsesLettersOfEitherCaseAndStripsTrailingSlashes) {
  // The array is indexed from A as 0, so C is folder[2]. A path of slashes alone keeps one, so
  // E=// gives /, and the blank before A is skipped.
  const DriveMap m = DriveMap::parse("C=/,d=/mnt/data/, A=/media/floppy,E=//");
  EXPECT_EQ(m.folder[2], "/");
  EXPECT_EQ(m.folder[3], "/mnt/data");
  EXPECT_EQ(m.folder[0], "/media/floppy");
  EXPECT_EQ(m.folder[4], "/");
  EXPECT_FALSE(m.folder[1]);
  EXPECT_FALSE(m.folder[25]);
}

TEST(DriveMapTest, MalformedSettingsGiveOneLineReasons) {
  for (const char* bad : {"", "C=/,", ",C=/", "C", "CD=/x", "1=/x", "C=x/y", "C=", "C=/,c=/y", "=/x"}) {
    SCOPED_TRACE(bad);
    try {
      // Must throw invalid_argument: one empty entry, a relative folder or a letter given twice in
      // either case spoils the whole setting.
      DriveMap::parse(bad);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      const std::string why = e.what();
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(why.find('\n'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace pix
