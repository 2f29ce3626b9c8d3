// Resolving what a file command names: a folder on a drive and the files in it.
#include "platform/dos/command/commands/file_set.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/dos/dos.h"
#include "platform/dos/files/dos_path.h"
#include "platform/dos/files/host_name.h"
#include "platform/dos/files/wildcard.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace pix {

namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool isHostFolder(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileSpec::wild() const { return hasWildcards(name); }

bool FileSpec::everything() const {
  if (name == "*") return true;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string base = name.substr(0, dot), ext = name.substr(dot + 1);
  return base.find_first_not_of("*?") == std::string::npos && !base.empty() && base.find('*') != std::string::npos &&
         ext.find_first_not_of("*?") == std::string::npos && ext.find('*') != std::string::npos;
}

FileSpec fileSpec(Dos& dos, const std::string& typed) {
  // A name no file may have is refused before anything looks for it or makes it.
  parseDosPath(typed, Wildcards::InLastName);
  FileSpec spec;
  spec.drive = dos.currentDrive();
  std::size_t from = 0;
  if (typed.size() >= 2 && typed[1] == ':') {
    spec.drive = char(std::toupper(static_cast<unsigned char>(typed[0])));
    from = 2;
  }
  std::size_t cut = from;
  for (std::size_t i = from; i < typed.size(); ++i)
    if (isSeparator(typed[i])) cut = i + 1;
  spec.dosFolder = typed.substr(0, cut);
  spec.name = typed.substr(cut);
  const std::string drivePart = typed.substr(0, from);
  // The text that names the folder itself: "D:" alone is D's current one.
  const std::string folderText = spec.dosFolder.empty() ? "." : spec.dosFolder == drivePart ? drivePart + "." : spec.dosFolder;
  if (spec.name.empty() || spec.name == "." || spec.name == "..") {
    const std::string whole = spec.name.empty() ? folderText : typed;
    if (std::optional<std::string> host = dos.existingHostPath(whole); host && isHostFolder(*host)) {
      spec.hostFolder = *host;
      spec.isFolder = true;
    }
    if (!spec.name.empty()) spec.dosFolder = typed + "\\";
    spec.name = "*.*";
    return spec;
  }
  if (!hasWildcards(spec.name)) {
    if (std::optional<std::string> host = dos.existingHostPath(typed); host && isHostFolder(*host)) {
      spec.hostFolder = *host;
      spec.isFolder = true;
      spec.dosFolder = typed + "\\";
      spec.name = "*.*";
      return spec;
    }
  }
  if (std::optional<std::string> host = dos.existingHostPath(folderText); host && isHostFolder(*host))
    spec.hostFolder = *host;
  return spec;
}

std::vector<std::string> matchingFiles(Dos& dos, const FileSpec& spec) {
  std::vector<std::string> files;
  if (spec.hostFolder.empty()) return files;
  const std::string sep = spec.hostFolder.back() == '/' ? "" : "/";
  if (!spec.wild()) {
    const std::optional<std::string> host = dos.existingHostPath(spec.dosFolder + spec.name);
    struct stat st {};
    if (host && ::stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(host->substr(host->rfind('/') + 1));
    return files;
  }
  std::unique_ptr<DIR, DirCloser> d(::opendir(spec.hostFolder.c_str()));
  if (!d) return files;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string name = e->d_name;
    if (name[0] == '.' || !matchesPattern(dosName(name), spec.name)) continue;
    const std::string full = spec.hostFolder + sep + name;
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode) && (!dos.insideDrive(spec.drive, full) || ::stat(full.c_str(), &st) != 0)) continue;
    if (S_ISREG(st.st_mode)) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string shownName(const FileSpec& spec, const std::string& hostName) { return spec.dosFolder + dosName(hostName); }

std::string hostFile(const FileSpec& spec, const std::string& hostName) {
  return spec.hostFolder + (spec.hostFolder.back() == '/' ? "" : "/") + hostName;
}

}  // namespace pix

namespace pix {

std::string targetHostPath(Dos& dos, const FileSpec& folder, const std::string& hostName) {
  const std::string sep = folder.hostFolder.back() == '/' ? "" : "/";
  auto checked = [&](const std::string& full) {
    struct stat st {};
    if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && !dos.insideDrive(folder.drive, full))
      raise(err::PathFileAccess);
    return full;
  };
  const std::string exact = folder.hostFolder + sep + hostName;
  struct stat st {};
  if (::lstat(exact.c_str(), &st) == 0) return checked(exact);
  const std::string wanted = dosName(hostName);
  std::vector<std::string> alike;
  if (std::unique_ptr<DIR, DirCloser> d(::opendir(folder.hostFolder.c_str())); d)
    while (const dirent* e = ::readdir(d.get()))
      if (namesMatch(e->d_name, wanted)) alike.emplace_back(e->d_name);
  if (alike.empty()) return exact;
  std::sort(alike.begin(), alike.end());
  return checked(folder.hostFolder + sep + alike.front());
}

std::string fullDosFolder(Dos& dos, const FileSpec& spec) {
  std::string folder = spec.dosFolder;
  if (folder.size() >= 2 && folder[1] == ':') folder = folder.substr(2);
  std::vector<std::string> parts;
  if (folder.empty() || !isSeparator(folder[0])) {
    const std::string current = dos.CurrentDir(std::string(1, spec.drive));
    for (std::size_t at = 3; at < current.size();) {
      const std::size_t end = std::min(current.find('\\', at), current.size());
      parts.push_back(current.substr(at, end - at));
      at = end + 1;
    }
  }
  for (std::size_t at = 0; at < folder.size();) {
    std::size_t end = at;
    while (end < folder.size() && !isSeparator(folder[end])) ++end;
    const std::string part = folder.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string shown = std::string(1, spec.drive) + ":\\";
  for (const std::string& p : parts) shown += p + "\\";
  return upperCase(shown);
}

}  // namespace pix
