// MOVE: files to another folder or name, a folder to a new name. A move
// across host file systems copies through a temporary name first.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos/command/commands/file_commands.h"
#include "platform/dos/command/commands/file_set.h"
#include "platform/dos/command/commands/handlers.h"
#include "platform/dos/command/commands/replacing_file.h"
#include "platform/dos/dos.h"
#include "platform/dos/files/host_name.h"
#include "platform/dos/files/wildcard.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace pix {

namespace {

// lstat looks at the name itself, so a link whose target is gone still counts as present and is
// not overwritten unasked.
bool exists(const std::string& hostPath) {
  struct stat st {};
  return ::lstat(hostPath.c_str(), &st) == 0;
}

// Compares device and inode, so two spellings of one path, or a link and its file, are recognized
// as the same. If either side cannot be examined, the answer is false.
bool sameEntry(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Moves one file; throws RuntimeError.
void moveFile(const std::string& from, const std::string& to) {
  // Checked first because rename replaces a target whatever the target's own permission bits say.
  if (isReadOnlyFile(to)) raise(err::PathFileAccess);
  if (::rename(from.c_str(), to.c_str()) == 0) return;
  // Only a move between file systems goes on to the copy below; every other failure ends here with
  // its DOS number.
  if (errno != EXDEV) raise(dosErrorForErrno(errno, true));
  struct stat st {};
  ::stat(from.c_str(), &st);
  // The source is unlinked only after commit has put the full copy in place. A failure before that
  // throws, the temporary file is removed by the destructor, and the source stays where it was.
  ReplacingFile out(to, st.st_mode);
  out.append(from);
  out.stampAs(from);
  out.commit();
  if (::unlink(from.c_str()) != 0) raise(dosErrorForErrno(errno, true));
}

// Empty parts are dropped: "a,,b," gives "a" and "b".
std::vector<std::string> commaParts(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  // The bound includes text.size() so that an empty text or a trailing comma takes one last,
  // harmless pass; at then moves past the end and the loop stops.
  while (at <= text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

}  // namespace

// Every path returns true, since false would tell the processor to exit; failures are only
// printed.
bool cmdMove(CommandContext& ctx, const std::string& rest) {
  const FileArguments args = fileArguments(rest);
  if (!switchesKnown(ctx, args, {"Y", "-Y"})) return true;
  if (args.paths.size() < 2) {
    ctx.line("Required parameter missing");
    return true;
  }
  Dos& dos = ctx.dos;
  try {
    std::vector<std::string> typed;
    // The last path is the target and is not split at commas; all the earlier ones are sources.
    for (std::size_t i = 0; i + 1 < args.paths.size(); ++i)
      for (std::string& p : commaParts(args.paths[i])) typed.push_back(std::move(p));
    const FileSet target = fileSet(dos, args.paths.back());
    if (target.hostFolder.empty()) {
      ctx.line("Invalid path");
      return true;
    }
    // One folder to a name not there yet: the folder is renamed.
    if (typed.size() == 1) {
      const FileSet source = fileSet(dos, typed[0]);
      if (source.isFolder && !target.isFolder && !target.wild()) {
        const std::string to = targetHostPath(dos, target, hostText(target.name));
        const std::string shown = fullDosFolder(dos, source);
        const std::string shownTo = fullDosFolder(dos, target) + upperCase(target.name);
        // The target must be absent, because rename would quietly replace an empty folder of that
        // name.
        const bool ok = !exists(to) && ::rename(source.hostFolder.c_str(), to.c_str()) == 0;
        ctx.line(shown.substr(0, shown.size() - 1) + " => " + shownTo +
                 (ok ? " [ok]" : " [Unable to create destination]"));
        return true;
      }
    }
    struct Item {
      FileSet named;
      std::string host;
    };
    std::vector<Item> items;
    for (const std::string& t : typed) {
      const FileSet named = fileSet(dos, t);
      // The whole list is gathered before the first move, so files that arrive in the target
      // folder are not picked up again as sources.
      for (const std::string& host : matchingFiles(dos, named)) items.push_back({named, host});
    }
    if (items.empty()) {
      ctx.line("File not found");
      return true;
    }
    // With a plain file name as target, each move would replace the result of the one before.
    if (items.size() > 1 && !target.isFolder && !target.wild()) {
      ctx.line("Cannot move multiple files to a single file");
      return true;
    }
    const bool confirm = confirmsOverwrite(ctx, args);
    bool all = false;
    for (const Item& item : items) {
      std::string hostName = item.host;
      // A folder or "*.*" as target keeps each file's own name; another pattern is filled in from
      // it, and a plain name replaces it.
      if (!target.isFolder && target.name != "*.*")
        hostName = target.wild() ? hostNameFromPattern(item.host, target.name) : hostText(target.name);
      const std::string from = hostFile(item.named, item.host);
      const std::string to = targetHostPath(dos, target, hostName);
      const std::string shownFrom = fullDosFolder(dos, item.named) + upperCase(dosName(item.host));
      const std::string shownTo = fullDosFolder(dos, target) + upperCase(dosName(to.substr(to.rfind('/') + 1)));
      // When both names are links to one file, rename reports success and leaves both in place, so
      // such a pair is skipped before it could be shown as moved.
      if (sameEntry(from, to)) {
        ctx.glyphLine(shownFrom + " => " + shownTo + " [Unable to open source]");
        continue;
      }
      if (exists(to) && confirm && !all) {
        const char answer = ask(ctx, "Overwrite " + shownTo + " (Yes/No/All)?", "YNA");
        if (answer == kStopped) return true;
        if (answer == 'N') continue;
        // "A" silences the question for the remaining files; "Y" covers this file only.
        all = answer == 'A';
      }
      // The inner try reports a failure for one file and lets the loop go on with the next. The
      // outer one catches errors raised outside a single move and ends the command.
      try {
        if (isHostFolder(to)) raise(err::PathFileAccess);
        moveFile(from, to);
        ctx.glyphLine(shownFrom + " => " + shownTo + " [ok]");
      } catch (const RuntimeError& e) {
        ctx.glyphLine(shownFrom + " => " + shownTo + " [" + fileFailure(e.number()) + "]");
      }
    }
  } catch (const RuntimeError& e) {
    ctx.line(fileFailure(e.number()));
  }
  return true;
}

}  // namespace pix
