#pragma once
// The built-in command processor (what COMSPEC's default \COMMAND.COM names).
// It runs in-process, sharing the current drive and directories with the
// Shell, and draws on the emulated screen at the cursor.
#include <map>
#include <optional>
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

  // ECHO ON/OFF: whether the prompt and batch lines are shown.
  bool echo() const { return echo_; }
  void setEcho(bool on) { echo_ = on; }

  // The prompt as PROMPT describes it ($p$g: "C:\TOOLS>").
  std::string prompt();

  // --- what the batch commands work with -----------------------------------
  // The batch file whose line runs now: its lines, the next one to run, and
  // its parameters (%0 first; SHIFT drops the first).
  struct BatchFrame {
    std::vector<std::string> lines;
    std::size_t next = 0;
    std::vector<std::string> params;
    bool ended = false;  // GOTO found no label
  };
  BatchFrame* batch() { return frame_; }
  // The exit status of the last child program.
  int errorLevel() const { return errorLevel_; }
  // CALL: a batch file runs and the caller goes on after it; any other
  // command runs as typed.
  bool call(const std::string& line);
  // After Ctrl-C or Ctrl-Break inside a batch file: DOS's question; Y ends
  // every batch file that runs, and true is returned.
  // showBreak: print the "^C" first; false where the interrupted program
  // has shown it already.
  bool askTerminate(bool showBreak = true);
  // Between two lines of a batch file (or two rounds of its FOR): Ctrl-C or
  // Ctrl-Break pressed, or a program they interrupted, asks the question.
  // True when the answer ends the batch files.
  bool breakAsked();
  // Ctrl-C or Ctrl-Break cut an internal command short: inside a batch file
  // the question comes before its next line.
  void noteBreak() {
    if (batchDepth_ > 0) interrupted_ = true;
  }
  // FOR at work: FOR inside FOR is refused.
  bool inFor() const { return inFor_; }
  void setInFor(bool on) { inFor_ = on; }

 private:
  void interactive();
  void runExternal(const std::string& comspecHost, const std::string& line, bool withLine);
  bool runProgram(const std::string& word, const std::string& rest, bool called = false);
  // params: %0 (the name as typed) and %1... (words as typed, quotes kept).
  bool runBatch(std::string hostPath, std::vector<std::string> params);
  std::vector<std::string> childEnvironment();
  Console& console_;
  Dos& dos_;
  std::string comspec_;
  std::map<std::string, std::string> env_;
  bool echo_ = true;
  int batchDepth_ = 0;
  BatchFrame* frame_ = nullptr;
  int errorLevel_ = 0;
  bool interrupted_ = false;  // a child of a batch file ended by Ctrl-C: asked before the next line
  bool stopBatches_ = false;  // Y to the question: every batch file ends
  bool inFor_ = false;
  struct BatchCall {
    std::string hostPath;
    std::vector<std::string> params;
  };
  std::optional<BatchCall> chainTo_;  // a batch file named inside a batch takes over from it
};

// Splits a command line into the command word and the rest, as DOS's parser
// did: the word ends at a blank, a switch character '/', '+', '=', ';' or
// ','; after the name of an internal command a '.' or a backslash ends it too
// ("dir/w" -> "dir", "/w"; "cd\x" -> "cd", "\x"; "cd.." -> "cd", ".."),
// while a program's path keeps them ("c:\dos\mem", "pixtrim.exe"). A word
// in double quotes is a program's name with blanks: "my tool" -x.
struct CommandLine {
  std::string word;  // as typed
  std::string rest;  // leading blanks removed
};
CommandLine splitCommand(const std::string& line);

// Arguments of a child program: blank-separated words of `rest`; a word in
// double quotes ("a b") may hold blanks and loses its quotes. Nothing else is
// special: "a|b", "x>y" and "&" are plain words.
std::vector<std::string> splitArguments(const std::string& rest);
// The words a batch file gets as %1, %2, ...: as splitArguments splits them,
// quotes kept, so that a quoted word stays one when the line is read again.
std::vector<std::string> batchParameters(const std::string& rest);
// Text with its double quotes taken out: "c:\my pics" names c:\my pics.
std::string unquoted(const std::string& text);

// A batch file's line with its parameters put in: %0-%9 from params (empty
// past the end), %NAME% from the environment (names in any case; empty when
// unset), %% as one %. A % that starts none of these is dropped.
std::string expandBatchLine(const std::string& line, const std::vector<std::string>& params,
                            const std::map<std::string, std::string>& env);

// What a child gets for an argument: a DOS path on a mapped drive ("c:\a.gif",
// "d:out.gif"; "\pics\cat.gif" when \PICS is there) as the host path it
// names, anything else (switches, ":\" alone, plain words, "\n") as typed,
// in the host's UTF-8.
std::string handOverArgument(Dos& dos, const std::string& arg);

}  // namespace pix
