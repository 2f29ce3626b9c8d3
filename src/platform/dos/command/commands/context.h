#pragma once
// What an internal command works with: the screen, DOS, the processor's
// environment, and the processor itself (for batch files and ECHO state).
#include <map>
#include <string>
#include <string_view>

namespace pix {

class Console;
class Dos;
class CommandProcessor;
class RuntimeError;

struct CommandContext {
  Console& console;
  Dos& dos;
  CommandProcessor& processor;
  std::map<std::string, std::string>& env;

  // Text through the teletype at the cursor, in the current colours.
  void print(std::string_view text);
  // The text and CR LF.
  void line(std::string_view text = {});
  // The text with every code drawn as its glyph (names that may hold control
  // characters), and CR LF.
  void glyphLine(std::string_view text);
  // How DOS words a failure that an internal command reports and survives.
  void report(const RuntimeError& e);
};

// DOS's own wording for a failure number ("File not found" for 53, ...), and
// the standard error report's text (errorText) for numbers it has no word for.
std::string dosMessage(int number);

}  // namespace pix
