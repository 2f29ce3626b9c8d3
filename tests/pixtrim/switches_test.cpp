// Each switch as the Shell sends it, one per run, on real files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "pixtrim/pixtrim_fixture.h"
#include "pixtrim/usage_log.h"

namespace pixtrim::test {
namespace {

// Runs the program with one switch after another and checks what a user would see: the exit
// status, the messages, the files left behind and the log line. A Demo bundles a fresh folder, a
// copy of the program and one source GIF, so no test meets another's archives or log. Results are
// read back through the codec, gifdiff or a snapshot of the folder. Several tests run the program
// more than once on purpose, and there the order matters, since an earlier run leaves the archive,
// backup or header that a later one has to react to.
struct Demo {
  // Has to stay the first member: the other two write into the folder while they are being built,
  // and it is destroyed after them.
  Folder dir;
  Program program{dir};
  // Stored without real compression, which leaves room for a smaller archive even with the header
  // added.
  std::string source = dir.write("pics/cat.gif", uncompressed(still(120, 80)));
};

// The size is tested first so that memcmp never reads past a short or empty file. A bare signature
// with nothing after it does not count.
bool isGif89a(const std::vector<std::uint8_t>& b) {
  return b.size() > 6 && std::memcmp(b.data(), "GIF89a", 6) == 0;
}
bool isGif87a(const std::vector<std::uint8_t>& b) {
  return b.size() > 6 && std::memcmp(b.data(), "GIF87a", 6) == 0;
}

// The archive of every switch decodes; with -m3 it is pixel-identical, and
// every method keeps the animation's frames, timing and loop count, and each
// disposal but where one that clears may become "keep" with the frames the same.
TEST(PixtrimMethods, EveryMethodWritesADecodableSmallerArchiveThatKeepsTheAnimation) {
  for (const char* sw : {"-m1", "-m2", "-m3", "-b"}) {
    SCOPED_TRACE(sw);
    // A new folder on each pass: out.gif does not exist yet, and the last log line belongs to this
    // switch.
    Demo d;
    const std::string src = d.dir.write("anim.gif", uncompressed(animation(8, 48)));
    const Result r = d.program.run({sw, src, d.dir / "out.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = readBytes(d.dir / "out.gif");
    EXPECT_LE(out.size(), readBytes(src).size());
    const gif::Stream in = gif::decode(readBytes(src)), res = gif::decode(out);
    // Pairs of delay and disposal, one per frame. The source's control can be read without a test,
    // because animation() sets one on every frame.
    std::vector<std::pair<int, int>> timing, timingOut;
    for (const auto& b : in.blocks)
      if (auto* im = std::get_if<gif::Image>(&b)) timing.emplace_back(im->control->delay, im->control->disposal);
    // An archive frame without a control block is recorded as -1, so it fails the comparison below
    // and is not dereferenced.
    for (const auto& b : res.blocks)
      if (auto* im = std::get_if<gif::Image>(&b))
        timingOut.emplace_back(im->control ? im->control->delay : -1, im->control ? im->control->disposal : -1);
    // Fatal on purpose, as the loop below indexes both lists with one counter.
    ASSERT_EQ(timingOut.size(), timing.size());
    for (std::size_t i = 0; i < timing.size(); ++i) {
      EXPECT_EQ(timingOut[i].first, timing[i].first) << "frame " << i;
      const int was = timing[i].second, now = timingOut[i].second;
      // Only the change from 2 to 1 is let through. The source alternates 2, 1, 2, 1, so just the
      // even frames may change.
      EXPECT_TRUE(now == was || (was == 2 && now == 1)) << "frame " << i << ": " << was << " became " << now;
    }
    // The source has 9 blocks, one loop extension and 8 frames, so the archive must have 10.
    EXPECT_EQ(gif::decode(out).blocks.size(), in.blocks.size() + 1);  // the loop extension, frames, our header
    if (std::strcmp(sw, "-m3") == 0) {
      EXPECT_TRUE(sameFrames(src, d.dir / "out.gif"));
    }
    // The log starts with a heading, so the job is taken from the end. logLines() throws if a line
    // lacks its CR LF.
    const auto logged = parseLogLine(d.program.logLines().back());
    ASSERT_TRUE(logged);
    // For "-m3" the third character gives 3; -b names no method and is logged as 1.
    EXPECT_EQ(logged->method, sw[1] == 'm' ? sw[2] - '0' : 1);
    EXPECT_EQ(logged->status, "DONE");
  }
}

// Two archives of one source, under different names because an existing archive would be refused.
TEST(PixtrimHeader, ByDefaultTheArchiveCarriesOurHeaderAndMinusHLeavesItOut) {
  Demo d;
  ASSERT_EQ(d.program.run({"-m3", d.source, d.dir / "with.gif"}).status, 0);
  ASSERT_EQ(d.program.run({"-h", d.source, d.dir / "without.gif"}).status, 0);
  EXPECT_TRUE(carriesHeader(readBytes(d.dir / "with.gif")));
  EXPECT_FALSE(carriesHeader(readBytes(d.dir / "without.gif")));
  EXPECT_TRUE(sameFrames(d.source, d.dir / "with.gif"));
}

// The first run makes a file that carries our header, which then serves as the source of the other
// two.
TEST(PixtrimHeader, AFileWeMadeIsRefusedUnlessMinusI) {
  Demo d;
  ASSERT_EQ(d.program.run({"-m3", d.source, d.dir / "once.gif"}).status, 0);
  const auto before = d.dir.contents();
  const Result refused = d.program.run({"-m2", d.dir / "once.gif", d.dir / "twice.gif"});
  // Status 10 stands for a source that already has our header. The message has to name the switch
  // that helps, and standard output stays empty.
  EXPECT_EQ(refused.status, 10);
  EXPECT_NE(refused.err.find("-i"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
  // Also matters for the next run, which would be refused with 9 if twice.gif were already there.
  EXPECT_FALSE(std::filesystem::exists(d.dir / "twice.gif"));

  // The header count checked afterwards may be 0 or 1; what must not happen is two headers in one
  // file.
  const Result again = d.program.run({"-i", d.dir / "once.gif", d.dir / "twice.gif"});
  ASSERT_EQ(again.status, 0) << again.err;
  // One header only: the old one gives way to the new.
  EXPECT_LE(headerCount(readBytes(d.dir / "twice.gif")), 1);
  EXPECT_TRUE(sameFrames(d.source, d.dir / "twice.gif"));
}

TEST(PixtrimSignature, TheSourcesVersionIsKeptAndMinus9MakesIt89a) {
  Demo d;
  // still() adds no extensions, so the source is a plain 87a file, and its 32 colours fill a 5-bit
  // table exactly.
  const std::string old = d.dir.write("old.gif", uncompressed(still(100, 60, "87a", 32)));
  ASSERT_EQ(d.program.run({"-m3", old, d.dir / "kept.gif"}).status, 0);
  // The same source again, so the version in the signature can differ only because of the switch.
  ASSERT_EQ(d.program.run({"-9", old, d.dir / "new.gif"}).status, 0);
  EXPECT_TRUE(isGif87a(readBytes(d.dir / "kept.gif")));
  EXPECT_TRUE(carriesHeader(readBytes(d.dir / "kept.gif")));  // 87a readers skip extensions
  EXPECT_TRUE(isGif89a(readBytes(d.dir / "new.gif")));
  EXPECT_TRUE(sameFrames(old, d.dir / "kept.gif"));
}

TEST(PixtrimOverwrite, AnExistingArchiveIsReplacedOnlyWithMinusO) {
  Demo d;
  // Not a GIF at all: the refusal depends on the file being there, not on what it holds.
  const std::string arc = d.dir.write("out.gif", std::string("keep me"));
  const Result refused = d.program.run({"-m3", d.source, arc});
  EXPECT_EQ(refused.status, 9);
  // A refused run must leave the old content as it was, not truncated or half written.
  EXPECT_EQ(readText(arc), "keep me");
  const Result replaced = d.program.run({"-o", d.source, arc});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  // The signature proves that the text was really replaced; the exit status alone would not.
  EXPECT_TRUE(isGif89a(readBytes(arc)));
}

TEST(PixtrimBackup, InPlaceTheOriginalIsKeptAsBakUnlessMinusB) {
  Demo d;
  // Read before the run, because source and archive are the same path and the original bytes are
  // about to be replaced.
  const auto original = readBytes(d.source);
  const Result kept = d.program.run({"-m3", d.source, d.source});
  ASSERT_EQ(kept.status, 0) << kept.err;
  // The backup takes the source's name with its extension changed, and must match byte for byte.
  EXPECT_EQ(readBytes(d.dir / "pics/cat.bak"), original);
  EXPECT_TRUE(sameFrames(d.dir / "pics/cat.bak", d.source));

  // An older backup is never overwritten: the job is refused, nothing changes.
  const auto now = d.dir.contents();
  // -i is needed here: the source now carries our header and would otherwise be refused with 10,
  // before the backup could be the reason.
  const Result refused = d.program.run({"-i", d.source, d.source});
  EXPECT_EQ(refused.status, 11);
  EXPECT_NE(refused.err.find("cat.bak"), std::string::npos);
  auto after = d.dir.contents();
  // The log is taken out of both snapshots, since the refused job may add its own line. Everything
  // else must be equal, names as well as bytes.
  after.erase("pixtrim.use");
  auto expected = now;
  expected.erase("pixtrim.use");
  EXPECT_EQ(after, expected);

  // -b replaces in place without a backup.
  Demo e;
  // An upper-case name, used further down to check the case of the backup's extension.
  const std::string upper = e.dir.write("CAT.GIF", uncompressed(still(120, 80)));
  ASSERT_EQ(e.program.run({"-b", upper, upper}).status, 0);
  // Both spellings are checked, because on a case-sensitive file system they are two different
  // files.
  EXPECT_FALSE(std::filesystem::exists(e.dir / "CAT.BAK"));
  EXPECT_FALSE(std::filesystem::exists(e.dir / "CAT.bak"));
  // Status 10 shows that the archive made with -b replaced the source and carries our header.
  ASSERT_EQ(e.program.run({"-m3", e.dir / "CAT.GIF", e.dir / "CAT.GIF"}).status, 10);  // now ours
  ASSERT_EQ(e.program.run({"-i", e.dir / "CAT.GIF", e.dir / "CAT.GIF"}).status, 0);
  // An upper-case extension gets an upper-case backup: CAT.GIF gives CAT.BAK.
  EXPECT_TRUE(std::filesystem::exists(e.dir / "CAT.BAK"));
}

TEST(PixtrimTimes, TheArchiveHasTheSourcesTimeUnlessMinusU) {
  Demo d;
  // utimensat takes the access time first and the modification time second; both are set to the
  // same second.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  // Must come after the Demo has written the source and before the runs, as writing a file renews
  // its time.
  ASSERT_EQ(::utimensat(AT_FDCWD, d.source.c_str(), old, 0), 0);
  ASSERT_EQ(d.program.run({"-m3", d.source, d.dir / "a.gif"}).status, 0);
  ASSERT_EQ(d.program.run({"-u", d.source, d.dir / "b.gif"}).status, 0);
  EXPECT_EQ(modified(d.dir / "a.gif").tv_sec, 1000000000);
  // 1500000000 lies well after the time given to the source and before any present clock, so a
  // greater value means the time of writing.
  EXPECT_GT(modified(d.dir / "b.gif").tv_sec, 1500000000);
}

TEST(PixtrimLog, EveryJobAddsALineUnlessMinusL) {
  Demo d;
  // The -l run comes first, while no log exists, so the absent file proves that nothing was
  // logged. After another job the log would be there anyway.
  ASSERT_EQ(d.program.run({"-l", d.source, d.dir / "a.gif"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(d.program.logPath()));
  ASSERT_EQ(d.program.run({"-t", d.source, d.dir / "b.gif"}).status, 0);
  ASSERT_EQ(d.program.logLines().size(), 2u);  // the heading and the job
}

// The picture is made of block characters code page 437 has; -t leaves it
// and the progress out.
TEST(PixtrimPicture, DefaultShowsABlockPictureAndMinusTOnlyText) {
  Demo d;
  const Result pic = d.program.run({"-m3", d.source, d.dir / "a.gif"});
  const Result text = d.program.run({"-t", d.source, d.dir / "b.gif"});
  ASSERT_EQ(pic.status, 0);
  ASSERT_EQ(text.status, 0);
  // Counts the four shading characters in UTF-8 output. Searching on from at + 1 cannot count one
  // twice, because the bytes after the first never start a character.
  auto blocks = [](const std::string& s) {
    int n = 0;
    for (const char* b : {"\u2591", "\u2592", "\u2593", "\u2588"})
      for (std::size_t at = s.find(b); at != std::string::npos; at = s.find(b, at + 1)) ++n;
    return n;
  };
  // The picture and the progress are looked for separately, as -t has to remove both.
  EXPECT_GT(blocks(pic.out), 40);
  EXPECT_NE(pic.out.find("100%"), std::string::npos);
  EXPECT_EQ(blocks(text.out), 0);
  EXPECT_EQ(text.out.find("Compressing"), std::string::npos);
  // With -t the whole output has to stay within four lines.
  EXPECT_LE(text.outLines().size(), 4u);
}

}  // namespace
}  // namespace pixtrim::test
