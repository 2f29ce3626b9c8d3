// DIR: the folder and pattern a path names, and the listing with its switches.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cctype>
#include <cstdio>
#include <optional>

#include "platform/console/console.h"
#include "platform/dos/command/commands/dir_folder.h"
#include "platform/dos/command/commands/dir_listing.h"
#include "platform/dos/command/commands/handlers.h"
#include "platform/dos/dos.h"
#include "platform/dos/files/wildcard.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

// Turns a DIR command line into a printed listing. cmdDir parses the switches, resolve splits the
// path into a host folder, the DOS components for the header and a name pattern, and the entries
// are then read, sorted and formatted into one vector of lines. Printing starts only when that
// vector is complete, so an error while reading the folder leaves a message and no partial
// listing. show writes the lines and, on request, waits for a key between pages.
char upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// stat follows links, so a link to a folder counts as a folder; a missing name gives false.
bool isFolder(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// What DIR lists: a host folder, the DOS components of it for the header, and
// a pattern for the names in it.
struct Target {
  char drive = 'C';
  std::string hostDir;
  // Empty at the drive's root, which is how cmdDir knows to leave out "." and "..".
  std::vector<std::string> components;
  // Stays empty when the path names a folder itself: everything in it is listed.
  std::string pattern;
};

// The folder a DOS path (relative to the drive's current directory, or from
// its root) names, as components; ".." stops at the root.
std::vector<std::string> componentsOf(Dos& dos, char drive, std::string_view rel) {
  // With \A\B as the current directory, "..\C" gives A, C, while "\C" starts from the root and
  // gives C alone.
  std::vector<std::string> parts;
  if (rel.empty() || rel[0] != '\\') parts = dos.currentComponents(drive);
  std::size_t at = 0;
  // After the last part, at is one past rel.size(), which ends the loop. Doubled or trailing
  // backslashes yield empty parts, which are skipped.
  while (at <= rel.size()) {
    std::size_t end = rel.find('\\', at);
    if (end == std::string_view::npos) end = rel.size();
    const std::string_view part = rel.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
  return parts;
}

std::string displayPath(char drive, const std::vector<std::string>& components) {
  std::string path = std::string(1, drive) + ":\\";
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i) path += '\\';
    path += components[i];
  }
  for (char& c : path) c = upper(c);
  return path;
}

// nullopt: nothing of that name.
std::optional<Target> resolve(Dos& dos, const std::string& path) {
  Target t;
  t.drive = dos.currentDrive();
  std::string rel = path;
  if (path.size() >= 2 && path[1] == ':') {
    t.drive = upper(path[0]);
    rel = path.substr(2);
  }
  if (!std::isalpha(static_cast<unsigned char>(t.drive)) || !dos.driveMapped(t.drive))
    raise(err::DeviceUnavailable);
  const std::string prefix = std::string(1, t.drive) + ":";
  if (rel.empty()) {
    t.hostDir = dos.hostCurrentDir(t.drive);
    t.components = dos.currentComponents(t.drive);
    return t;
  }
  const std::size_t slash = rel.rfind('\\');
  const std::string last = slash == std::string::npos ? rel : rel.substr(slash + 1);
  // An existing folder is listed itself. An existing file falls through to the code below and
  // becomes a pattern in its parent folder; a name that is not there ends the search here.
  if (!hasWildcard(last)) {
    std::optional<std::string> host = dos.existingHostPath(prefix + rel);
    if (!host) return std::nullopt;
    if (isFolder(*host)) {
      t.hostDir = *host;
      t.components = componentsOf(dos, t.drive, rel);
      return t;
    }
  }
  // A file name or a pattern: its folder, with the name as the pattern.
  const std::string parent = slash == std::string::npos ? std::string() : slash == 0 ? "\\" : rel.substr(0, slash);
  // "GAMES\*.EXE" has the parent "GAMES" and the pattern "*.EXE"; "\*.EXE" has the root as its
  // parent. No backslash at all means the current directory.
  if (parent.empty()) {
    t.hostDir = dos.hostCurrentDir(t.drive);
  } else {
    std::optional<std::string> host = dos.existingHostPath(prefix + parent);
    if (!host || !isFolder(*host)) return std::nullopt;
    t.hostDir = *host;
  }
  t.components = componentsOf(dos, t.drive, parent);
  t.pattern = last.empty() ? "*" : last;
  return t;
}

