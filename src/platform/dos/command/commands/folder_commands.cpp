// MD (MKDIR) and RD (RMDIR): one folder made or removed; RD only an empty one.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/dos/command/commands/file_commands.h"
#include "platform/dos/command/commands/file_set.h"
#include "platform/dos/command/commands/handlers.h"
#include "platform/dos/dos.h"
#include "platform/dos/files/dos_path.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

// Makes or removes the single host folder named on the command line. Both handlers start with
// onePath, which prints its own complaint and returns nothing when the words do not fit, so they
// simply stop. Otherwise ctx.dos resolves the path and mkdir or rmdir does the work. A
// RuntimeError on the way ends as a printed line: drive errors keep their own wording, the others
// share the command's general message.
constexpr const char* kCannotRemove = "Invalid path, not directory,\r\nor directory not empty";

std::optional<std::string> onePath(CommandContext& ctx, const std::string& rest) {
  const FileArguments args = fileArguments(rest);
  // The empty list makes every switch an unknown one.
  if (!switchesKnown(ctx, args, {})) return std::nullopt;
  if (args.paths.empty()) {
    ctx.line("Required parameter missing");
    return std::nullopt;
  }
  if (args.paths.size() > 1) {
    ctx.line("Too many parameters - " + args.paths[1]);
    return std::nullopt;
  }
  return args.paths[0];
}

char driveOf(CommandContext& ctx, const std::string& path) {
  return path.size() >= 2 && path[1] == ':' ? char(std::toupper(static_cast<unsigned char>(path[0])))
                                            : ctx.dos.currentDrive();
}

}  // namespace

bool cmdMd(CommandContext& ctx, const std::string& rest) {
  const std::optional<std::string> path = onePath(ctx, rest);
  if (!path) return true;
  try {
    // Called only for its exception: a refused name goes to the catch below before the host is
    // touched.
    parseDosPath(*path, Wildcards::Refused);
    const std::string host = ctx.dos.hostPath(*path);
    // mkdir refuses only an exact host spelling, so the lookup must also block a name that DOS
    // takes for an existing entry. The umask narrows the mode 0777.
    if (ctx.dos.existingHostPath(*path) || ::mkdir(host.c_str(), 0777) != 0)
      ctx.line("Unable to create directory");
  } catch (const RuntimeError& e) {
    if (e.number() == err::DeviceUnavailable || e.number() == err::DiskNotReady)
      ctx.line(dosMessage(e.number()));
    else
      ctx.line("Unable to create directory");
  }
  return true;
}

bool cmdRd(CommandContext& ctx, const std::string& rest) {
  const std::optional<std::string> path = onePath(ctx, rest);
  if (!path) return true;
  try {
    const char drive = driveOf(ctx, *path);
    const std::optional<std::string> host = ctx.dos.existingHostPath(*path);
    struct stat st {};
    // lstat does not follow links, so a link to a folder is refused here. The last comparison
    // keeps the drive's root from being removed.
    if (!host || ::lstat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        *host == ctx.dos.hostPath(std::string(1, drive) + ":\\")) {
      ctx.line(kCannotRemove);
      return true;
    }
    // Compares with the current directory of the path's own drive, which need not be the current
    // drive.
    if (*host == ctx.dos.hostCurrentDir(drive)) {
      ctx.line("Attempt to remove current directory - " + *path);
      return true;
    }
    // No check for emptiness comes before this, because rmdir itself fails on a folder that still
    // holds entries.
    if (::rmdir(host->c_str()) != 0) ctx.line(errno == EACCES || errno == EPERM ? "Access denied" : kCannotRemove);
  } catch (const RuntimeError& e) {
    if (e.number() == err::DeviceUnavailable || e.number() == err::DiskNotReady)
      ctx.line(dosMessage(e.number()));
    else
      ctx.line(kCannotRemove);
  }
  return true;
}

}  // namespace pix
