// The words, switches, questions and messages the file commands share.
#include "platform/dos/command/commands/file_commands.h"

#include <cctype>
#include <cstdio>

#include "platform/console/console.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/command/commands/command_words.h"
#include "platform/dos/command/commands/replacing_file.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace pix {

// Turns the rest of a command line into paths and switches, and supplies the questions and
// messages that go with them. Parsing takes two passes: the first closes the gaps around '+', the
// second cuts each word at its slashes. Switches are stored in upper case because switchesKnown,
// hasSwitch and confirmsOverwrite compare them exactly.
FileArguments fileArguments(const std::string& rest) {
  // Blanks around '+' go first: "a + b" joins into one word.
  std::string joined;
  bool quoted = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && isBlank(c)) {
      std::size_t j = i;
      while (j < rest.size() && isBlank(rest[j])) ++j;
      // Outside quotes a whole run of blanks is dropped when '+' follows it or already ends the
      // joined text. Setting i to j - 1 lets the loop's ++i land on the first character after the
      // run.
      if ((j < rest.size() && rest[j] == '+') || (!joined.empty() && joined.back() == '+')) {
        i = j - 1;
        continue;
      }
    }
    joined += c;
  }
  FileArguments args;
  std::size_t at = 0;
  while (at < joined.size()) {
    const std::string word = nextWord(joined, at);
    if (word.empty()) break;
    // A word splits at each '/' outside quotes: "b.txt/y/v" is a name and two switches.
    std::string piece;
    bool inQuotes = false, isSwitch = false;
    auto flush = [&] {
      // A '/' with nothing behind it still yields a switch, an empty one, so switchesKnown can
      // refuse it; an empty path piece is dropped.
      if (isSwitch)
        args.switches.push_back(upperCase(piece));
      else if (!piece.empty())
        args.paths.push_back(unquoted(piece));
      piece.clear();
    };
    for (char c : word) {
      if (c == '"') inQuotes = !inQuotes;
      if (c == '/' && !inQuotes) {
        flush();
        // Stays set until the word ends: after the first '/' the rest of the word is switches, so
        // "/ya.txt" is the one switch "YA.TXT".
        isSwitch = true;
        continue;
      }
      piece += c;
    }
    flush();
  }
  return args;
}

bool switchesKnown(CommandContext& ctx, const FileArguments& args, std::initializer_list<const char*> known) {
  for (const std::string& s : args.switches) {
    bool ok = false;
    for (const char* k : known) ok = ok || s == k;
    if (!ok) {
      ctx.line("Invalid switch - /" + s);
      return false;
    }
  }
  return true;
}

bool hasSwitch(const FileArguments& args, const char* name) {
  for (const std::string& s : args.switches)
    if (s == name) return true;
  return false;
}

char ask(CommandContext& ctx, const std::string& question, const std::string& answers) {
  ctx.print(question);
  for (;;) {
    const Key k = ctx.console.readKey();
    // A key with neither character nor scan code counts as a break, like character 3. The
    // processor is told before kStopped goes back.
    if (k.ch == 3 || (k.ch == 0 && k.scan == 0)) {
      ctx.line("^C");
      ctx.processor.noteBreak();
      return kStopped;
    }
    const char answer = char(std::toupper(k.ch));
    // The zero test skips keys that carry only a scan code, and keeps a plain answer from being
    // mistaken for kStopped.
    if (answer == 0 || answers.find(answer) == std::string::npos) continue;
    ctx.line(std::string(1, answer));
    return answer;
  }
}

bool confirmsOverwrite(CommandContext& ctx, const FileArguments& args) {
  // Three sources in rising order of weight: this default, COPYCMD, then the switches. Among
  // switches the last one wins, so "/Y /-Y" asks.
  bool confirm = ctx.processor.batch() == nullptr;
  if (const auto it = ctx.env.find("COPYCMD"); it != ctx.env.end()) {
    const std::string set = upperCase(it->second);
    // Looked for first, so "/-Y" wins when COPYCMD holds both, in whichever order.
    if (set.find("/-Y") != std::string::npos)
      confirm = true;
    else if (set.find("/Y") != std::string::npos)
      confirm = false;
  }
  for (const std::string& s : args.switches) {
    if (s == "Y") confirm = false;
    if (s == "-Y") confirm = true;
  }
  return confirm;
}

std::string countLine(std::size_t n, const char* what) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%9zu file(s) %s", n, what);
  return buf;
}

std::string fileFailure(int number) {
  switch (number) {
    case kDiskFullError: return "Insufficient disk space";
    case err::PathFileAccess:
    case err::PermissionDenied: return "Access denied";
    default: return dosMessage(number);
  }
}

}  // namespace pix
