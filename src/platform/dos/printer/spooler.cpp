// The spooler command of a print job: started without a shell, fed through a pipe,
// stopped when it outlives its job.
#include "platform/dos/printer/spooler.h"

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
    posix_spawnattr_setflags(&a, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&a); }
};

}  // namespace

Spooler startSpooler(const std::string& command) {
  const std::vector<std::string> words = splitBlanks(command);
  if (words.empty()) raise(err::DeviceFault);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) raise(err::DeviceFault);
  UniqueFd readEnd(aboveStandard(ends[0]));
  UniqueFd writeEnd(aboveStandard(ends[1]));
  if (!readEnd || !writeEnd) raise(err::DeviceFault);

  SpawnActions actions;
  posix_spawn_file_actions_adddup2(&actions.a, readEnd.get(), 0);
  posix_spawn_file_actions_addopen(&actions.a, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions.a, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  SpawnAttributes attributes;
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], &actions.a, &attributes.a, argv.data(), environ) != 0) raise(err::DeviceFault);
  return Spooler{std::move(writeEnd), pid};
}

std::optional<int> spoolerStatus(pid_t pid) {
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (r == 0) return std::nullopt;
  if (r < 0) return 0;  // not ours to wait for any more
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void stopSpooler(pid_t pid) {
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {  // a spooler has half a second to clean up
    if (spoolerStatus(pid)) return;
    const timespec tick{0, 10'000'000};
    ::nanosleep(&tick, nullptr);
  }
  ::kill(pid, SIGKILL);
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(std::size_t(n));
  }
  return 0;
}

namespace {
sigset_t pipeSignalOnly() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGPIPE);
  return s;
}
}  // namespace

PipeSignalBlock::PipeSignalBlock() {
  const sigset_t pipeSignal = pipeSignalOnly();
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old_);
  sigset_t pending;
  sigpending(&pending);
  pendingBefore_ = sigismember(&pending, SIGPIPE);
}

PipeSignalBlock::~PipeSignalBlock() {
  if (broken_ && !pendingBefore_) {
    const sigset_t pipeSignal = pipeSignalOnly();
    const timespec zero{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace pix
