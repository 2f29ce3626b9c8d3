// Every internal command and alias in one table, and the drive-change word.
#include <array>
#include <cctype>
#include <utility>

#include "platform/dos/command/commands/handlers.h"

namespace pix {

namespace {

// One row ties a name to its handler. Aliases are separate rows with the same handler, as CD and
// CHDIR are.
struct Entry {
  std::string_view name;
  CommandHandler handler;
};

// Every internal command and alias, one row each.
constexpr std::array kCommands{
    Entry{"CD", cmdCd},         Entry{"CHDIR", cmdCd},  Entry{"DIR", cmdDir},     Entry{"EXIT", cmdExit},
    Entry{"MEM", cmdMem},       Entry{"TYPE", cmdType}, Entry{"ECHO", cmdEcho},   Entry{"CLS", cmdCls},
    Entry{"VER", cmdVer},       Entry{"SET", cmdSet},   Entry{"PATH", cmdPath},   Entry{"REM", cmdRem},
    Entry{"COPY", cmdCopy},     Entry{"DEL", cmdDel},   Entry{"ERASE", cmdDel},   Entry{"REN", cmdRen},
    Entry{"RENAME", cmdRen},    Entry{"MD", cmdMd},     Entry{"MKDIR", cmdMd},    Entry{"RD", cmdRd},
    Entry{"RMDIR", cmdRd},      Entry{"MOVE", cmdMove}, Entry{"GOTO", cmdGoto},   Entry{"IF", cmdIf},
    Entry{"FOR", cmdFor},       Entry{"CALL", cmdCall}, Entry{"SHIFT", cmdShift}, Entry{"PAUSE", cmdPause},
    Entry{"PROMPT", cmdPrompt},
};

// Only the first word is upper-cased, so the second must already be in capitals: "dir" matches
// "DIR", but a lower-case name in the table could not be found.
bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i])) return false;
  return true;
}

}  // namespace

// Returns nullptr for a word that is no internal command, so the result also serves as a yes-or-no
// test.
CommandHandler findInternal(std::string_view word) {
  for (const Entry& e : kCommands)
    if (sameWord(word, e.name)) return e.handler;
  return nullptr;
}

// Accepts exactly a letter and a colon, such as "c:"; "c:\" is too long. Whether the drive exists
// is not checked here.
bool isDriveChange(std::string_view word) {
  return word.size() == 2 && word[1] == ':' && std::isalpha(static_cast<unsigned char>(word[0]));
}

}  // namespace pix
