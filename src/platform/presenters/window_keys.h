#pragma once
// How SDL's keyboard events become PC keys. Typed characters come as text (so
// every keyboard layout and compose key works) and carry the PC scan code of
// the physical key that was pressed; keys without a character come from the
// key-down event alone.
#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/console/key.h"

namespace pix {

// The PC keyboard's scan code (set 1, as the BIOS reports it) of a physical
// key, 0 for a key the PC keyboard does not have or that we do not report.
std::uint8_t pcScanCode(SDL_Scancode sc);

// The key a key-down event stands for, when no text event will follow for it:
// Enter, Esc, Backspace, Tab, function and cursor keys, Ctrl+letter,
// Alt+letter or digit (left Alt), Ctrl-Break (Ctrl with Pause or Scroll Lock). Text an event of these brings is no
// key. nullopt for keys that type text, modifiers and keys the PC does not report.
std::optional<Key> keyFromKeyDown(const SDL_Keysym& key);

// Alt+Enter switches full screen; it is never a key.
bool isFullScreenToggle(const SDL_Keysym& key);

// Shift+Insert and Ctrl+Shift+V paste the clipboard; they are never keys.
bool isClipboardPaste(const SDL_Keysym& key);

// The keys a text event types: each code point as its code page 437
// character (those without one are dropped). The first takes `scan`, the scan
// code of the key-down that produced the text (0 when none did).
std::vector<Key> keysFromText(std::string_view utf8, std::uint8_t scan);

}  // namespace pix
