// The DOS PATH from the host's PATH folders on mapped drives, and back to host folders.
#include "platform/dos/files/search_path.h"

#include <algorithm>
#include <optional>

#include "platform/dos/dos.h"
#include "platform/dos/files/host_name.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace pix {

namespace {

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find(sep, at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return parts;
    at = end + 1;
  }
}

// The components of an absolute host folder, "." and ".." worked out;
// nullopt for a relative one.
std::optional<std::vector<std::string>> components(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& part : split(folder, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(part);
  }
  return names;
}

}  // namespace

std::string dosSearchPath(const DriveMap& drives, const std::string& hostPath) {
  std::vector<std::string> entries;
  for (const std::string& folder : split(hostPath, ':')) {
    const auto names = components(folder);
    if (!names) continue;
    int best = -1;
    std::size_t bestDepth = 0;
    for (int i = 0; i < 26; ++i) {
      if (!drives.folder[i]) continue;
      const auto root = components(*drives.folder[i]);
      if (!root || root->size() > names->size() || !std::equal(root->begin(), root->end(), names->begin()))
        continue;
      if (best < 0 || root->size() > bestDepth || (root->size() == bestDepth && i == 'C' - 'A')) {
        best = i;
        bestDepth = root->size();
      }
    }
    if (best < 0) continue;
    // Appended piece by piece: GCC 12 takes `"X" + std::string` built from a
    // short literal here for an overlapping copy (a false -Wrestrict).
    std::string entry;
    entry += char('A' + best);
    entry += ":\\";
    for (std::size_t k = bestDepth; k < names->size(); ++k) {
      if (k > bestDepth) entry += '\\';
      entry += dosName((*names)[k]);
    }
    entry = upperCase(entry);
    // A ';' would cut the entry in two.
    if (entry.find(';') != std::string::npos) continue;
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
  }
  std::string path;
  for (const std::string& e : entries) {
    if (!path.empty()) path += ';';
    path += e;
  }
  return path;
}

std::vector<std::string> hostSearchFolders(Dos& dos, const std::string& dosPath) {
  std::vector<std::string> folders;
  for (std::string entry : split(dosPath, ';')) {
    const std::size_t first = entry.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    entry = entry.substr(first, entry.find_last_not_of(' ') - first + 1);
    try {
      folders.push_back(dos.hostPath(entry));
    } catch (const RuntimeError&) {
      // as DOS passed over a bad PATH entry
    }
  }
  return folders;
}

}  // namespace pix
