// SDL key events as PC keys: scan codes, Alt with a letter, the keypad.
#include "platform/presenters/window_keys.h"

#include "platform/console/font.h"

namespace pix {

std::uint8_t pcScanCode(SDL_Scancode sc) {
  // Letters in SDL's order a..z.
  static constexpr std::uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return kLetters[sc - SDL_SCANCODE_A];
  // SDL orders the digit row 1..9, 0, as the PC does (0x02..0x0B).
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return std::uint8_t(0x02 + (sc - SDL_SCANCODE_1));
  switch (sc) {
    case SDL_SCANCODE_RETURN: return scan::Enter;
    case SDL_SCANCODE_ESCAPE: return scan::Esc;
    case SDL_SCANCODE_BACKSPACE: return scan::Backspace;
    case SDL_SCANCODE_TAB: return scan::Tab;
    case SDL_SCANCODE_SPACE: return scan::Space;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_NONUSHASH: return 0x2B;  // the same position on ISO keyboards
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    case SDL_SCANCODE_KP_ENTER: return scan::Enter;
    case SDL_SCANCODE_KP_7:
    case SDL_SCANCODE_HOME: return scan::Home;
    case SDL_SCANCODE_KP_8:
    case SDL_SCANCODE_UP: return scan::Up;
    case SDL_SCANCODE_KP_9:
    case SDL_SCANCODE_PAGEUP: return scan::PgUp;
    case SDL_SCANCODE_KP_4:
    case SDL_SCANCODE_LEFT: return scan::Left;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6:
    case SDL_SCANCODE_RIGHT: return scan::Right;
    case SDL_SCANCODE_KP_1:
    case SDL_SCANCODE_END: return scan::End;
    case SDL_SCANCODE_KP_2:
    case SDL_SCANCODE_DOWN: return scan::Down;
    case SDL_SCANCODE_KP_3:
    case SDL_SCANCODE_PAGEDOWN: return scan::PgDn;
    case SDL_SCANCODE_KP_0:
    case SDL_SCANCODE_INSERT: return scan::Ins;
    case SDL_SCANCODE_KP_PERIOD:
    case SDL_SCANCODE_DELETE: return scan::Del;
    default: break;
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return scan::function(1 + (sc - SDL_SCANCODE_F1));
  return 0;
}

namespace {

// The keypad's cursor keys, which type digits instead while Num Lock is on.
bool isKeypadCursorKey(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_KP_0:
    case SDLK_KP_1:
    case SDLK_KP_2:
    case SDLK_KP_3:
    case SDLK_KP_4:
    case SDLK_KP_6:
    case SDLK_KP_7:
    case SDLK_KP_8:
    case SDLK_KP_9:
    case SDLK_KP_PERIOD: return true;
    default: return false;
  }
}

}  // namespace

bool isFullScreenToggle(const SDL_Keysym& key) {
  return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) && !(key.mod & KMOD_CTRL);
}

bool isClipboardPaste(const SDL_Keysym& key) {
  const bool shift = key.mod & KMOD_SHIFT, ctrl = key.mod & KMOD_CTRL, alt = key.mod & (KMOD_ALT | KMOD_MODE);
  if (key.scancode == SDL_SCANCODE_INSERT && shift && !ctrl && !alt) return true;
  return key.sym == SDLK_v && shift && ctrl && !alt;
}

std::optional<Key> keyFromKeyDown(const SDL_Keysym& key) {
  if (isFullScreenToggle(key) || isClipboardPaste(key)) return std::nullopt;
  // The PC's Break is Ctrl with Pause; Scroll Lock carries Break on many
  // keyboards without a Pause key.
  if ((key.mod & KMOD_CTRL) &&
      (key.scancode == SDL_SCANCODE_PAUSE || key.scancode == SDL_SCANCODE_SCROLLLOCK || key.sym == SDLK_PAUSE))
    return keyCtrlBreak;
  const std::uint8_t sc = pcScanCode(key.scancode);
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key{13, scan::Enter};
    case SDLK_ESCAPE: return Key{27, scan::Esc};
    case SDLK_BACKSPACE: return Key{8, scan::Backspace};
    // Shift+Tab is the back tab: no character, the Tab key's scan code.
    case SDLK_TAB: return Key{std::uint8_t((key.mod & KMOD_SHIFT) ? 0 : 9), scan::Tab};
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_HOME:
    case SDLK_END:
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN:
    case SDLK_INSERT:
    case SDLK_DELETE: return Key{0, sc};
    default: break;
  }
  if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F12) return Key{0, sc};
  if (isKeypadCursorKey(key.sym) && !(key.mod & KMOD_NUM)) return Key{0, sc};
  // Ctrl+letter by the layout's letter, so Ctrl+Z is 26 on every layout.
  // Ctrl with Alt is AltGr on many systems and types text instead.
  if ((key.mod & KMOD_CTRL) && !(key.mod & (KMOD_ALT | KMOD_MODE)) && key.sym >= SDLK_a && key.sym <= SDLK_z)
    return Key{std::uint8_t(1 + (key.sym - SDLK_a)), sc};
  // Alt with a letter or digit types no character on a PC. Only the left Alt:
  // the right one is AltGr on many layouts, and types text.
  if ((key.mod & KMOD_LALT) && !(key.mod & (KMOD_CTRL | KMOD_MODE)) && key.sym < 0x80)
    if (std::optional<Key> k = altKey(char(key.sym))) return k;
  return std::nullopt;
}

std::vector<Key> keysFromText(std::string_view utf8, std::uint8_t scan) {
  std::vector<Key> keys;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = std::uint8_t(utf8[i]);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    char32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool valid = length > 0 && i + length <= utf8.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto cont = std::uint8_t(utf8[i + k]);
      if ((cont >> 6) != 0x2) valid = false;
      cp = (cp << 6) | (cont & 0x3F);
    }
    if (!valid) {  // a broken sequence: skip its first byte and resynchronise
      ++i;
      continue;
    }
    i += length;
    const int code = unicodeToCp437(cp);
    if (code <= 0) continue;
    keys.push_back(Key{std::uint8_t(code), keys.empty() ? scan : std::uint8_t(0)});
  }
  return keys;
}

}  // namespace pix
