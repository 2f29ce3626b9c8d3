// The commands of the batch language: GOTO, IF, FOR, CALL, SHIFT and PAUSE.
// Each works on the batch file that runs now, through the processor.
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/command/commands/command_words.h"
#include "platform/dos/command/commands/file_set.h"
#include "platform/dos/command/commands/handlers.h"
#include "platform/dos/dos.h"
#include "platform/dos/files/host_name.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

// DOS told labels apart by their first eight characters, in any case.
constexpr std::size_t kLabelLength = 8;

std::string labelKey(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (isBlank(text[at]) || text[at] == ':')) ++at;
  std::size_t end = at;
  while (end < text.size() && !isBlank(text[end])) ++end;
  std::string key(text.substr(at, std::min(end - at, kLabelLength)));
  for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// Whether a file the name stands for is there (wildcards allowed); "NUL"
// in a folder stands for the folder, as it did on DOS.
bool fileExists(Dos& dos, const std::string& typed) {
  try {
    const FileSet named = fileSet(dos, unquoted(typed));
    if (named.isFolder) return false;
    if (sameText(named.name, "NUL")) return !named.hostFolder.empty();
    return !matchingFiles(dos, named).empty();
  } catch (const RuntimeError&) {
    return false;
  }
}

std::optional<int> number(std::string_view text) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// A line run as a batch line runs: an '@' keeps it from being echoed.
bool runEchoed(CommandContext& ctx, const std::string& command) {
  std::size_t begin = command.find_first_not_of(" \t");
  if (begin == std::string::npos) return true;
  if (command[begin] == '@')
    ++begin;
  else if (ctx.processor.echo()) {
    ctx.line();
    ctx.print(ctx.processor.prompt());
    ctx.line(command.substr(begin));
  }
  return ctx.processor.execute(command.substr(begin));
}

// What FOR's set names: each word, a word with wildcards as the files it
// matches (in the folder typed, shown with it).
std::vector<std::string> forItems(Dos& dos, std::string_view set) {
  std::vector<std::string> items;
  std::size_t at = 0;
  while (at < set.size()) {
    while (at < set.size() && (isBlank(set[at]) || set[at] == ',' || set[at] == ';' || set[at] == '=')) ++at;
    const std::size_t begin = at;
    bool quoted = false;
    for (; at < set.size(); ++at) {
      if (set[at] == '"') quoted = !quoted;
      if (!quoted && (isBlank(set[at]) || set[at] == ',' || set[at] == ';' || set[at] == '=')) break;
    }
    if (at == begin) break;
    std::string word(set.substr(begin, at - begin));
    if (word.find_first_of("*?") == std::string::npos) {
      items.push_back(std::move(word));
      continue;
    }
    try {
      const FileSet named = fileSet(dos, unquoted(word));
      for (const std::string& host : matchingFiles(dos, named)) items.push_back(shownName(named, host));
    } catch (const RuntimeError&) {
      // a pattern that can name nothing adds nothing
    }
  }
  return items;
}

std::string replaced(const std::string& command, const std::string& variable, const std::string& item) {
  std::string out;
  for (std::size_t i = 0; i < command.size();) {
    if (command.compare(i, variable.size(), variable) == 0) {
      out += item;
      i += variable.size();
    } else {
      out += command[i++];
    }
  }
  return out;
}

}  // namespace

bool cmdGoto(CommandContext& ctx, const std::string& rest) {
  CommandProcessor::BatchFrame* frame = ctx.processor.batch();
  if (!frame) return true;  // at the prompt there is nowhere to go
  const std::string wanted = labelKey(rest);
  for (std::size_t i = 0; i < frame->lines.size() && !wanted.empty(); ++i) {
    const std::string& line = frame->lines[i];
    const std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos || line[begin] != ':') continue;
    if (labelKey(std::string_view(line).substr(begin + 1)) == wanted) {
      frame->next = i + 1;
      return true;
    }
  }
  ctx.line("Label not found");
  frame->ended = true;
  return true;
}

