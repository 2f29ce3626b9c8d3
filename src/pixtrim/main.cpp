// pixtrim: a GIF compressor, as the Shell calls it: pixtrim -X SOURCE ARCHIVE.
#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "pixtrim/files.h"
#include "pixtrim/run.h"
#include "pixtrim/terminal.h"

namespace {

constexpr int kReturnedBlockBytes = 128 * 1024;

// The usage log lives beside the program itself, wherever it was started from.
std::string programFolder(const char* argv0) {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = '\0';
    return pixtrim::folderOf(buf);
  }
  char* real = ::realpath(argv0, nullptr);
  std::string dir = real ? pixtrim::folderOf(real) : ".";
  std::free(real);
  return dir;
}

std::string currentFolder() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

}  // namespace

int main(int argc, char** argv) {
  // One heap for all the optimiser's threads: a heap of its own each kept
  // what its thread had freed, 2 to 3 MB a thread on a large picture, for no
  // time measurably saved. MALLOC_ARENA_MAX still has the last word.
  if (!std::getenv("MALLOC_ARENA_MAX")) ::mallopt(M_ARENA_MAX, 1);
  // Blocks of a large picture's size go back as soon as they are freed, and
  // the heap's free top with them. Left to itself the heap raises both
  // limits to the largest block freed so far (megabytes): the optimiser's
  // frames, tables and trial encodings then stayed resident after use, up
  // to a megabyte more at the peak, and that varied from run to run.
  if (!std::getenv("MALLOC_MMAP_THRESHOLD_")) ::mallopt(M_MMAP_THRESHOLD, kReturnedBlockBytes);
  if (!std::getenv("MALLOC_TRIM_THRESHOLD_")) ::mallopt(M_TRIM_THRESHOLD, kReturnedBlockBytes);
  pixtrim::Surroundings env;
  env.programDir = programFolder(argv[0]);
  env.cwd = currentFolder();
  if (const char* home = std::getenv("HOME")) env.home = home;
  ::clock_gettime(CLOCK_REALTIME, &env.now);
  const std::time_t seconds = env.now.tv_sec;
  ::localtime_r(&seconds, &env.local);
  env.umask = ::umask(0);
  ::umask(env.umask);
  env.interactive = ::isatty(STDOUT_FILENO) == 1;
  if (env.interactive)
    env.colours = pixtrim::terminalColours(std::getenv("TERM"), std::getenv("NO_COLOR") != nullptr);
  env.maxPixels = std::getenv("PIXTRIM_MAX_PIXELS");
  env.threads = std::getenv("PIXTRIM_THREADS");
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
    env.cores = unsigned(CPU_COUNT(&cpus));
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return pixtrim::run(args, env, std::cout, std::cerr);
}
