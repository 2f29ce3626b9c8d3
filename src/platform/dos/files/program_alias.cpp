// The .EXE/.COM name a host program without extension answers to.
#include "platform/dos/files/program_alias.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/text.h"

namespace pix {

std::optional<std::string> programAliasBase(const std::string& dosName) {
  if (dosName.size() < 4) return std::nullopt;
  const std::string ext = upperCase(dosName.substr(dosName.size() - 4));
  if (ext != ".EXE" && ext != ".COM") return std::nullopt;
  std::string base = dosName.substr(0, dosName.size() - 4);
  // A bare ".COM" after a folder or drive, as in "C:\.COM", names no program, and "A..EXE" would
  // leave a base ending in a dot.
  if (base.empty() || base.back() == '\\' || base.back() == ':' || base.back() == '.') return std::nullopt;
  return base;
}

bool hostExecutable(const std::string& hostPath) {
  struct stat st {};
  // stat follows symbolic links, so a link to a program counts. S_ISREG keeps out folders, whose
  // execute bit only lets them be entered.
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(hostPath.c_str(), X_OK) == 0;
}

}  // namespace pix
