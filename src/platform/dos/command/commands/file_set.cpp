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

// Splits a typed name into folder and last name, finds the host folder behind it, and lists or
// builds host paths from there. fileSet comes first, and the FileSet it returns feeds the other
// functions: dosFolder serves what the user is shown, hostFolder the system calls. A path that
// names a folder is rewritten as "*.*" inside it, so callers treat it like a pattern. hostFolder
// stays empty when no folder was found; matchingFiles then returns nothing, while hostFile and
// targetHostPath look at its last character and need it filled.
struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool isHostFolder(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isReadOnlyFile(const std::string& hostPath) {
  struct stat st {};
  // One write bit, whether for owner, group or others, is enough to make the file not read-only.
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

bool FileSet::wild() const { return hasWildcards(name); }

bool FileSet::everything() const {
  if (name == "*") return true;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string base = name.substr(0, dot), ext = name.substr(dot + 1);
  return base.find_first_not_of("*?") == std::string::npos && !base.empty() &&
         base.find('*') != std::string::npos && ext.find_first_not_of("*?") == std::string::npos &&
         ext.find('*') != std::string::npos;
}

FileSet fileSet(Dos& dos, const std::string& typed) {
  // Nothing between two quotes names no file; taken as it stands it would be
  // the current folder, and DEL "" would offer to empty it.
  if (typed.empty()) raise(err::FileNotFound);
  // A name no file may have is refused before anything looks for it or makes it.
  parseDosPath(typed, Wildcards::InLastName);
  FileSet named;
  named.drive = dos.currentDrive();
  std::size_t from = 0;
  if (typed.size() >= 2 && typed[1] == ':') {
    named.drive = char(std::toupper(static_cast<unsigned char>(typed[0])));
    from = 2;
  }
  // cut ends up just past the last separator, or past the drive when there is none: "D:SUB\A.TXT"
  // splits into "D:SUB\" and "A.TXT", "D:A.TXT" into "D:" and "A.TXT".
  std::size_t cut = from;
  for (std::size_t i = from; i < typed.size(); ++i)
    if (isSeparator(typed[i])) cut = i + 1;
  named.dosFolder = typed.substr(0, cut);
  named.name = typed.substr(cut);
  const std::string drivePart = typed.substr(0, from);
  // The text that names the folder itself: "D:" alone is D's current one.
  const std::string folderText = named.dosFolder.empty()        ? "."
                                 : named.dosFolder == drivePart ? drivePart + "."
                                                                : named.dosFolder;
  // These forms can only mean a folder, so the branch returns even when none is found, with
  // isFolder false and hostFolder empty.
  if (named.name.empty() || named.name == "." || named.name == "..") {
    const std::string whole = named.name.empty() ? folderText : typed;
    if (std::optional<std::string> host = dos.existingHostPath(whole); host && isHostFolder(*host)) {
      named.hostFolder = *host;
      named.isFolder = true;
    }
    // The added separator lets shownName append a file name directly: ".." becomes "..\".
    if (!named.name.empty()) named.dosFolder = typed + "\\";
    named.name = "*.*";
    return named;
  }
  if (!hasWildcards(named.name)) {
    // A plain last name may still be a folder: an existing "SUB" becomes dosFolder "SUB\" with
    // name "*.*". If not, it is kept as a file name.
    if (std::optional<std::string> host = dos.existingHostPath(typed); host && isHostFolder(*host)) {
      named.hostFolder = *host;
      named.isFolder = true;
      named.dosFolder = typed + "\\";
      named.name = "*.*";
      return named;
    }
  }
  // Only the folder has to exist here, not the file, so a name about to be created gets its
  // hostFolder too.
  if (std::optional<std::string> host = dos.existingHostPath(folderText); host && isHostFolder(*host))
    named.hostFolder = *host;
  return named;
}

std::vector<std::string> matchingFiles(Dos& dos, const FileSet& named) {
  std::vector<std::string> files;
  if (named.hostFolder.empty()) return files;
  const std::string sep = named.hostFolder.back() == '/' ? "" : "/";
  if (!named.wild()) {
    const std::optional<std::string> host = dos.existingHostPath(named.dosFolder + named.name);
    struct stat st {};
    // Returns the last part of the resolved host path, so the caller gets the host's spelling and
    // not the typed one.
    if (host && ::stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode))
      files.push_back(host->substr(host->rfind('/') + 1));
    return files;
  }
  std::unique_ptr<DIR, DirCloser> d(::opendir(named.hostFolder.c_str()));
  if (!d) return files;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string name = e->d_name;
    // The dot test also drops "." and "..". Matching uses the DOS form of the name, but the host
    // name is what gets collected.
    if (name[0] == '.' || !matchesPattern(dosName(name), named.name)) continue;
    const std::string full = named.hostFolder + sep + name;
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0) continue;
    // lstat above described the link itself. For a link that stays on the drive, stat refills st
    // with its target, which the regular-file test below then judges; a dangling link fails here
    // and is skipped.
    if (S_ISLNK(st.st_mode) && (!dos.insideDrive(named.drive, full) || ::stat(full.c_str(), &st) != 0)) continue;
    if (S_ISREG(st.st_mode)) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string shownName(const FileSet& named, const std::string& hostName) {
  return named.dosFolder + dosName(hostName);
}

std::string hostFile(const FileSet& named, const std::string& hostName) {
  return named.hostFolder + (named.hostFolder.back() == '/' ? "" : "/") + hostName;
}

std::string targetHostPath(Dos& dos, const FileSet& folder, const std::string& hostName) {
  const std::string sep = folder.hostFolder.back() == '/' ? "" : "/";
  auto checked = [&](const std::string& full) {
    struct stat st {};
    if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && !dos.insideDrive(folder.drive, full))
      raise(err::PathFileAccess);
    return full;
  };
  const std::string exact = folder.hostFolder + sep + hostName;
  struct stat st {};
  // An entry with the exact host spelling wins without a scan. lstat also finds a dangling link,
  // which then still passes through checked.
  if (::lstat(exact.c_str(), &st) == 0) return checked(exact);
  const std::string wanted = dosName(hostName);
  std::vector<std::string> alike;
  if (std::unique_ptr<DIR, DirCloser> d(::opendir(folder.hostFolder.c_str())); d)
    while (const dirent* e = ::readdir(d.get()))
      if (namesMatch(e->d_name, wanted)) alike.emplace_back(e->d_name);
  if (alike.empty()) return exact;
  // Several host names can match one DOS name, such as "a.txt" and "A.TXT". Taking the first in
  // byte order, here "A.TXT", keeps the choice independent of the order readdir gives.
  std::sort(alike.begin(), alike.end());
  return checked(folder.hostFolder + sep + alike.front());
}

std::string fullDosFolder(Dos& dos, const FileSet& named) {
  std::string folder = named.dosFolder;
  if (folder.size() >= 2 && folder[1] == ':') folder = folder.substr(2);
  std::vector<std::string> parts;
  // A folder without a leading separator is relative, so the parts of the drive's current
  // directory go in first. Index 3 skips "C:\"; at the root nothing is left and the loop does not
  // run.
  if (folder.empty() || !isSeparator(folder[0])) {
    const std::string current = dos.CurrentDir(std::string(1, named.drive));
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
      // ".." at the root changes nothing. From C:\WORK, "..\GIF\" removes WORK, adds GIF and gives
      // "C:\GIF\".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string shown = std::string(1, named.drive) + ":\\";
  for (const std::string& p : parts) shown += p + "\\";
  return upperCase(shown);
}

}  // namespace pix
