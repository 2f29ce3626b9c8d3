// Every kind of bad input: one clear line, its own exit status, and nothing
// written but the usage log's FAIL line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "pixtrim/pixtrim_fixture.h"

namespace pixtrim::test {
namespace {

struct BadCase {
  const char* name;
  int status;
  const char* says;  // a piece of the message
  // Makes the source (and whatever else) in the folder; returns {source, archive}.
  std::function<std::pair<std::string, std::string>(const Folder&)> setup;
  const char* sw = "-m3";
};

std::vector<std::uint8_t> good() { return gif::encode(still(64, 48)); }

std::pair<std::string, std::string> sourceOf(const Folder& f, const std::vector<std::uint8_t>& bytes) {
  return {f.write("in.gif", bytes), f / "out.gif"};
}

// The first image's LZW data begins after the screen, the table and the
// image descriptor; a byte in it with a code no table can hold breaks it.
constexpr std::size_t kDescriptor = 13 + 3 * 64;  // still(): no extensions, 64 colours

std::vector<std::uint8_t> damagedAt(std::size_t at, std::uint8_t value) {
  std::vector<std::uint8_t> b = good();
  b[at] = value;
  return b;
}

const BadCase kCases[] = {
    {"not a GIF", 2, "not a GIF",
     [](const Folder& f) {
       return sourceOf(f, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0});
     }},
    {"empty file", 2, "not a GIF", [](const Folder& f) { return sourceOf(f, {}); }},
    {"truncated", 3, "truncated",
     [](const Folder& f) {
       auto b = good();
       b.resize(b.size() / 2);
       return sourceOf(f, b);
     }},
    // No block starts with 0x99.
    {"damaged block", 4, "damaged: ", [](const Folder& f) { return sourceOf(f, damagedAt(kDescriptor, 0x99)); }},
    // LZW codes are at most 12 bits: a minimum code size of 15 is no stream.
    {"damaged LZW", 4, "damaged: ", [](const Folder& f) { return sourceOf(f, damagedAt(kDescriptor + 10, 15)); }},
    {"missing source", 5, "does not exist",
     [](const Folder& f) {
       return std::pair{f / "nothing.gif", f / "out.gif"};
     }},
    {"unreadable source", 6, "in.gif",
     [](const Folder& f) {
       auto p = sourceOf(f, good());
       // Permissions do not stop root; a named pipe is no file to read either way.
       if (::geteuid() == 0) {
         ::unlink(p.first.c_str());
         ::mkfifo(p.first.c_str(), 0644);
       } else {
         ::chmod(p.first.c_str(), 0);
       }
       return p;
     }},
    {"source is a folder", 7, "is a folder",
     [](const Folder& f) {
       std::filesystem::create_directories(f / "pics.gif");
       return std::pair{f / "pics.gif", f / "out.gif"};
     }},
    {"archive folder missing", 8, "cannot be written",
     [](const Folder& f) {
       return std::pair{sourceOf(f, good()).first, f / "no/such/out.gif"};
     }},
    {"archive folder not writable", 8, "cannot be written",
     [](const Folder& f) {
       return std::pair{sourceOf(f, good()).first, std::string("/proc/out.gif")};
     }},
    {"archive is a device", 8, "not a file",
     [](const Folder& f) {
       return std::pair{sourceOf(f, good()).first, std::string("/dev/null")};
     },
     "-o"},
    {"archive exists", 9, "exists",
     [](const Folder& f) {
       f.write("out.gif", std::string("old"));
       return sourceOf(f, good());
     }},
    {"already ours", 10, "-i",
     [](const Folder& f) {
       // Our header, as a run of the program would have left it.
       gif::Stream s = still(64, 48);
       gif::Extension h;
       h.label = 0xFF;
       const std::string id = "PIXTRIM HDR";
       h.blocks.emplace_back(id.begin(), id.end());
       h.blocks.push_back({1, 1, 100, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0});
       s.blocks.push_back(h);
       return sourceOf(f, gif::encode(s));
     }},
    {"backup exists", 11, "CAT.BAK",
     [](const Folder& f) {
       f.write("CAT.BAK", std::string("older original"));
       const std::string src = f.write("cat.gif", good());
       return std::pair{src, src};
     }},
};

TEST(PixtrimBadInput, EachKindGetsOneLineItsOwnStatusAndWritesNothing) {
  for (const BadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Folder f;
    Program program(f);
    const auto [source, archive] = c.setup(f);
    const auto before = f.contents();
    const Result r = program.run({c.sw, source, archive});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
    EXPECT_LE(r.err.size(), 80u) << r.err;
    EXPECT_EQ(r.err.rfind("pixtrim: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    auto after = f.contents();
    ASSERT_EQ(after.count("pixtrim.use"), 1u);
    EXPECT_NE(after["pixtrim.use"].size(), 0u);
    after.erase("pixtrim.use");
    EXPECT_EQ(after, before);
    const std::vector<std::string> log = program.logLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find(" FAIL "), std::string::npos) << log[1];
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(f.path(), ec))
      EXPECT_NE(e.path().filename().string().rfind(".pixtrim-", 0), 0u) << "left a temporary file";
  }
}

TEST(PixtrimBadInput, ABadCommandLineSaysHowToCallAndLogsNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-m3", "only.gif"}, {"-x", "a.gif", "b.gif"}, {"-m4", "a.gif", "b.gif"}}) {
    Folder f;
    Program program(f);
    const Result r = program.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(program.logPath()));
  }
}

}  // namespace
}  // namespace pixtrim::test
