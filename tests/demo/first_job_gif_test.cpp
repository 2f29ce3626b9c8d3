// The README's picture of the first job: the script that makes it runs, and
// both the animation it makes and the one in doc/ show at each snapshot of
// the key script what the Shell shows then.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/presenters/key_script.h"
#include "platform/record/cast_reading.h"
#include "support/shell_run.h"

namespace pix {
namespace {

namespace fs = std::filesystem;

#ifdef PIXSHELL_DEMO_DIR

TEST(FirstJobGif, TheScriptMakesItAndEveryFrameAtASnapshotIsThatSnapshot) {
  test::TempDir dir;
  const std::string source = PIXSHELL_SOURCE_DIR;
  const std::string build = fs::path(PIXSHELL_BINARY).parent_path().string();
  const std::string made = dir.path() + "/first-job.gif", snaps = dir.mkdir("snaps");
  const std::string command = "bash '" + source + "/scripts/make_first_job_gif.sh' '" + build + "' '" + made +
                              "' '" + snaps + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);

  const std::vector<ScriptItem> items = parseKeyScript(test::readFile(source + "/doc/first-job.keys"));
  for (const std::string& gif : {made, source + "/doc/first-job.gif"}) {
    SCOPED_TRACE(gif);
    std::vector<test::CastFrame> frames;
    ASSERT_NO_THROW(frames = test::readCast(gif));
    if (const int n = test::gifsicleFrames(gif); n != -2) {
      EXPECT_EQ(n, int(frames.size()));
    }
    if (const int n = test::imageMagickFrames(gif); n != -2) {
      EXPECT_EQ(n, int(frames.size()));
    }
    int compared = 0;
    // No pause in the script is longer than the animation keeps, so its
    // clock is the script's.
    for (const ScriptItem& item : items) {
      if (item.kind != ScriptItem::Kind::Snap) continue;
      SCOPED_TRACE(item.name);
      const test::Snapshot s = test::readSnapshot(snaps, item.name);
      ASSERT_TRUE(s.ok());
      EXPECT_TRUE(test::sameButCursor(test::frameAt(frames, item.time).screen, s.pixels));
      ++compared;
    }
    EXPECT_EQ(compared, 5);
    EXPECT_TRUE(test::sameButCursor(frames.back().screen, test::readSnapshot(snaps, "final").pixels));
  }
}

#endif

}  // namespace
}  // namespace pix
