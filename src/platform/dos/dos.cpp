// The DOS services on the host: drives to folders, the current drive and directories,
// file search, and paths resolved component by component inside a drive.
#include "platform/dos/dos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos/dos_impl.h"
#include "platform/dos/files/host_name.h"
#include "platform/dos/files/program_alias.h"
#include "platform/dos/files/wildcard.h"
#include "platform/runtime_error.h"
#include "platform/text.h"
#include "platform/trace.h"

namespace pix {

namespace {

// Both cases of a letter give 0 to 25; -1 marks anything else and must be tested before indexing
// drives.
int driveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

// Resolves links and dots; a path that cannot be resolved is returned as given.
std::string canonical(const std::string& p) {
  char buf[PATH_MAX];
  if (::realpath(p.c_str(), buf)) return buf;
  return p;
}

// The host names below `folder` that lead to `path`, or nullopt when `path`
// does not lie inside it.
std::optional<std::vector<std::string>> below(const std::string& folder, const std::string& path) {
  std::size_t rest;
  if (folder == "/") {
    rest = 0;
  } else if (path == folder) {
    return std::vector<std::string>{};
  } else if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
             path[folder.size()] == '/') {
    // Points at the slash behind the folder; the empty name before it is dropped below. For
    // "/home/u" and "/home/u/a/b" the result is "a", "b", while "/home/us" was refused because no
    // slash follows the prefix.
    rest = folder.size();
  } else {
    return std::nullopt;
  }
  std::vector<std::string> names;
  std::size_t i = rest;
  while (i < path.size()) {
    const std::size_t slash = path.find('/', i);
    const std::string name = path.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
    if (!name.empty() && name != ".") names.push_back(name);
    if (slash == std::string::npos) break;
    i = slash + 1;
  }
  return names;
}

// The .EXE or .COM name a host program without extension answers to, as
// FindFile reports it; "" when there is none.
std::string programAlias(const Drive& d, const std::vector<std::string>& dir, const std::string& name) {
  // Only a name spelt out: a wildcard's matches are the files as they are.
  if (name.find_first_of("*?") != std::string::npos) return "";
  const std::optional<std::string> base = programAliasBase(name);
  if (!base) return "";
  const std::string spelt = hostText(*base);
  std::string found;
  for (const std::string& f : d.tree.normalFiles(dir, *base)) {
    std::vector<std::string> names = dir;
    names.push_back(f);
    // Only executable files without a dot in their name can stand for a program.
    if (f.find('.') != std::string::npos || !hostExecutable(d.tree.join(names))) continue;
    // The first match is kept unless a later one is spelt exactly as typed.
    if (found.empty() || f == spelt) found = f;
  }
  // The typed extension is put back behind the name found.
  return found.empty() ? "" : dosName(found) + name.substr(base->size());
}

}  // namespace

// A character that is no letter and a letter without a drive raise different errors. The ejected
// state is left to ready.
Drive& Dos::Impl::mapped(char letter) {
  const int i = driveIndex(letter);
  if (i < 0) raise(err::IllegalFunctionCall);
  if (!drives[i]) raise(err::DeviceUnavailable);
  return *drives[i];
}

// Joins a typed path to the drive's current directory and resolves "." and "..". The host count
// says how many leading names come from the current directory and so are already in host spelling.
// From a\b, the path "..\c" gives the names a, c with a count of 1.
Dos::Impl::Names Dos::Impl::absoluteNames(const Drive& d, const DosPath& p) const {
  Names n;
  if (!p.rooted) {
    n.names = d.current;
    n.host = d.current.size();
  }
  for (const std::string& name : p.names) {
    if (name == ".") continue;
    if (name == "..") {
      // At the root ".." has no effect, so a path cannot climb above the drive.
      if (!n.names.empty()) n.names.pop_back();
      // Without this, a typed name pushed after ".." would be taken for one already in host
      // spelling.
      n.host = std::min(n.host, n.names.size());
      continue;
    }
    n.names.push_back(name);
  }
  return n;
}

// Names the walk resolved keep their spelling on disk. Of those beyond it, the ones from the
// current directory are used as they are and typed ones are converted.
std::vector<std::string> Dos::Impl::Names::hostSpelling(const std::vector<std::string>& walked) const {
  std::vector<std::string> out = walked;
  for (std::size_t i = walked.size(); i < names.size(); ++i)
    out.push_back(i < host ? names[i] : hostText(names[i]));
  return out;
}

