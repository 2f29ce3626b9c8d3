// SDL key events as PC keys.
#include "platform/presenters/window_keys.h"

#include <gtest/gtest.h>

namespace pix {
namespace {

// Builds the SDL_Keysym of a key event. The scancode is the key's place on the board and sym the
// layout's meaning; they are passed separately so that a case can make them disagree, as Ctrl+Z on
// AZERTY does with SDL_SCANCODE_W and SDLK_z.
SDL_Keysym keysym(SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Keysym k{};
  k.scancode = sc;
  k.sym = sym;
  k.mod = mod;
  return k;
}

// A Ctrl letter takes its character from sym and its scan code from the key's place: z is the 26th
// letter, so Ctrl+Z gives 26 with 0x2C on a US board, but 26 with 0x11 on AZERTY.
TEST(WindowKeys, KeysWithoutTextComeFromTheKeyDown) {
  struct Case {
    const char* name;
    SDL_Keysym in;
    // The character comes first, then the scan code. Character 0 means the key has none and is
    // known by its scan code alone.
    Key want;
  };
  // Modifiers can change either half: Tab is {9, 0x0F} and Shift+Tab {0, 0x0F}, while Alt+1 moves
  // to scan code 0x78 from the plain key's 0x02. Keypad 8 without KMOD_NUM equals Up, {0, 0x48}.
  const Case cases[] = {
      {"Enter", keysym(SDL_SCANCODE_RETURN, SDLK_RETURN), {13, 0x1C}},
      {"keypad Enter", keysym(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), {13, 0x1C}},
      {"Esc", keysym(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), {27, 0x01}},
      {"Backspace", keysym(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), {8, 0x0E}},
      {"Tab", keysym(SDL_SCANCODE_TAB, SDLK_TAB), {9, 0x0F}},
      {"Shift+Tab", keysym(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), {0, 0x0F}},
      {"F1", keysym(SDL_SCANCODE_F1, SDLK_F1), {0, 0x3B}},
      {"F5", keysym(SDL_SCANCODE_F5, SDLK_F5), {0, 0x3F}},
      {"F10", keysym(SDL_SCANCODE_F10, SDLK_F10), {0, 0x44}},
      {"F11", keysym(SDL_SCANCODE_F11, SDLK_F11), {0, 0x85}},
      {"F12", keysym(SDL_SCANCODE_F12, SDLK_F12), {0, 0x86}},
      {"Up", keysym(SDL_SCANCODE_UP, SDLK_UP), {0, 0x48}},
      {"Down", keysym(SDL_SCANCODE_DOWN, SDLK_DOWN), {0, 0x50}},
      {"Left", keysym(SDL_SCANCODE_LEFT, SDLK_LEFT), {0, 0x4B}},
      {"Right", keysym(SDL_SCANCODE_RIGHT, SDLK_RIGHT), {0, 0x4D}},
      {"Home", keysym(SDL_SCANCODE_HOME, SDLK_HOME), {0, 0x47}},
      {"End", keysym(SDL_SCANCODE_END, SDLK_END), {0, 0x4F}},
      {"PgUp", keysym(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), {0, 0x49}},
      {"PgDn", keysym(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), {0, 0x51}},
      {"Ins", keysym(SDL_SCANCODE_INSERT, SDLK_INSERT), {0, 0x52}},
      {"Del", keysym(SDL_SCANCODE_DELETE, SDLK_DELETE), {0, 0x53}},
      {"keypad 8, Num Lock off", keysym(SDL_SCANCODE_KP_8, SDLK_KP_8), {0, 0x48}},
      {"keypad . , Num Lock off", keysym(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD), {0, 0x53}},
      {"Ctrl+A", keysym(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL), {1, 0x1E}},
      {"Ctrl+Z", keysym(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL), {26, 0x2C}},
      // A French keyboard: the letter Z sits where the US W is.
      {"Ctrl+Z on AZERTY", keysym(SDL_SCANCODE_W, SDLK_z, KMOD_LCTRL), {26, 0x11}},
      {"Ctrl+Shift+C", keysym(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL | KMOD_LSHIFT), {3, 0x2E}},
      {"Alt+Q", keysym(SDL_SCANCODE_Q, SDLK_q, KMOD_LALT), {0, 0x10}},
      {"Alt+Shift+B", keysym(SDL_SCANCODE_B, SDLK_b, KMOD_LALT | KMOD_LSHIFT), {0, 0x30}},
      {"Alt+1", keysym(SDL_SCANCODE_1, SDLK_1, KMOD_LALT), {0, 0x78}},
      {"Alt+0", keysym(SDL_SCANCODE_0, SDLK_0, KMOD_LALT), {0, 0x81}},
      {"Ctrl+Pause", keysym(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL), keyCtrlBreak},
      {"Ctrl+Scroll Lock", keysym(SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_RCTRL), keyCtrlBreak},
      {"Ctrl+Insert stays Insert", keysym(SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LCTRL), {0, 0x52}},
      {"Ctrl+V stays Ctrl+V", keysym(SDL_SCANCODE_V, SDLK_v, KMOD_LCTRL), {22, 0x2F}},
  };
  for (const Case& c : cases) {
    std::optional<Key> got = keyFromKeyDown(c.in);
    // Must stop the test here, because the next line dereferences the optional.
    ASSERT_TRUE(got.has_value()) << c.name;
    // std::hex comes after the character, so a failure prints the character in decimal and the
    // scan code in hex, as the table writes them.
    EXPECT_EQ(*got, c.want) << c.name << ": got " << int(got->ch) << "/" << std::hex << int(got->scan);
  }
}

// An empty result leaves the key to others: printable characters arrive as text and go through
// keysFromText, so a key given here as well would be typed twice.
TEST(WindowKeys, KeysThatTypeTextOrAreNoKeysGiveNothingOnKeyDown) {
  // Several rows differ from a row of the table above only in modifiers: Ctrl+V is a key but
  // Ctrl+Shift+V is not, and left Alt with Q gives {0, 0x10} where right Alt gives nothing.
  const SDL_Keysym cases[] = {
      keysym(SDL_SCANCODE_A, SDLK_a),
      keysym(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT),
      keysym(SDL_SCANCODE_SPACE, SDLK_SPACE),
      keysym(SDL_SCANCODE_1, SDLK_1),
      keysym(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM),  // types "8"
      keysym(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
      keysym(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL),
      // AltGr reported as Ctrl+Alt, or as the mode key: text follows.
      keysym(SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_RALT),
      keysym(SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_MODE),
      keysym(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT),
      keysym(SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LALT),
      keysym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),  // full screen
      keysym(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN),
      keysym(SDL_SCANCODE_PAUSE, SDLK_PAUSE),  // Pause alone: no key of the Shell's
      // Pastes, never keys.
      keysym(SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT),
      keysym(SDL_SCANCODE_V, SDLK_v, KMOD_LCTRL | KMOD_LSHIFT),
  };
  // The cases carry no names, so the message adds the modifier bits, which tell apart rows with
  // the same scancode.
  for (const SDL_Keysym& k : cases)
    EXPECT_FALSE(keyFromKeyDown(k).has_value()) << SDL_GetScancodeName(k.scancode) << " mod " << k.mod;
}

// Either Enter with either Alt toggles, and neither half is enough alone. Alt+Enter is also in the
// table of non-keys above, so toggling types nothing into the Shell.
TEST(WindowKeys, AltEnterTogglesFullScreenOnly) {
  EXPECT_TRUE(isFullScreenToggle(keysym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)));
  EXPECT_TRUE(isFullScreenToggle(keysym(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT)));
  EXPECT_FALSE(isFullScreenToggle(keysym(SDL_SCANCODE_RETURN, SDLK_RETURN)));
  EXPECT_FALSE(isFullScreenToggle(keysym(SDL_SCANCODE_F, SDLK_f, KMOD_LALT)));
}

// One text event can yield no key, one or several. The scan code belongs to the single key
// pressed, so only the first character gets it: "ab" from the Q key gives {'a', 0x10} and then
// {'b', 0}.
TEST(WindowKeys, TextBecomesCodePage437WithTheKeysScanCode) {
  struct Case {
    const char* text;
    // Passed in by the caller, since text alone does not say which key made it; 0 stands for no
    // known key.
    std::uint8_t scan;
    std::vector<Key> want;
  };
  // In "\xC3(" the lead byte asks for a continuation byte that '(' is not, so only 0xC3 is dropped
  // and '(' is read afresh.
  const Case cases[] = {
      {"a", pcScanCode(SDL_SCANCODE_A), {{'a', 0x1E}}},
      {"A", pcScanCode(SDL_SCANCODE_A), {{'A', 0x1E}}},
      {" ", pcScanCode(SDL_SCANCODE_SPACE), {{' ', 0x39}}},
      {"0", pcScanCode(SDL_SCANCODE_0), {{'0', 0x0B}}},
      {"#", pcScanCode(SDL_SCANCODE_3), {{'#', 0x04}}},
      {"\\", pcScanCode(SDL_SCANCODE_BACKSLASH), {{'\\', 0x2B}}},
      {"8", pcScanCode(SDL_SCANCODE_KP_8), {{'8', 0x48}}},
      // Two- and three-byte sequences: e acute, pound sign, box corner.
      {"\xC3\xA9", pcScanCode(SDL_SCANCODE_2), {{130, 0x03}}},
      {"\xC2\xA3", 0, {{156, 0}}},
      {"\xE2\x94\x8C", 0, {{218, 0}}},
      // Input methods may send several characters at once.
      {"ab", pcScanCode(SDL_SCANCODE_Q), {{'a', 0x10}, {'b', 0}}},
      // No code page 437 character (euro, emoji): dropped.
      {"\xE2\x82\xAC", 0, {}},
      {"x\xF0\x9F\x98\x80y", 0, {{'x', 0}, {'y', 0}}},
      // Broken UTF-8 loses only the broken bytes.
      {"\xC3(", 0, {{'(', 0}}},
      {"\xE2\x94", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(keysFromText(c.text, c.scan), c.want) << c.text;
}

// These codes depend on the key's place alone, without layout or modifiers. A key that has no code
// here, such as the left GUI key, gives 0.
TEST(WindowKeys, PhysicalScanCodes) {
  struct Case {
    SDL_Scancode sc;
    std::uint8_t want;
  };
  // The digit keys run in order from 0x02 for 1 to 0x0A for 9.
  const Case cases[] = {
      {SDL_SCANCODE_Q, 0x10},     {SDL_SCANCODE_P, 0x19},     {SDL_SCANCODE_L, 0x26},
      {SDL_SCANCODE_M, 0x32},     {SDL_SCANCODE_1, 0x02},     {SDL_SCANCODE_9, 0x0A},
      {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
      {SDL_SCANCODE_F12, 0x86},   {SDL_SCANCODE_LGUI, 0}};
  for (const Case& c : cases) EXPECT_EQ(pcScanCode(c.sc), c.want) << SDL_GetScancodeName(c.sc);
}

}  // namespace
}  // namespace pix
