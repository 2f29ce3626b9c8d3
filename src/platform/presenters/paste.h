#pragma once
// What pasted text types: the same keys in every presenter (window, terminal,
// key script), so a paste reaches a field, the DOS prompt or a running
// program exactly as if it had been typed.
#include <string_view>
#include <vector>

#include "platform/console/key.h"

namespace pix {

// The keys UTF-8 text types when pasted. CR LF, a lone CR and a lone LF are
// each one Enter, a Tab is the Tab key, every other control character
// (Esc, Ctrl-C, ...) is dropped, so a paste can neither leave a screen nor
// stop a program. A character code page 437 lacks, and a byte that is no
// UTF-8, types '?'. A paste is keys: in a menu its first character chooses,
// as a typed one would, and the rest follow as typed keys.
std::vector<Key> pasteKeys(std::string_view utf8);

}  // namespace pix
