#pragma once
// One run of the program: what it is given from outside (read by main and
// passed in, the clock included) and the exit status it ends with.
#include <sys/types.h>

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "pixtrim/terminal.h"

namespace pixtrim {

struct Surroundings {
  std::string programDir;  // the usage log lives here
  std::string cwd, home;
  struct timespec now {};
  std::tm local{};  // `now` on the local clock
  mode_t umask = 022;
  bool interactive = false;  // standard output is a terminal: progress is drawn in place
  Colours colours;
  // PIXTRIM_MAX_PIXELS and PIXTRIM_THREADS as set (null when unset), and
  // the cores this process may use.
  const char* maxPixels = nullptr;
  const char* threads = nullptr;
  unsigned cores = 1;
};

int run(const std::vector<std::string>& args, const Surroundings& env, std::ostream& out, std::ostream& err);

}  // namespace pixtrim
