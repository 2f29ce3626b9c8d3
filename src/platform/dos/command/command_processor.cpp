// The built-in command processor: one line (/C) or the interactive prompt until
// EXIT; internal commands, batch files and host programs.
#include "platform/dos/command/command_processor.h"

#include <cctype>

#include "platform/console/console.h"
#include "platform/dos/child/child_environment.h"
#include "platform/dos/child/child_process.h"
#include "platform/dos/child/program_search.h"
#include "platform/dos/command/commands/context.h"
#include "platform/dos/command/commands/handlers.h"
#include "platform/dos/dos.h"
#include "platform/dos/files/host_name.h"
#include "platform/runtime_error.h"
#include "platform/trace.h"

// Runs DOS-style command lines, either in-process or by starting the host program that comspec_
// names. Inside the processor a line goes through execute(), which tries a drive change, then an
// internal command, then runProgram(), where the file found is sorted into host program, DOS
// executable or batch file. The bool passed back along that chain means "keep going", and false
// ends the prompt loop. Environment, echo state, last exit code and batch depth are members, so
// what one line sets is still there for the next.
extern char** environ;

namespace pix {

namespace {

constexpr std::size_t kLongestLine = 124;  // what fits in a program's command tail
constexpr std::size_t kLongestTyped = 127;
constexpr const char* kBadCommand = "Bad command or file name";

std::string upperCased(std::string s) {
  // toupper() is undefined for negative values, hence the cast for codes from 128 up.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The built-in processor is what COMSPEC names when it names COMMAND.COM,
// wherever it says that file lies.
bool builtIn(const std::string& comspec) {
  if (comspec.empty()) return true;
  // The colon counts as a separator too, so "C:COMMAND.COM" is cut after it and matches just as
  // "C:\DOS\command.com" does.
  const std::size_t cut = comspec.find_last_of("\\/:");
  return upperCased(cut == std::string::npos ? comspec : comspec.substr(cut + 1)) == "COMMAND.COM";
}

bool extensionIs(const std::string& hostPath, const char* ext) {
  const std::size_t dot = hostPath.rfind('.');
  // A dot followed by a later '/' belongs to a folder: "/a.b/run" has no extension. ext must be
  // given in upper case with its dot.
  return dot != std::string::npos && hostPath.find('/', dot) == std::string::npos &&
         upperCased(hostPath.substr(dot)) == ext;
}

}  // namespace

CommandProcessor::CommandProcessor(Console& console, Dos& dos, std::string comspec)
    : console_(console), dos_(dos), comspec_(std::move(comspec)) {
  // Set whatever comspec_ holds. Keys must be upper case, because lookups such as find("PATH")
  // match exactly.
  env_["COMSPEC"] = "C:\\COMMAND.COM";
  env_["PATH"] = "";
  env_["PROMPT"] = "$p$g";
}

void CommandProcessor::RunCommand(const std::string& line) {
  trace("Run", line);
  // Checked before the processor is chosen, so 125 characters raise the error on the built-in path
  // as well.
  if (line.size() > kLongestLine) raise(err::IllegalFunctionCall);
  if (builtIn(comspec_)) {
    if (line.empty())
      interactive();
    else
      execute(line);
    return;
  }
  std::optional<std::string> host;
  try {
    host = dos_.existingHostPath(comspec_);
  } catch (const RuntimeError& e) {
    // Other failures leave host empty and end as IllegalFunctionCall below.
    if (e.number() == err::DiskNotReady) throw;
  }
  if (!host || executableKind(*host) != ExecutableKind::Host) raise(err::IllegalFunctionCall);
  runExternal(*host, line, !line.empty());
}

void CommandProcessor::runExternal(const std::string& comspecHost, const std::string& line, bool withLine) {
  std::vector<std::string> argv{comspec_};
  if (withLine) {
    argv.push_back("/C");
    argv.push_back(line);
  }
  // No ChildEnd is passed, so errorLevel_ keeps its earlier value.
  if (!runChild(console_, comspecHost, argv, dos_.hostCurrentDir(dos_.currentDrive()), childEnvironment()))
    raise(err::IllegalFunctionCall);
}

std::vector<std::string> CommandProcessor::childEnvironment() {
  // Without pix:: the name would find this member, which takes no arguments.
  return pix::childEnvironment(dos_, env_, environ);
}

void CommandProcessor::interactive() {
  bool blankBefore = false;
  for (;;) {
    if (echo_) {
      // DOS set each command's output off from the next prompt by a blank line.
      CommandContext ctx{console_, dos_, *this, env_};
      if (blankBefore) ctx.line();
      ctx.print(prompt());
    }
    std::optional<std::string> line = console_.editLine(kLongestTyped);
    if (!line) return;  // the F10 trap took the Shell back
    // A line of nothing but blanks leaves this false, so pressing Enter repeatedly adds no extra
    // empty rows.
    blankBefore = line->find_first_not_of(" \t") != std::string::npos;
    if (!execute(*line)) return;
  }
}

std::string CommandProcessor::prompt() {
  auto it = env_.find("PROMPT");
  const std::string look = it == env_.end() || it->second.empty() ? std::string("$p$g") : it->second;
  std::string out;
  for (std::size_t i = 0; i < look.size(); ++i) {
    // A '$' at the very end has no letter after it and is printed as it stands.
    if (look[i] != '$' || i + 1 == look.size()) {
      out += look[i];
      continue;
    }
    switch (std::toupper(static_cast<unsigned char>(look[++i]))) {
      // Caught here so that a lost drive still leaves a prompt from which another drive can be
      // chosen.
      case 'P': try { out += dos_.CurrentDir();
        } catch (const RuntimeError&) {
          out += "Current drive is no longer valid";
        }
        break;
      case 'N': out += dos_.currentDrive(); break;
      case 'G': out += '>'; break;
      case 'L': out += '<'; break;
      case 'B': out += '|'; break;
      case 'Q': out += '='; break;
      case '$': out += '$'; break;
      case '_': out += "\r\n"; break;
      default: break;  // DOS dropped what it did not know
    }
  }
  return out;
}

bool CommandProcessor::execute(const std::string& line) {
  const CommandLine cl = splitCommand(line);
  if (cl.word.empty()) return true;
  CommandContext ctx{console_, dos_, *this, env_};
  try {
    if (isDriveChange(cl.word) && cl.rest.empty()) {
      changeDrive(ctx, cl.word);
      return true;
    }
    if (CommandHandler handler = findInternal(cl.word)) return handler(ctx, cl.rest);
    return runProgram(cl.word, cl.rest);
  } catch (const RuntimeError& e) {
    // Reporting and returning true keeps the prompt loop alive after a failed command.
    ctx.report(e);
    return true;
  }
}

bool CommandProcessor::call(const std::string& line) {
  const CommandLine cl = splitCommand(line);
  // Only a word that may name a program needs the called flag; the rest behave the same through
  // execute().
  if (cl.word.empty() || findInternal(cl.word) || isDriveChange(cl.word)) return execute(line);
  CommandContext ctx{console_, dos_, *this, env_};
  try {
    return runProgram(cl.word, cl.rest, true);
  } catch (const RuntimeError& e) {
    ctx.report(e);
    return true;
  }
}

bool CommandProcessor::runProgram(const std::string& word, const std::string& rest, bool called) {
  CommandContext ctx{console_, dos_, *this, env_};
  auto path = env_.find("PATH");
  const std::optional<std::string> found = findProgram(dos_, word, path == env_.end() ? "" : path->second);
  if (!found) {
    // Reached only when the search found no file, so a real program of that name wins.
    if (isDosMemPath(word)) return cmdMem(ctx, rest);
    ctx.line(kBadCommand);
    return true;
  }
  switch (executableKind(*found)) {
    case ExecutableKind::Host: {
      std::vector<std::string> argv{hostText(word)};
      for (const std::string& arg : splitArguments(rest)) argv.push_back(handOverArgument(dos_, arg));
      ChildEnd end;
      if (!runChild(console_, *found, argv, dos_.hostCurrentDir(dos_.currentDrive()), childEnvironment(), &end)) {
        ctx.line(kBadCommand);
        return true;
      }
      // Set only once a child has run; a failed start returns above and leaves the old value.
      errorLevel_ = end.exitCode;
      if (end.interrupted && batchDepth_ > 0) interrupted_ = true;
      return true;
    }
    case ExecutableKind::Dos: ctx.line("This program cannot be run here: it is a DOS executable"); return true;
    case ExecutableKind::Other: {
      if (!extensionIs(*found, ".BAT")) break;
      std::vector<std::string> params{word};
      for (std::string& p : batchParameters(rest)) params.push_back(std::move(p));
      // Inside a batch file without CALL, the new file is only recorded in chainTo_ and not run
      // from here, so a chain of files does not nest. At the prompt, or with called set, it runs
      // at once.
      if (batchDepth_ > 0 && !called) {
        chainTo_ = BatchCall{*found, std::move(params)};
        return true;
      }
      return runBatch(*found, std::move(params));
    }
  }
  ctx.line(kBadCommand);
  return true;
}

}  // namespace pix
