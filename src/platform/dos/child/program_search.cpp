// Finding the program a command word names: the current directory, then the PATH,
// with the extensions DOS tries.
#include "platform/dos/child/program_search.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/files/program_alias.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

std::string upperCased(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool regularFile(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool hasExtension(const std::string& word) {
  const std::size_t cut = word.find_last_of("\\:");
  const std::size_t dot = word.rfind('.');
  return dot != std::string::npos && (cut == std::string::npos || dot > cut) && dot + 1 < word.size();
}

std::optional<std::string> findIn(Dos& dos, const std::string& base) {
  std::vector<std::string> names;
  const bool extension = hasExtension(base);
  if (extension) names.push_back(base);
  for (const char* ext : {".COM", ".EXE", ".BAT"}) names.push_back(base + ext);
  if (!extension) names.push_back(base);
  for (const std::string& dosName : names) {
    try {
      if (std::optional<std::string> host = dos.existingHostPath(dosName); host && regularFile(*host)) return host;
    } catch (const RuntimeError&) {
      // An entry naming a drive that is not there (or not ready) is passed
      // over, as DOS passed over a bad PATH entry.
      return std::nullopt;
    }
  }
  // A typed PIXTRIM.EXE with no such host file runs the host's own pixtrim.
  if (std::optional<std::string> alias = programAliasBase(base)) {
    try {
      if (std::optional<std::string> host = dos.existingHostPath(*alias); host && hostExecutable(*host))
        return host;
    } catch (const RuntimeError&) {
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> findProgram(Dos& dos, const std::string& word, const std::string& pathSetting) {
  if (word.empty()) return std::nullopt;
  if (word.find_first_of(":\\") != std::string::npos) return findIn(dos, word);
  if (auto found = findIn(dos, word)) return found;
  std::size_t at = 0;
  while (at <= pathSetting.size()) {
    std::size_t end = pathSetting.find(';', at);
    if (end == std::string::npos) end = pathSetting.size();
    std::string dir = pathSetting.substr(at, end - at);
    at = end + 1;
    while (!dir.empty() && dir.back() == ' ') dir.pop_back();
    if (dir.empty()) continue;
    if (dir.back() != '\\' && dir.back() != ':') dir += '\\';
    if (auto found = findIn(dos, dir + word)) return found;
  }
  return std::nullopt;
}

bool isDosMemPath(const std::string& word) {
  std::string w = upperCased(word);
  if (w.size() >= 2 && w[1] == ':' && std::isalpha(static_cast<unsigned char>(w[0]))) w.erase(0, 2);
  return w == "\\DOS\\MEM" || w == "\\DOS\\MEM.EXE" || w == "\\DOS\\MEM.COM";
}

}  // namespace pix
