// The environment a child program starts with: the host's, the DOS SET variables,
// PATH as host folders, and a TERM the emulated screen honours.
#include "platform/dos/child/child_environment.h"

#include <algorithm>

#include "platform/dos/child/child_screen.h"
#include "platform/dos/files/host_name.h"
#include "platform/dos/files/search_path.h"

namespace pix {

namespace {

// An entry without "=" counts as all name: find gives npos, and substr then takes the whole
// string.
std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::vector<std::string> childEnvironment(Dos& dos, const std::map<std::string, std::string>& dosEnv,
                                          const char* const* hostEnv) {
  std::vector<std::string> env;
  std::string hostPath;
  for (const char* const* e = hostEnv; e && *e; ++e) {
    const std::string entry = *e;
    const std::string name = nameOf(entry);
    if (name == "PATH") hostPath = entry.substr(5);
    // Only host entries are skipped here, so a TERM, COLUMNS or LINES among the DOS variables
    // still reaches the child through set below.
    if (name == "TERM" || name == "COLUMNS" || name == "LINES") continue;
    env.push_back(entry);
  }
  env.push_back(std::string("TERM=") + ChildScreen::kTermName);

  // Replaces an entry in its place or appends it, so a DOS variable never becomes a second entry
  // beside the host's. Names are compared with case.
  auto set = [&env](const std::string& name, const std::string& value) {
    auto it = std::find_if(env.begin(), env.end(), [&](const std::string& e) { return nameOf(e) == name; });
    if (it != env.end())
      *it = name + "=" + value;
    else
      env.push_back(name + "=" + value);
  };
  for (const auto& [name, value] : dosEnv) {
    if (name != "PATH") {
      set(hostText(name), hostText(value));  // typed in code page 437
      continue;
    }
    // The DOS folders come first, so a program found in both lists is taken from the DOS PATH.
    std::vector<std::string> folders = hostSearchFolders(dos, value);
    std::size_t at = 0;
    // "/bin::/usr/bin" gives "/bin", an empty piece that is dropped, and "/usr/bin"; at then
    // becomes 15, past the size of 14, which ends the loop. An empty host PATH adds nothing.
    while (at <= hostPath.size()) {
      std::size_t end = hostPath.find(':', at);
      if (end == std::string::npos) end = hostPath.size();
      const std::string folder = hostPath.substr(at, end - at);
      if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
      at = end + 1;
    }
    std::string joined;
    for (const std::string& f : folders) joined += (joined.empty() ? "" : ":") + f;
    set("PATH", joined);
  }
  return env;
}

}  // namespace pix
