/*
 * Runs a print command as a child process and feeds it through a pipe. startSpooler hands back the
 * pipe's write end and the child's pid; the caller sends the job with writeAllQuietly and reaps
 * the child with finishSpooler. The write end has to be closed before that wait, since a command
 * that reads to end of input would otherwise never exit.
 */
#include "platform/dos/spooler.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/runtime_error.h"

extern char** environ;

namespace pix {

namespace {

// Runs of blanks yield no empty words, and quotes mean nothing: "lp  -d 'a b'" gives lp, -d, 'a
// and b'.
std::vector<std::string> splitBlanks(const std::string& s) {
  std::vector<std::string> words;
  std::string w;
  for (char c : s) {
    if (c == ' ' || c == '\t') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

// Keeps a pipe end clear of 0-2, which a Shell started without them could
// hand out and the spawn's redirections would then clobber.
int aboveStandard(int fd) {
  if (fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

struct SpawnActions {
  posix_spawn_file_actions_t a;
  SpawnActions() { posix_spawn_file_actions_init(&a); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&a); }
};

// The spooler starts with no signal blocked and SIGPIPE at its default,
// whatever the Shell did to its own.
struct SpawnAttributes {
  posix_spawnattr_t a;
  SpawnAttributes() {
    posix_spawnattr_init(&a);
    sigset_t none, pipeSignal;
    sigemptyset(&none);
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigmask(&a, &none);
    posix_spawnattr_setsigdefault(&a, &pipeSignal);
    // Without these flags the spawn ignores the mask and the default set above.
    posix_spawnattr_setflags(&a, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&a); }
};

}  // namespace

Spooler startSpooler(const std::string& command) {
  const std::vector<std::string> words = splitBlanks(command);
  if (words.empty()) raise(err::DeviceUnavailable);
  int ends[2];
  // Close-on-exec keeps the spooler from inheriting the write end of its own pipe, which would
  // hold off its end of input for good.
  if (::pipe2(ends, O_CLOEXEC) != 0) raise(err::DeviceUnavailable);
  UniqueFd readEnd(aboveStandard(ends[0]));
  UniqueFd writeEnd(aboveStandard(ends[1]));
  if (!readEnd || !writeEnd) raise(err::DeviceUnavailable);

  SpawnActions actions;
  // The copy on 0 does not carry close-on-exec, so it stays open in the spooler.
  posix_spawn_file_actions_adddup2(&actions.a, readEnd.get(), 0);
  posix_spawn_file_actions_addopen(&actions.a, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions.a, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  SpawnAttributes attributes;
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], &actions.a, &attributes.a, argv.data(), environ) != 0)
    raise(err::DeviceUnavailable);
  return Spooler{std::move(writeEnd), pid};
}

// Blocks without a time limit, retries when a signal interrupts it, and drops the exit status.
void finishSpooler(pid_t pid) {
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

int writeAllQuietly(int fd, std::string_view bytes) {
  sigset_t pipeSignal, old, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  sigpending(&pending);
  // A SIGPIPE already waiting belongs to someone else and must survive this call.
  const bool alreadyPending = sigismember(&pending, SIGPIPE);
  int failure = 0;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    // A pipe may take only part: after 4096 of 10000 bytes, the next round offers 5904.
    bytes.remove_prefix(std::size_t(n));
  }
  // Swallow the signal our own write raised before the mask comes off.
  if (failure == EPIPE && !alreadyPending) {
    // A zero timeout only polls, so this cannot hang.
    const timespec zero{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return failure;
}

}  // namespace pix
