// The drive change (X:) and CD/CHDIR.
#include <string>

#include "platform/dos/command/command_processor.h"
#include "platform/dos/command/commands/handlers.h"
#include "platform/dos/dos.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

std::string trimmed(const std::string& s) {
  const std::size_t end = s.find_last_not_of(" \t");
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

}  // namespace

void changeDrive(CommandContext& ctx, std::string_view word) {
  try {
    ctx.dos.ChangeDrive(std::string(word));
  } catch (const RuntimeError& e) {
    ctx.report(e);
  }
}

bool cmdCd(CommandContext& ctx, const std::string& rest) {
  // Long host names may hold blanks: the whole rest is the path, quoted or not.
  const std::string path = unquoted(trimmed(rest));
  try {
    if (path.empty())
      ctx.line(ctx.dos.CurrentDir());
    else if (isDriveChange(path))
      ctx.line(ctx.dos.CurrentDir(path.substr(0, 1)));
    else
      ctx.dos.ChangeDir(path);
  } catch (const RuntimeError& e) {
    if (e.number() == err::PathNotFound || e.number() == err::PathFileAccess || e.number() == err::BadFileName)
      ctx.line("Invalid directory");
    else
      ctx.report(e);
  }
  return true;
}

}  // namespace pix