// Unlike mapped, this also demands that the disk is inserted and its folder present. Methods that
// go to the disk start here.
Drive& Dos::Impl::ready(char letter) {
  Drive& d = mapped(letter);
  if (d.ejected || !d.tree.present()) raise(err::DiskNotReady);
  return d;
}

Dos::Dos(DriveMap drives, const std::string& hostCwd, PrinterSettings printer)
    : impl_(std::make_unique<Impl>()), printer_(std::make_unique<Printer>(std::move(printer))) {
  printer_->onPrinted([](const std::string& text) { trace("Print", text); });
  for (int i = 0; i < 26; ++i)
    if (drives.folder[i]) impl_->drives[i].emplace(Drive{HostTree(*drives.folder[i]), {}, false});

  // The deepest drive folder that holds the working directory; C wins a tie.
  const std::string cwd = canonical(hostCwd);
  int best = -1;
  std::size_t bestDepth = 0;
  std::vector<std::string> bestNames;
  for (int i = 0; i < 26; ++i) {
    if (!impl_->drives[i]) continue;
    const std::string& given = impl_->drives[i]->tree.folder();
    // The working directory has its links resolved, so a drive folder given through a link would
    // match only in its resolved form.
    for (const std::string& folder : {given, canonical(given)}) {
      const auto names = below(folder, cwd);
      if (!names) continue;
      const std::size_t reach = folder.size();
      // The longer folder path wins. With C on /home/u and D on /home/u/work, starting in
      // /home/u/work/x makes D current with "x" as its directory.
      if (best < 0 || reach > bestDepth || (reach == bestDepth && i == 'C' - 'A')) {
        best = i;
        bestDepth = reach;
        bestNames = *names;
      }
    }
  }
  if (best >= 0) {
    impl_->current = char('A' + best);
    impl_->drives[best]->current = bestNames;
    return;
  }
  // No drive holds the working directory: a mapped C leaves the current letter as it was
  // initialized, otherwise the first mapped drive is taken.
  if (impl_->drives['C' - 'A']) return;
  for (int i = 0; i < 26; ++i)
    if (impl_->drives[i]) {
      impl_->current = char('A' + i);
      break;
    }
}

Dos::~Dos() = default;

// Walks to the folder, then matches the last name there. An empty string means nothing was found,
// while a drive that is missing or not ready raises an error.
std::string Dos::FindFile(const std::string& wanted) {
  DosPath p = parseDosPath(wanted, Wildcards::Anywhere);
  Drive& d = impl_->ready(impl_->driveOf(p));
  if (p.names.empty() || p.trailingSeparator || p.wildFolder) return "";
  const std::string pattern = p.names.back();
  if (pattern == "." || pattern == "..") return "";
  p.names.pop_back();
  const HostTree::Walk w = impl_->walk(d, impl_->absoluteNames(d, p));
  if (!w.complete() || !S_ISDIR(w.mode)) return "";
  const std::vector<std::string> files = d.tree.normalFiles(w.host, pattern);
  // Only when no file matches directly may a host program answer to the .EXE or .COM name.
  if (files.empty()) return programAlias(d, w.host, pattern);
  const std::string spelt = hostText(pattern);
  // Several files may match one DOS name, so the exact spelling comes before the first match.
  for (const std::string& f : files)
    if (f == spelt) return dosName(f);
  return dosName(files.front());
}

std::string Dos::CurrentDir() { return CurrentDir(std::string(1, impl_->current)); }

std::string Dos::CurrentDir(const std::string& drive) {
  const char letter = drive.empty() ? impl_->current : drive[0];
  const Drive& d = impl_->ready(letter);
  // ready has already refused anything but a letter, so the index cannot be -1 here.
  std::string shown = {char('A' + driveIndex(letter)), ':', '\\'};
  for (std::size_t i = 0; i < d.current.size(); ++i) {
    // The root already ends in a backslash, so separators go only between names: "C:\" and
    // "C:\A\B".
    if (i) shown += '\\';
    shown += upperCase(dosName(d.current[i]));
  }
  return shown;
}

void Dos::ChangeDrive(const std::string& text) {
  if (text.empty()) return;
  // Raises before the current drive is changed, so a failed call leaves it as it was. Only the
  // first character of the text counts.
  impl_->ready(text[0]);
  impl_->current = char('A' + driveIndex(text[0]));
  trace("Drive", std::string(1, impl_->current));
}

