// The keys of a session written as a key script: what each key becomes, the
// waits, and that the file replays to the same keys after every key.
#include "platform/record/key_recorder.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/presenters/key_script.h"
#include "support/shell_run.h"

namespace pix {
namespace {

struct Timed {
  Key key;
  double t;
};

class Recorded {
 public:
  Recorded()
      : path_(dir_.path() + "/keys"),
        rec_(UniqueFd(::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644)), path_) {}
  void key(Key k, double t) { rec_.key(k, t); }
  std::string text() const { return test::readFile(path_); }

 private:
  test::TempDir dir_;
  std::string path_;
  KeyRecorder rec_;
};

std::string record(const std::vector<Timed>& keys) {
  Recorded r;
  for (const Timed& k : keys) r.key(k.key, k.t);
  return r.text();
}

Key ch(char c) { return keyForCharacter(std::uint8_t(c)); }

TEST(KeyRecorder, EachKindOfKeyBecomesTheLineThatGivesIt) {
  struct Case {
    const char* what;
    std::vector<Timed> keys;
    std::string file;
  } cases[] = {
      {"one character", {{ch('a'), 0}}, "a"},
      {"a run of characters", {{ch('a'), 0}, {ch('b'), 0}, {ch('c'), 0.1}}, "text abc"},
      {"a blank alone", {{ch(' '), 0}}, "<Space>"},
      {"a run starting with a blank", {{ch(' '), 0}, {ch('x'), 0}}, "text  x"},
      {"a run ending with a blank", {{ch('x'), 0}, {ch(' '), 0}}, "text x "},
      {"# alone", {{ch('#'), 0}}, "#"},
      {"a run that looks like a comment", {{ch('#'), 0}, {ch(' '), 0}, {ch('x'), 0}}, "text # x"},
      {"a run that looks like a key name", {{ch('<'), 0}, {ch('F'), 0}, {ch('1'), 0}, {ch('>'), 0}}, "text <F1>"},
      {"named keys end a run", {{ch('a'), 0}, {keyEnter, 0}, {ch('b'), 0}}, "a\n<Enter>\nb"},
      {"Enter from another key", {{Key{13, 0xE0}, 0}}, "<Enter>\n"},
      {"Esc Tab Backspace", {{keyEsc, 0}, {Key{9, 0x0F}, 0}, {Key{8, 0x0E}, 0}}, "<Esc>\n<Tab>\n<Backspace>\n"},
      {"function and cursor keys",
       {{keyF10, 0}, {Key{0, scan::F12}, 0}, {Key{0, scan::PgDn}, 0}},
       "<F10>\n<F12>\n<PgDn>\n"},
      {"Alt with a letter and a digit", {{*altKey('x'), 0}, {*altKey('0'), 0}}, "<Alt-x>\n<Alt-0>\n"},
      {"Ctrl-C and Ctrl-Break", {{Key{3, 0x2E}, 0}, {Key{0, 0}, 0}}, "<Ctrl-C>\n<Ctrl-Break>\n"},
      {"a control character as its glyph", {{Key{1, 0x1E}, 0}}, "☺"},
      {"characters past ASCII", {{Key{0x82, 0}, 0}, {Key{0xB0, 0}, 0}}, "text é░"},
      {"a key no script can give", {{Key{0, 0x54}, 0}}, "# a key of scan code 54 that a script cannot give\n"},
      {"a pause", {{ch('a'), 0}, {ch('b'), 0.5}}, "a\nwait 0.5\nb"},
      {"a pause before the first key", {{keyEnter, 1.26}}, "wait 1.3\n<Enter>\n"},
      {"a short pause is typing", {{ch('a'), 0}, {ch('b'), 0.2}}, "text ab"},
      // Waits count from where the script's clock stands: short gaps add up
      // into the next wait instead of being lost.
      {"no drift",
       {{ch('a'), 0.15}, {ch('b'), 0.3}, {ch('c'), 0.45}, {ch('d'), 0.6}, {ch('e'), 1.0}},
       "text abcd\nwait 1.0\ne"},
      {"rounding does not add up",
       {{ch('a'), 0.34}, {ch('b'), 0.68}, {ch('c'), 1.02}},
       "wait 0.3\na\nwait 0.4\nb\nwait 0.3\nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(record(c.keys), c.file);
  }
}

// A session that ends while characters are being typed leaves every line
// ended, as a text file has them; a file that ends in a named key is as it was.
TEST(KeyRecorder, TheLastLineIsEndedWhenTheSessionEnds) {
  struct Case {
    std::vector<Timed> keys;
    std::string file;
  } cases[] = {
      {{{ch('q'), 0}}, "q\n"},
      {{{keyEnter, 0}, {ch('a'), 0}, {ch('b'), 0}}, "<Enter>\ntext ab\n"},
      {{{ch('a'), 0}, {keyF10, 0}}, "a\n<F10>\n"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string path = dir.path() + "/keys";
    {
      KeyRecorder rec(UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644)), path);
      for (const Timed& k : c.keys) rec.key(k.key, k.t);
    }
    EXPECT_EQ(test::readFile(path), c.file);
  }
}

// After every key the file is a complete script of the keys so far, at the
// times the waits give (within the rounding to tenths of a second).
TEST(KeyRecorder, TheFileReplaysToTheSameKeysAfterEveryKey) {
  std::vector<Timed> keys;
  double t = 0;
  // Every character a key can type, named keys among them, some after pauses.
  for (int c = 1; c < 256; ++c) {
    t += (c % 7 == 0) ? 0.35 + 0.01 * c : 0.05;
    keys.push_back({keyForCharacter(std::uint8_t(c)), t});
  }
  for (const Key& k : {keyF10, *altKey('q'), Key{0, scan::Up}, Key{0, 0}, Key{0, scan::function(11)}}) {
    t += 0.5;
    keys.push_back({k, t});
  }
  Recorded r;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    r.key(keys[i].key, keys[i].t);
    const std::vector<ScriptItem> items = parseKeyScript(r.text());
    ASSERT_EQ(items.size(), i + 1) << "after key " << i;
    for (std::size_t j = 0; j <= i; ++j) {
      ASSERT_EQ(items[j].key.ch, keys[j].key.ch) << "key " << j;
      if (keys[j].key.ch == 0) {
        ASSERT_EQ(items[j].key.scan, keys[j].key.scan) << "key " << j;
      }
    }
    // A key after a pause comes at its own time.
    if (i > 0 && keys[i].t - keys[i - 1].t > KeyRecorder::kShortestPauseSeconds) {
      EXPECT_NEAR(items[i].time, keys[i].t, 0.05 + 1e-9) << "key " << i;
    }
  }
}

}  // namespace
}  // namespace pix
