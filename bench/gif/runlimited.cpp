// Runs one command alone under a time limit and an address-space cap and tells
// what it cost, to the microsecond: the benchmark's programs often finish in a
// few milliseconds, below what GNU time prints.
//   runlimited SECONDS AS_BYTES CMD ARG...
// writes "WALL_S USER_S SYS_S PEAK_RSS_KB STATUS" to the file RUNLIMITED_OUT
// names (or stdout); STATUS is ok, exit N, signal N or timeout. The command's
// own output goes where this program's does.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: runlimited SECONDS AS_BYTES CMD ARG...\n");
    return 2;
  }
  double limit = std::strtod(argv[1], nullptr);
  rlim_t cap = std::strtoull(argv[2], nullptr, 10);

  // SIGCHLD is waited for, not handled: blocked before the fork so it cannot
  // come and go before the wait starts.
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, nullptr);

  double t0 = now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("runlimited: fork");
    return 2;
  }
  if (pid == 0) {
    sigprocmask(SIG_UNBLOCK, &chld, nullptr);
    setpgid(0, 0);  // its own group, so a timeout ends whatever it started
    rlimit r{cap, cap};
    if (cap) setrlimit(RLIMIT_AS, &r);
    execvp(argv[3], argv + 3);
    std::perror("runlimited: exec");
    _exit(127);
  }
  setpgid(pid, pid);

  bool timedOut = false;
  int status = 0;
  rusage ru{};
  for (;;) {
    pid_t got = wait4(pid, &status, WNOHANG, &ru);
    if (got == pid) break;
    double left = limit - (now() - t0);
    if (left <= 0) {
      timedOut = true;
      kill(-pid, SIGKILL);
      wait4(pid, &status, 0, &ru);
      break;
    }
    timespec wait{time_t(left), long((left - double(time_t(left))) * 1e9)};
    sigtimedwait(&chld, nullptr, &wait);
  }
  double wall = now() - t0;

  std::string st;
  if (timedOut)
    st = "timeout";
  else if (WIFSIGNALED(status))
    st = "signal " + std::to_string(WTERMSIG(status));
  else if (WEXITSTATUS(status) == 0)
    st = "ok";
  else
    st = "exit " + std::to_string(WEXITSTATUS(status));

  FILE* out = stdout;
  if (const char* path = std::getenv("RUNLIMITED_OUT")) out = std::fopen(path, "w");
  if (!out) {
    std::perror("runlimited: RUNLIMITED_OUT");
    return 2;
  }
  std::fprintf(out, "%.6f %.6f %.6f %ld %s\n", wall, seconds(ru.ru_utime), seconds(ru.ru_stime), ru.ru_maxrss,
               st.c_str());
  if (out != stdout) std::fclose(out);
  return 0;
}
