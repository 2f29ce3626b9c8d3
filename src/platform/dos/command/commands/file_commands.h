#pragma once
// What COPY, MOVE, DEL, REN, MD and RD share: their words and switches, the
// questions they ask, and how they word a failure.
#include <string>
#include <vector>

#include "platform/dos/command/commands/context.h"

namespace pix {

struct FileArguments {
  std::vector<std::string> paths;     // quotes taken out
  std::vector<std::string> switches;  // upper case, without the '/': "Y", "-Y", "P"
};
// A switch may follow a name with no blank between ("a.txt/y"); blanks around
// '+' are dropped, so "a + b" is the one word "a+b".
FileArguments fileArguments(const std::string& rest);

// "Invalid switch - /X" for the first switch not in `known`; true when all are.
bool switchesKnown(CommandContext& ctx, const FileArguments& args, std::initializer_list<const char*> known);
bool hasSwitch(const FileArguments& args, const char* name);

// A question answered with one of the letters in `answers` (any case),
// echoed; returns the letter in upper case, or kStopped when Ctrl-C or
// Ctrl-Break was the answer: the command stops there.
inline constexpr char kStopped = '\0';
char ask(CommandContext& ctx, const std::string& question, const std::string& answers);

// Whether COPY and MOVE ask before they replace a file: /Y and /-Y say so,
// else COPYCMD does, else they ask when typed and not inside a batch file.
bool confirmsOverwrite(CommandContext& ctx, const FileArguments& args);

// "        3 file(s) copied", DOS's count line.
std::string countLine(std::size_t n, const char* what);

// A host file's text on the screen as TYPE shows it, up to its Ctrl-Z.
void showFileText(CommandContext& ctx, const std::string& hostPath);

// DOS's wording of a failure writing or removing a file.
std::string fileFailure(int number);

// COPY CON name: whether a source names the keyboard, and the copy itself
// from it into the file typed as `targetTyped`.
bool isConsoleName(const std::string& typed);
// NUL: the device that takes everything and keeps nothing.
bool isNulName(const std::string& typed);
// PRN or LPT1, and the files' text printed there as one job. False, with
// DOS's words shown, when a file could not be read or the printer failed.
bool isPrinterName(const std::string& typed);
bool printFiles(CommandContext& ctx, const std::vector<std::string>& hostPaths);
bool cmdCopyCon(CommandContext& ctx, const std::string& targetTyped);

}  // namespace pix
