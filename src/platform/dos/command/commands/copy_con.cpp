// COPY CON: lines typed at the keyboard become a file, up to Ctrl-Z (or F6)
// and Enter; Ctrl-C leaves everything as it was.
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/console/console.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/command/commands/command_words.h"
#include "platform/dos/command/commands/file_commands.h"
#include "platform/dos/command/commands/file_set.h"
#include "platform/dos/command/commands/replacing_file.h"
#include "platform/dos/dos.h"
#include "platform/dos/files/host_name.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

constexpr char kEndOfText = 0x1A;  // Ctrl-Z
constexpr char kBreak = 0x03;      // Ctrl-C
constexpr std::size_t kLongestLine = 127;

bool isBreakKey(const Key& k) { return k.ch == kBreak || (k.ch == 0 && k.scan == 0); }

// The text typed, CR LF after each line, as the host spells it. nullopt:
// Ctrl-C or Ctrl-Break.
std::optional<std::string> typedText(CommandContext& ctx) {
  std::string text, line;
  bool ended = false;
  for (;;) {
    const Key k = ctx.console.readKey();
    if (isBreakKey(k)) {
      ctx.line("^C");
      return std::nullopt;
    }
    if (k.ch == '\r') {
      ctx.line();
      text += hostText(line);
      if (ended) return text;
      text += "\r\n";
      line.clear();
    } else if (k.ch == 8) {
      if (!line.empty()) {
        // "^Z" takes two cells on the screen.
        ctx.print(line.back() == kEndOfText ? "\b\b  \b\b" : "\b \b");
        if (line.back() == kEndOfText) ended = line.find(kEndOfText) != line.size() - 1;
        line.pop_back();
      }
    } else if (k.ch == kEndOfText || (k.ch == 0 && k.scan == scan::function(6))) {
      if (line.size() < kLongestLine) {
        ctx.print("^Z");
        line += kEndOfText;
        ended = true;
      }
    } else if (k.ch >= 32 && k.ch != 127 && line.size() < kLongestLine) {
      const char c = char(k.ch);
      ctx.print(std::string_view(&c, 1));
      line += c;
    }
  }
}

}  // namespace

bool isConsoleName(const std::string& typed) { return sameText(typed, "CON") || sameText(typed, "CON:"); }

bool isNulName(const std::string& typed) { return sameText(typed, "NUL") || sameText(typed, "NUL:"); }

bool cmdCopyCon(CommandContext& ctx, const std::string& targetTyped) {
  // Onto a device: the lines are typed and shown, and go nowhere else.
  if (isConsoleName(targetTyped) || isNulName(targetTyped)) {
    if (typedText(ctx))
      ctx.line(countLine(1, "copied"));
    else
      ctx.processor.noteBreak();
    return true;
  }
  try {
    const FileSet target = fileSet(ctx.dos, targetTyped);
    if (target.hostFolder.empty()) {
      ctx.line("Invalid path");
      ctx.line(countLine(0, "copied"));
      return true;
    }
    if (target.isFolder || target.wild()) {
      ctx.line("File cannot be copied onto itself");
      ctx.line(countLine(0, "copied"));
      return true;
    }
    const std::string out = targetHostPath(ctx.dos, target, hostText(target.name));
    if (isHostFolder(out)) raise(err::PathFileAccess);
    const std::optional<std::string> text = typedText(ctx);
    if (!text) {
      ctx.processor.noteBreak();
      return true;
    }
    // What came after the Ctrl-Z is not part of the file.
    const std::string kept = text->substr(0, text->find(kEndOfText));
    if (isReadOnlyFile(out)) raise(err::PathFileAccess);
    const std::optional<struct stat> before = [&]() -> std::optional<struct stat> {
      struct stat st {};
      if (::stat(out.c_str(), &st) != 0) return std::nullopt;
      return st;
    }
    ();
    ReplacingFile file(out, before ? before->st_mode : 0644);
    file.write(kept);
    file.commit();
    ctx.line(countLine(1, "copied"));
  } catch (const RuntimeError& e) {
    ctx.line(fileFailure(e.number()));
    ctx.line(countLine(0, "copied"));
  }
  return true;
}

}  // namespace pix
