/*
 * Takes a typed command line apart and prepares words for a child program. The command word is cut
 * off first, and the rest can then be split at blanks into arguments. An argument that is a full
 * DOS path is translated to a host path through the drive table, and other text is only converted
 * to the host's encoding.
 */
#include <cctype>
#include <string_view>

#include "platform/dos/command_processor.h"
#include "platform/dos/commands/handlers.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_name.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool alwaysEndsWord(char c) { return blank(c) || c == '/' || c == '+' || c == '=' || c == ';' || c == ','; }

}  // namespace

CommandLine splitCommand(const std::string& line) {
  std::size_t begin = 0;
  while (begin < line.size() && blank(line[begin])) ++begin;
  std::size_t end = begin;
  // "dir/w" ends at the slash, which stays in the rest. A dot or backslash ends the word only
  // behind an internal command's name, so "prog.exe" stays whole.
  while (end < line.size() && !alwaysEndsWord(line[end])) {
    // "cd\tools", "cd..", "echo.": the internal command is complete here.
    if ((line[end] == '.' || line[end] == '\\') && end > begin &&
        findInternal(std::string_view(line).substr(begin, end - begin)))
      break;
    ++end;
  }
  std::size_t restBegin = end;
  while (restBegin < line.size() && blank(line[restBegin])) ++restBegin;
  return CommandLine{line.substr(begin, end - begin), line.substr(restBegin)};
}

// Quotes have no meaning here: a quoted name with a blank in it becomes two arguments.
std::vector<std::string> splitArguments(const std::string& rest) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (blank(rest[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < rest.size() && !blank(rest[end])) ++end;
    args.push_back(rest.substr(i, end - i));
    i = end;
  }
  return args;
}

std::string handOverArgument(Dos& dos, const std::string& arg) {
  // "C:" alone is too short to count, and a letter without a mapped drive is passed on as plain
  // text.
  const bool onDrive = arg.size() > 2 && arg[1] == ':' && std::isalpha(static_cast<unsigned char>(arg[0])) &&
                       dos.driveMapped(char(std::toupper(static_cast<unsigned char>(arg[0]))));
  if (!onDrive && (arg.empty() || arg[0] != '\\')) return hostText(arg);
  try {
    return dos.hostPath(arg);
  } catch (const RuntimeError&) {
    return hostText(arg);  // the program gets the text and says what it makes of it
  }
}

}  // namespace pix