// Derived from the device and inode of the drive's root folder, so it repeats from listing to
// listing while that folder stays the same. If stat fails, v stays 0 and prints as 0000-0000.
std::string serialNumber(Dos& dos, char drive) {
  struct stat st {};
  std::uint32_t v = 0;
  if (::stat(dos.hostPath(std::string(1, drive) + ":\\").c_str(), &st) == 0) {
    const std::uint64_t mix = (std::uint64_t(st.st_dev) * 0x9E3779B97F4A7C15ull) ^ std::uint64_t(st.st_ino);
    // Folds the upper half into the lower, so both halves of the 64 bits count in the 32 that are
    // shown.
    v = std::uint32_t(mix ^ (mix >> 32));
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X-%04X", unsigned(v >> 16), unsigned(v & 0xFFFF));
  return buf;
}

std::uint64_t freeBytes(const std::string& hostDir) {
  struct statvfs vfs {};
  if (::statvfs(hostDir.c_str(), &vfs) != 0) return 0;
  // f_bavail counts the blocks open to ordinary users, without the reserved ones, in units of
  // f_frsize.
  return std::uint64_t(vfs.f_bavail) * vfs.f_frsize;
}

void show(CommandContext& ctx, const std::vector<std::string>& lines, bool pause) {
  std::vector<std::size_t> stops;
  // The difference is one less than the window's rows: from row 1 to row 25 a page has 24, leaving
  // a row for the prompt.
  if (pause) stops = pausePoints(lines, ctx.console.windowBottom() - ctx.console.windowTop());
  std::size_t next = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The stops are line indexes in rising order, so one cursor into them is enough. The pause
    // comes before line i is printed, and any key goes on.
    if (next < stops.size() && stops[next] == i) {
      ++next;
      ctx.print("Press any key to continue . . .");
      ctx.console.readKey();
      ctx.line();
    }
    ctx.glyphLine(lines[i]);
  }
}

}  // namespace

bool cmdDir(CommandContext& ctx, const std::string& rest) {
  const DirArguments args = parseDirArguments(rest);
  if (!args.error.empty()) {
    ctx.line(args.error);
    return true;
  }
  const DirSwitches& sw = args.switches;
  try {
    std::optional<Target> target = resolve(ctx.dos, sw.path);
    if (!target) {
      ctx.line("File not found");
      return true;
    }
    std::vector<std::string> lines = headerLines(target->drive, serialNumber(ctx.dos, target->drive),
                                                 displayPath(target->drive, target->components));
    Dos& dos = ctx.dos;
    const char drive = target->drive;
    // The braces fill FolderScan in field order: stamps, hidden, pattern, linkInside. Wide format
    // shows no dates, so stamps is off there.
    std::vector<DirEntry> entries = readFolder(
        target->hostDir, {!sw.wide, sw.all, target->pattern,
                          [&dos, drive](const std::string& link) { return dos.insideDrive(drive, link); }});
    // readFolder skips these two names, so they are added here, under the same pattern, for
    // folders below the root.
    if (!target->components.empty()) {
      for (const char* dot : {".", ".."})
        if (target->pattern.empty() || matchesPattern(std::string(dot), std::string(target->pattern)))
          entries.push_back(dotEntryOf(target->hostDir, dot));
    }
    if (entries.empty()) {
      lines.push_back("File not found");
      show(ctx, lines, sw.pause);
      return true;
    }
    sortEntries(entries, sw.order);
    std::uint64_t files = 0, bytes = 0;
    // Folders, the dot entries among them, count neither as files nor towards the bytes.
    for (const DirEntry& e : entries)
      if (!e.directory) ++files, bytes += e.size;
    if (sw.wide) {
      for (std::string& row : wideRows(entries)) lines.push_back(std::move(row));
    } else {
      // The extra 2 is room for the two summary lines.
      lines.reserve(lines.size() + entries.size() + 2);
      for (const DirEntry& e : entries) lines.push_back(entryLine(e));
    }
    for (std::string& s : summaryLines(files, bytes, freeBytes(target->hostDir))) lines.push_back(std::move(s));
    show(ctx, lines, sw.pause);
  } catch (const RuntimeError& e) {
    if (e.number() == err::PathNotFound || e.number() == err::FileNotFound)
      ctx.line("File not found");
    else
      ctx.report(e);
  }
  return true;
}

}  // namespace pix