namespace {

// A directory that cannot be made current is refused access (75) or, for
// every other reason, a path not found (76); only a drive that is not there
// or not ready says so instead.
[[noreturn]] void changeDirFailed(int error) {
  if (error == err::PathFileAccess || error == err::DiskNotReady) raise(error);
  raise(err::PathNotFound);
}

}  // namespace

// Sets the directory of the drive named in the path without making that drive current. The
// assignment comes after all the checks, so a failure keeps the old directory.
void Dos::ChangeDir(const std::string& path) {
  DosPath p;
  try {
    p = parseDosPath(path, Wildcards::Refused);
  } catch (const RuntimeError&) {
    raise(err::PathNotFound);  // a name no directory can have
  }
  Drive& d = impl_->ready(impl_->driveOf(p));
  // An empty path is refused, but a bare "C:" passes and resolves to that drive's current
  // directory.
  if (!p.drive && !p.rooted && p.names.empty()) raise(err::PathNotFound);
  const HostTree::Walk w = impl_->walk(d, impl_->absoluteNames(d, p));
  if (!w.complete()) changeDirFailed(dosErrorForErrno(w.error, false));
  if (!S_ISDIR(w.mode)) raise(err::PathFileAccess);
  // Execute permission on a folder is the right to reach names inside it.
  if (::access(d.tree.join(w.host).c_str(), X_OK) != 0) changeDirFailed(dosErrorForErrno(errno, false));
  // Stored in host spelling, which absoluteNames relies on when it counts these names as
  // converted.
  d.current = w.host;
  trace("Chdir", path);
}

void Dos::PrinterPut(const std::string& text) { printer_->put(text); }

char Dos::currentDrive() const { return impl_->current; }

bool Dos::driveMapped(char letter) const {
  const int i = driveIndex(letter);
  return i >= 0 && impl_->drives[i].has_value();
}

std::string Dos::hostCurrentDir(char letter) {
  const Drive& d = impl_->ready(letter);
  return d.tree.join(d.current);
}

// The path need not exist: whatever the walk did not reach is appended in host spelling, so a file
// yet to be created gets a name too.
std::string Dos::hostPath(const std::string& dosPath) {
  const DosPath p = parseDosPath(dosPath, Wildcards::InLastName);
  const Drive& d = impl_->ready(impl_->driveOf(p));
  const Impl::Names names = impl_->absoluteNames(d, p);
  const HostTree::Walk w = impl_->walk(d, names);
  // Handing over the typed name would let the child follow the link out.
  if (w.blocked) raise(err::PathNotFound);
  return d.tree.join(names.hostSpelling(w.host));
}

// Gives nullopt when part of the path is not found; a bad name or a drive that is not ready still
// raises.
std::optional<std::string> Dos::existingHostPath(const std::string& dosPath) {
  const DosPath p = parseDosPath(dosPath, Wildcards::InLastName);
  const Drive& d = impl_->ready(impl_->driveOf(p));
  const HostTree::Walk w = impl_->walk(d, impl_->absoluteNames(d, p));
  if (!w.complete()) return std::nullopt;
  return d.tree.join(w.host);
}

bool Dos::insideDrive(char letter, const std::string& hostPath) const {
  const int i = driveIndex(letter);
  return i >= 0 && impl_->drives[i] && impl_->drives[i]->tree.insideFolder(hostPath);
}

// Answers even for an ejected drive, and gives an empty list for an unmapped one as well as for
// the root.
std::vector<std::string> Dos::currentComponents(char letter) const {
  std::vector<std::string> shown;
  const int i = driveIndex(letter);
  if (i >= 0 && impl_->drives[i])
    for (const std::string& name : impl_->drives[i]->current) shown.push_back(dosName(name));
  return shown;
}

// Only the flag changes: the mapping and the current directory survive until insert clears it.
// Unmapped letters are ignored.
void Dos::eject(char letter) {
  const int i = driveIndex(letter);
  if (i >= 0 && impl_->drives[i]) impl_->drives[i]->ejected = true;
}

void Dos::insert(char letter) {
  const int i = driveIndex(letter);
  if (i >= 0 && impl_->drives[i]) impl_->drives[i]->ejected = false;
}

// The same conditions as ready, but answered with false instead of an error.
bool Dos::mediumIn(char letter) const {
  const int i = driveIndex(letter);
  return i >= 0 && impl_->drives[i] && !impl_->drives[i]->ejected && impl_->drives[i]->tree.present();
}

}  // namespace pix
