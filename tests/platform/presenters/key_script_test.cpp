// Parsing key scripts: each item, times, and malformed lines by their number.
#include "platform/presenters/key_script.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pix {
namespace {

// Builds the item a plain key press should parse to. The time defaults to 0, which is what a key
// gets before any wait line; the fields not set here keep the defaults ScriptItem gives them.
ScriptItem key(Key k, double t = 0) {
  ScriptItem i;
  i.kind = ScriptItem::Kind::Key;
  i.key = k;
  i.time = t;
  return i;
}

// Each row is parsed as a whole script of its own. A letter's case changes the character but not
// the scan code: 'a' and 'A' both carry 0x1E. After "text" just one blank separates the word from
// its argument, so "text  x " types a blank, x and a blank, and "text <Enter>" spells out seven
// characters instead of pressing Enter.
TEST(KeyScript, EachLineGivesItsKeys) {
  struct Case {
    const char* line;
    // Empty for a line that must be accepted but gives no item, such as a comment or "text " with
    // nothing after it.
    std::vector<Key> keys;
  } cases[] = {
      {"a", {{'a', 0x1E}}},
      {"A", {{'A', 0x1E}}},
      {"1", {{'1', 0x02}}},
      {"0", {{'0', 0x0B}}},
      {"#", {{'#', 0x04}}},
      {"/", {{'/', 0x35}}},
      {"\\", {{'\\', 0x2B}}},
      {" ", {{' ', 0x39}}},
      {"é", {{0x82, 0}}},  // not on the keyboard: typed with Alt and the number pad
      {"░", {{0xB0, 0}}},
      {"<Enter>", {{13, 0x1C}}},
      {"<Esc>", {{27, 0x01}}},
      {"<Tab>", {{9, 0x0F}}},
      {"<Backspace>", {{8, 0x0E}}},
      {"<Space>", {{32, 0x39}}},
      {"<F1>", {{0, 0x3B}}},
      {"<F10>", {{0, 0x44}}},
      {"<F11>", {{0, 0x85}}},
      {"<F12>", {{0, 0x86}}},
      {"<Up>", {{0, 0x48}}},
      {"<Down>", {{0, 0x50}}},
      {"<Left>", {{0, 0x4B}}},
      {"<Right>", {{0, 0x4D}}},
      {"<Home>", {{0, 0x47}}},
      {"<End>", {{0, 0x4F}}},
      {"<Ins>", {{0, 0x52}}},
      {"<Del>", {{0, 0x53}}},
      {"<PgUp>", {{0, 0x49}}},
      {"<PgDn>", {{0, 0x51}}},
      {"<Alt-q>", {{0, 0x10}}},
      {"<Alt-Q>", {{0, 0x10}}},
      {"<Alt-1>", {{0, 0x78}}},
      {"<Alt-0>", {{0, 0x81}}},
      {"text c:\\Gif", {{'c', 0x2E}, {':', 0x27}, {'\\', 0x2B}, {'G', 0x22}, {'i', 0x17}, {'f', 0x21}}},
      {"text  x ", {{' ', 0x39}, {'x', 0x2D}, {' ', 0x39}}},
      {"text <Enter>",
       {{'<', 0x33}, {'E', 0x12}, {'n', 0x31}, {'t', 0x14}, {'e', 0x12}, {'r', 0x13}, {'>', 0x34}}},
      {"text ", {}},
      {"", {}},
      {"# a comment", {}},
      {"<Enter>\r", {{13, 0x1C}}},  // a script saved with CR LF line ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<ScriptItem> expected;
    for (Key k : c.keys) expected.push_back(key(k));
    // Comparing the whole vectors also catches surplus or missing keys, and a time other than 0.
    EXPECT_EQ(parseKeyScript(c.line), expected);
  }
}

// Waits make no items of their own: they add up, and each later item carries the sum so far. The
// commented-out "wait 100" must not count, or the later times would be off by 100.
TEST(KeyScript, ActionsAndTimes) {
  const auto items = parseKeyScript(
      "a\n"
      "wait 1.5\n"
      "snap main menu\n"
      "eject a\n"
      "\n"
      "# wait 100\n"
      "wait 0.25\n"
      "insert B\n"
      "printer off\n"
      "printer nopaper\n"
      "printer on\n"
      "wait 0\n"
      "<Esc>");
  // Thirteen lines less three waits, one blank line and one comment leave eight items. ASSERT
  // stops the test here on a wrong count, since the lines below index up to 7.
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0], key({'a', 0x1E}, 0));
  EXPECT_EQ(items[1].kind, ScriptItem::Kind::Snap);
  EXPECT_EQ(items[1].name, "main menu");
  EXPECT_EQ(items[1].time, 1.5);
  EXPECT_EQ(items[2].kind, ScriptItem::Kind::Eject);
  // The script says "eject a" in lower case; the item holds the capital.
  EXPECT_EQ(items[2].drive, 'A');
  EXPECT_EQ(items[2].time, 1.5);
  EXPECT_EQ(items[3].kind, ScriptItem::Kind::Insert);
  EXPECT_EQ(items[3].drive, 'B');
  // 1.5 + 0.25. Both are exact in binary, so comparing doubles for equality is sound here.
  EXPECT_EQ(items[3].time, 1.75);
  EXPECT_EQ(items[4].fault, Printer::Fault::Off);
  EXPECT_EQ(items[5].fault, Printer::Fault::NoPaper);
  EXPECT_EQ(items[6].kind, ScriptItem::Kind::Printer);
  EXPECT_EQ(items[6].fault, Printer::Fault::None);
  // "wait 0" is accepted and leaves the time at 1.75.
  EXPECT_EQ(items[7], key({27, 0x01}, 1.75));
}

