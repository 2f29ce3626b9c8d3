#pragma once
// The built-in command processor (what COMSPEC's default \COMMAND.COM names).
// It runs in-process, sharing the current drive and directories with the
// Shell, and draws on the emulated screen at the cursor.
#include <map>
#include <string>
#include <vector>

namespace pix {

class Console;
class Dos;

class CommandProcessor {
 public:
  // comspec: the COMSPEC setting ("" = the built-in processor).
  CommandProcessor(Console& console, Dos& dos, std::string comspec);

  // "" = interactive until EXIT; otherwise one line, as "/C line".
  // Errors: 5 over 124 characters or the processor cannot be started, 7.
  void RunCommand(const std::string& line);

  // One command line of the processor (internal command or child program).
  // Returns false when the line was EXIT.
  bool execute(const std::string& line);

  // The processor's environment (SET, PATH): upper-case names.
  std::map<std::string, std::string>& environment() { return env_; }

 private:
  void interactive();
  std::string prompt();
  Console& console_;
  Dos& dos_;
  std::string comspec_;
  std::map<std::string, std::string> env_;
};

// Splits a command line into the command word and the rest: the word ends at
// a blank, a switch character '/', a backslash after the first character of
// a drive change, '.', '+', '=' or ';' as DOS's parser did ("dir/w" -> "dir",
// "/w"; "cd\x" -> "cd", "\x").
struct CommandLine {
  std::string word;  // as typed
  std::string rest;  // leading blanks removed
};
CommandLine splitCommand(const std::string& line);

// Arguments of a child program: blank-separated words of `rest`.
std::vector<std::string> splitArguments(const std::string& rest);

}  // namespace pix
