// Splitting a typed line into its command word and arguments as DOS does: switches
// and paths may follow the word with no blank, quotes keep blanks.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/dos/command/command_processor.h"
#include "platform/dos/command/commands/handlers.h"
#include "platform/dos/dos.h"
#include "platform/dos/files/host_name.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool alwaysEndsWord(char c) { return blank(c) || c == '/' || c == '+' || c == '=' || c == ';' || c == ','; }

}  // namespace

CommandLine splitCommand(const std::string& line) {
  std::size_t begin = 0;
  while (begin < line.size() && blank(line[begin])) ++begin;
  if (begin < line.size() && line[begin] == '"') {
    // A quoted program name may hold blanks; it ends at its closing quote.
    std::size_t close = line.find('"', begin + 1);
    if (close == std::string::npos) close = line.size();
    std::size_t restBegin = std::min(close + 1, line.size());
    while (restBegin < line.size() && blank(line[restBegin])) ++restBegin;
    return CommandLine{line.substr(begin + 1, close - begin - 1), line.substr(restBegin)};
  }
  std::size_t end = begin;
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

namespace {

// Blank-separated words; a blank between quotes belongs to its word.
std::vector<std::string> words(const std::string& rest, bool keepQuotes) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (blank(rest[i])) {
      ++i;
      continue;
    }
    std::string word;
    bool quoted = false;
    for (; i < rest.size() && (quoted || !blank(rest[i])); ++i) {
      if (rest[i] == '"') {
        quoted = !quoted;
        if (!keepQuotes) continue;
      }
      word += rest[i];
    }
    out.push_back(std::move(word));
  }
  return out;
}

}  // namespace

std::vector<std::string> splitArguments(const std::string& rest) { return words(rest, false); }

std::vector<std::string> batchParameters(const std::string& rest) { return words(rest, true); }

std::string unquoted(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '"') out += c;
  return out;
}

std::string handOverArgument(Dos& dos, const std::string& arg) {
  const bool onDrive = arg.size() > 2 && arg[1] == ':' && std::isalpha(static_cast<unsigned char>(arg[0])) &&
                       dos.driveMapped(char(std::toupper(static_cast<unsigned char>(arg[0]))));
  if (!onDrive && (arg.empty() || arg[0] != '\\')) return hostText(arg);
  try {
    // Without a drive, a leading backslash is as often a host program's
    // escape ("\033[2J", "\n"): a path only when it starts at something
    // that is there.
    if (!onDrive && !dos.existingHostPath(arg.substr(0, arg.find('\\', 1)))) return hostText(arg);
    return dos.hostPath(arg);
  } catch (const RuntimeError&) {
    return hostText(arg);  // the program gets the text and says what it makes of it
  }
}

}  // namespace pix
