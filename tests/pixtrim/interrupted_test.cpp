// A run killed while it writes leaves the old files as they were. The file
// size limit kills the program (SIGXFSZ) at the very write that passes it.
#include <gtest/gtest.h>

#include <csignal>

#include "pixtrim/pixtrim_fixture.h"

namespace pixtrim::test {
namespace {

TEST(PixtrimInterrupted, KilledWhileWritingTheArchiveLeavesTheOldOne) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "beside");
    Folder f;
    Program program(f);
    const std::string src = writeGif(f, "a.gif", still(200, 150));
    const std::string arc = inPlace ? src : f.write("b.gif", std::string("the old archive"));
    const auto before = f.contents();
    RunOptions o;
    o.fileSizeLimit = 100;  // far below any archive of that picture
    const Result r = program.run({"-o", src, arc}, o);
    EXPECT_EQ(r.status, 128 + SIGXFSZ) << r.out << r.err;
    EXPECT_EQ(f.contents(), before);  // no backup, no temporary file, no log line
  }
}

TEST(PixtrimInterrupted, KilledWhileWritingTheLogLeavesTheOldLog) {
  Folder f;
  Program program(f);
  const std::string src = writeGif(f, "a.gif", still(40, 30));
  std::string old;
  while (old.size() < 20000) old += "2026-12-01 10:00 m1 DONE      1000       600 40.0%  x.gif -> y.gif\r\n";
  f.write("pixtrim.use", old);
  RunOptions o;
  o.fileSizeLimit = 8000;  // the archive fits, the log does not
  const Result r = program.run({"-m3", src, f / "b.gif"}, o);
  EXPECT_EQ(r.status, 128 + SIGXFSZ);
  EXPECT_EQ(program.log(), old);
  EXPECT_TRUE(sameFrames(src, f / "b.gif"));
}

}  // namespace
}  // namespace pixtrim::test
