// What a paste types, whichever presenter it came through: the text's
// characters as keys, line ends as Enter, other control characters gone.
#include "platform/presenters/paste.h"

#include <gtest/gtest.h>

#include "platform/presenters/key_script.h"

namespace pix {
namespace {

std::string typed(const std::vector<Key>& keys) {
  std::string s;
  for (const Key& k : keys) s += char(k.ch);
  return s;
}

TEST(Paste, CharactersLineEndsAndControlCharacters) {
  struct Case {
    const char* what;
    std::string text;
    std::string keys;  // the characters the keys carry, in code page 437
  };
  const Case cases[] = {
      {"plain text", "cat.gif -o out.gif", "cat.gif -o out.gif"},
      {"a DOS path", "C:\\PICS\\*.GIF", "C:\\PICS\\*.GIF"},
      {"CR LF, LF and CR each one Enter", "a\r\nb\nc\rd\r\n\r\n", "a\rb\rc\rd\r\r"},
      {"Tab stays", "a\tb", "a\tb"},
      {"Esc, Ctrl-C, Backspace, NUL and DEL dropped",
       std::string("a\x1b[2J\x03\x08") + '\0' +
           "\x7f"
           "b",
       "a[2Jb"},
      {"C1 controls dropped",
       "a\xC2\x85\xC2\x9B"
       "b",
       "ab"},
      {"code page 437 letters", "R\xC3\xA9sum\xC3\xA9 \xC2\xA3", "R\x82sum\x82 \x9C"},
      {"what it lacks is ?", "\xE2\x82\xAC 5 \xF0\x9F\x98\x80", "? 5 ?"},
      {"its pictures below 32 would be control keys", "\xE2\x98\xBA", "?"},
      {"bytes that are no UTF-8", "a\xFF\xC3z", "a??z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(typed(pasteKeys(c.text)), c.keys);
  }
}

TEST(Paste, KeysCarryTheScanCodesOfTypedOnes) {
  const std::vector<Key> keys = pasteKeys("a\r\n\tZ");
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], keyForCharacter('a'));
  EXPECT_EQ(keys[1], keyEnter);
  EXPECT_EQ(keys[2], keyForCharacter('\t'));
  EXPECT_EQ(keys[3], keyForCharacter('Z'));
}

TEST(Paste, AKeyScriptPasteArrivesAtOnceAsKeys) {
  const auto items = parseKeyScript("wait 2\npaste dir  \xE2\x82\xAC\\\n");
  ASSERT_EQ(items.size(), 7u);
  std::string chars;
  for (const ScriptItem& i : items) {
    EXPECT_EQ(i.kind, ScriptItem::Kind::Key);
    EXPECT_EQ(i.time, 2);
    chars += char(i.key.ch);
  }
  EXPECT_EQ(chars, "dir  ?\\");  // blanks kept, even trailing ones are the text's
}

}  // namespace
}  // namespace pix