bool cmdIf(CommandContext& ctx, const std::string& rest) {
  std::size_t at = 0;
  bool negate = false;
  std::size_t before = at;
  std::string word = nextWord(rest, at);
  if (sameText(word, "NOT")) {
    negate = true;
    before = at;
    word = nextWord(rest, at);
  }
  bool holds = false;
  if (sameText(word, "EXIST")) {
    const std::string name = nextWord(rest, at);
    if (name.empty()) return ctx.line("Syntax error"), true;
    holds = fileExists(ctx.dos, name);
  } else if (sameText(word, "ERRORLEVEL")) {
    const std::optional<int> n = number(nextWord(rest, at));
    if (!n) return ctx.line("Syntax error"), true;
    holds = ctx.processor.errorLevel() >= *n;
  } else {
    // string1==string2: the first string ends at "==" (or a blank before it).
    at = before;
    std::size_t end = at;
    bool quoted = false;
    for (; end < rest.size(); ++end) {
      if (rest[end] == '"') quoted = !quoted;
      if (!quoted && (isBlank(rest[end]) || rest.compare(end, 2, "==") == 0)) break;
    }
    const std::string first = rest.substr(at, end - at);
    at = end;
    while (at < rest.size() && isBlank(rest[at])) ++at;
    if (first.empty() || rest.compare(at, 2, "==") != 0) return ctx.line("Syntax error"), true;
    at += 2;
    const std::string second = nextWord(rest, at);
    holds = first == second;
  }
  const std::string command = rest.substr(at);
  if (trimmedText(command).empty()) return ctx.line("Syntax error"), true;
  if (holds == negate) return true;
  return ctx.processor.execute(command);
}

bool cmdFor(CommandContext& ctx, const std::string& rest) {
  // FOR %V IN (set) DO command; in a batch file %%V, which reaches here as %V.
  std::size_t at = 0;
  const std::string variable = nextWord(rest, at);
  const std::string in = nextWord(rest, at);
  const std::size_t open = at;
  const std::size_t close = rest.find(')', open);
  if (variable.size() != 2 || variable[0] != '%' || !sameText(in, "IN") || open >= rest.size() ||
      rest[open] != '(' || close == std::string::npos) {
    ctx.line("Syntax error");
    return true;
  }
  at = close + 1;
  const std::string doWord = nextWord(rest, at);
  const std::string command = rest.substr(at);
  if (!sameText(doWord, "DO") || trimmedText(command).empty()) {
    ctx.line("Syntax error");
    return true;
  }
  if (ctx.processor.inFor()) {
    ctx.line("FOR cannot be nested");
    return true;
  }
  ctx.processor.setInFor(true);
  struct Leave {
    CommandProcessor& p;
    ~Leave() { p.setInFor(false); }
  } leave{ctx.processor};
  CommandProcessor::BatchFrame* frame = ctx.processor.batch();
  const std::size_t next = frame ? frame->next : 0;
  for (const std::string& item : forItems(ctx.dos, std::string_view(rest).substr(open + 1, close - open - 1))) {
    if (!runEchoed(ctx, replaced(command, variable, item))) return false;
    if (frame && frame == ctx.processor.batch() && ctx.processor.breakAsked()) break;
    // A GOTO or another batch file ends the loop, as the batch goes on elsewhere.
    if (frame != ctx.processor.batch() || (frame && (frame->ended || frame->next != next))) break;
  }
  return true;
}

bool cmdCall(CommandContext& ctx, const std::string& rest) { return ctx.processor.call(rest); }

bool cmdShift(CommandContext& ctx, const std::string&) {
  if (CommandProcessor::BatchFrame* frame = ctx.processor.batch(); frame && !frame->params.empty())
    frame->params.erase(frame->params.begin());
  return true;
}

bool cmdPause(CommandContext& ctx, const std::string&) {
  ctx.print("Press any key to continue . . .");
  const Key k = ctx.console.readKey();
  const bool breakKey = k.ch == 3 || (k.ch == 0 && k.scan == 0);
  // The "^C" goes where the key was pressed, after the dots.
  if (breakKey && ctx.processor.batch())
    ctx.processor.askTerminate();
  else
    ctx.line(breakKey ? "^C" : "");
  return true;
}

}  // namespace pix
