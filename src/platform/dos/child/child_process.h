#pragma once
// A host program run under a pseudo-terminal: a terminal emulation draws its
// output on the emulated screen from the cursor on, keys that arrive while it
// runs go to it, and its exit status is ignored.
#include <string>
#include <vector>

namespace pix {

class Console;

// How a child ended: its exit status (128 + the signal that killed it), and
// whether Ctrl-C or Ctrl-Break ended it.
struct ChildEnd {
  int exitCode = 0;
  bool interrupted = false;
};

// Starts hostPath with argv (argv[0] included) and the environment env
// ("NAME=value" strings) in hostCwd, under a pty of the console's text window,
// and waits for it to end. Never goes through a shell. Returns false when it
// could not be started; once it has, traces "Exec HOSTPATH ARG..." and fills
// `end` when given.
bool runChild(Console& console, const std::string& hostPath, const std::vector<std::string>& argv,
              const std::string& hostCwd, const std::vector<std::string>& env, ChildEnd* end = nullptr);

// What kind of host file this is: a host executable (ELF or "#!"), a DOS
// executable (MZ header), or something else.
enum class ExecutableKind { Host, Dos, Other };
ExecutableKind executableKind(const std::string& hostPath);

}  // namespace pix
