#pragma once
// The headless console's key script: keys and actions, each at the virtual
// time given by the waits before it.
#include <string>
#include <vector>

#include "platform/console/key.h"
#include "platform/dos/printer/printer.h"

namespace pix {

struct ScriptItem {
  // Peek: a snapshot that is taken while a program runs too.
  enum class Kind { Key, Snap, Eject, Insert, Printer, Peek };
  Kind kind = Kind::Key;
  double time = 0;                              // seconds: the sum of the waits before it
  Key key{};                                    // Key
  std::string name;                             // Snap, Peek: the snapshot's file name without extension
  char drive = 0;                               // Eject, Insert: upper-case drive letter
  Printer::Fault fault = Printer::Fault::None;  // Printer
  bool operator==(const ScriptItem&) const = default;
};

// Parses a whole script. A malformed line throws std::invalid_argument
// "line N: reason".
std::vector<ScriptItem> parseKeyScript(const std::string& text);

// The key a PC keyboard gives for a code page 437 character (scan code of
// the key that types it on a US keyboard; 0 for characters typed otherwise).
Key keyForCharacter(std::uint8_t ch);

// The line a script names this key by ("<Enter>", "<Alt-x>"), matched on
// character and scan code; "" for a key that has no name.
std::string keyScriptName(const Key& key);

}  // namespace pix
