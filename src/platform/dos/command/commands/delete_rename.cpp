// DEL (ERASE) and REN (RENAME): files of a folder, by name or by pattern.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos/command/commands/file_commands.h"
#include "platform/dos/command/commands/file_set.h"
#include "platform/dos/command/commands/handlers.h"
#include "platform/dos/dos.h"
#include "platform/dos/files/dos_path.h"
#include "platform/dos/files/host_name.h"
#include "platform/dos/files/wildcard.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

// Deletes or renames the files that one DOS path or pattern matches, with DOS's messages on the
// way. Both commands check switches and parameter count first, then resolve the path to a FileSet,
// list the matching host names and only then work through that list, so a file that fails gets its
// message and the next is still tried. Renames go through renameNew, which will not replace an
// existing file, unless sameEntry shows that source and target are one file.
constexpr const char* kDuplicate = "Duplicate file name or file not found";

// Device and inode together identify a file, so two spellings that reach the same one compare
// equal. lstat looks at a link itself, not at its target. A name that does not exist gives false,
// the usual case for a new name.
bool sameEntry(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Renames without ever replacing a file that is there. 0 or the errno.
int renameNew(const std::string& from, const std::string& to) {
  // The kernel tests and renames in one step, so a file another program creates in between is not
  // overwritten: EEXIST comes back.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors lead to the fallback; others, such as EEXIST, are the real answer.
  // link() fails with EEXIST too, so the fallback replaces nothing either.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot promise it: a second name, then the first one gone.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

bool cmdDel(CommandContext& ctx, const std::string& rest) {
  const FileArguments args = fileArguments(rest);
  if (!switchesKnown(ctx, args, {"P"})) return true;
  if (args.paths.empty()) {
    ctx.line("Required parameter missing");
    return true;
  }
  if (args.paths.size() > 1) {
    ctx.line("Too many parameters - " + args.paths[1]);
    return true;
  }
  const bool each = hasSwitch(args, "P");
  try {
    const FileSet named = fileSet(ctx.dos, args.paths[0]);
    if (named.hostFolder.empty()) {
      ctx.line("Path not found");
      return true;
    }
    // With /P this question is dropped, since each file is asked about on its own.
    if (named.everything() && !each) {
      ctx.line("All files in directory will be deleted!");
      if (ask(ctx, "Are you sure (Y/N)?", "YN") != 'Y') return true;
    }
    const std::vector<std::string> files = matchingFiles(ctx.dos, named);
    if (files.empty()) {
      ctx.line("File not found");
      return true;
    }
    for (const std::string& host : files) {
      if (each) {
        const char answer = ask(ctx, fullDosFolder(ctx.dos, named) + dosName(host) + ",    Delete (Y/N)?", "YN");
        // Stopping ends the whole command, and files deleted so far stay deleted; an answer other
        // than Y skips just this file.
        if (answer == kStopped) return true;
        if (answer != 'Y') continue;
      }
      const std::string path = hostFile(named, host);
      // unlink depends on the folder's permissions, not the file's, so without this test a
      // read-only file could be deleted.
      if (isReadOnlyFile(path))
        ctx.line("Access denied");
      else if (::unlink(path.c_str()) != 0)
        ctx.line(fileFailure(dosErrorForErrno(errno, true)));
    }
  } catch (const RuntimeError& e) {
    ctx.line(fileFailure(e.number()));
  }
  return true;
}

bool cmdRen(CommandContext& ctx, const std::string& rest) {
  const FileArguments args = fileArguments(rest);
  if (!switchesKnown(ctx, args, {})) return true;
  if (args.paths.size() < 2) {
    ctx.line("Required parameter missing");
    return true;
  }
  if (args.paths.size() > 2) {
    ctx.line("Too many parameters - " + args.paths[2]);
    return true;
  }
  const std::string& newName = args.paths[1];
  // The new name is a name only: REN moves nothing to another folder.
  if (newName.find_first_of("\\/:") != std::string::npos || newName == "." || newName == "..") {
    ctx.line("Invalid parameter");
    return true;
  }
  try {
    // The result is not used; a RuntimeError raised here reaches the catch below before a file has
    // been renamed.
    parseDosPath(newName, Wildcards::InLastName);
    const FileSet named = fileSet(ctx.dos, args.paths[0]);
    const std::vector<std::string> files =
        named.isFolder ? std::vector<std::string>{} : matchingFiles(ctx.dos, named);
    if (files.empty()) {
      ctx.line(kDuplicate);
      return true;
    }
    for (const std::string& host : files) {
      // Without wildcards each match gets the same new name: with two matches the first takes it
      // and the second gets the duplicate message.
      const std::string wanted = hasWildcards(newName) ? hostNameFromPattern(host, newName) : hostText(newName);
      if (wanted.empty() || wanted[0] == '.') {
        ctx.line(kDuplicate);
        continue;
      }
      const std::string from = hostFile(named, host);
      const std::string to = targetHostPath(ctx.dos, named, wanted);
      // Another case of the same name is still this file: the host spells it anew.
      const bool itself = sameEntry(from, to);
      const std::string spelt = itself ? hostFile(named, wanted) : to;
      if (spelt == from) continue;
      // Where the host ignores case, the new spelling already leads to this file and renameNew
      // would answer EEXIST; a plain rename changes the spelling.
      const int error = itself ? (::rename(from.c_str(), spelt.c_str()) == 0 ? 0 : errno) : renameNew(from, spelt);
      if (error == EEXIST || error == ENOTEMPTY)
        ctx.line(kDuplicate);
      else if (error != 0)
        ctx.line(fileFailure(dosErrorForErrno(error, true)));
    }
  } catch (const RuntimeError& e) {
    ctx.line(e.number() == err::BadFileName ? std::string(kDuplicate) : fileFailure(e.number()));
  }
  return true;
}

}  // namespace pix