TEST(KeyScript, MalformedLinesNameTheirNumber) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"a\n<Foo>", "line 2: unknown key <Foo>"},
      {"<enter>", "line 1: unknown key <enter>"},
      {"<Alt-->", "line 1: unknown key <Alt-->"},
      {"<Alt-qq>", "line 1: unknown key <Alt-qq>"},
      {"ab", "line 1: unknown item \"ab\""},
      {"#x", "line 1: unknown item \"#x\""},
      {"\n\nwait", "line 3: wait needs a number of seconds, not \"\""},
      {"wait -1", "line 1: wait needs a number of seconds, not \"-1\""},
      {"wait 2s", "line 1: wait needs a number of seconds, not \"2s\""},
      {"wait nan", "line 1: wait needs a number of seconds, not \"nan\""},
      {"snap", "line 1: snap needs a file name without '/', not \"\""},
      {"snap ../escape", "line 1: snap needs a file name without '/', not \"../escape\""},
      {"snap ..", "line 1: snap needs a file name without '/', not \"..\""},
      {"eject", "line 1: eject needs a drive letter, not \"\""},
      {"insert AB", "line 1: insert needs a drive letter, not \"AB\""},
      {"eject 1", "line 1: eject needs a drive letter, not \"1\""},
      {"printer jammed", "line 1: printer needs off, nopaper or on, not \"jammed\""},
      {"\xE2\x82\xAC", "line 1: no key gives U+20AC"},
      {"text a\xE4z", "line 1: not UTF-8"},
      {"\xC0\xA0", "line 1: not UTF-8"},  // an overlong blank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    try {
      parseKeyScript(c.script);
      // Reached only if the parser returned normally. An exception of another type is not caught
      // below and fails the test through GoogleTest.
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(KeyScript, ControlCharactersAreTheirKeys) {
  EXPECT_EQ(keyForCharacter(13), (Key{13, 0x1C}));
  // A control character carries the scan code of its letter's key: 0x2E is also what 'c' has in
  // the first table.
  EXPECT_EQ(keyForCharacter(3), (Key{3, 0x2E}));  // Ctrl+C
  EXPECT_EQ(keyForCharacter(27), (Key{27, 0x01}));
  // A line holding one raw tab is the Tab key and not a blank line to pass over.
  EXPECT_EQ(parseKeyScript("\t"), std::vector<ScriptItem>{key({9, 0x0F})});
}

}  // namespace
}  // namespace pix
