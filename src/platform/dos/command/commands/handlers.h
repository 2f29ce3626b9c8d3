#pragma once
// The internal commands. Each gets what followed its command word (leading
// blanks removed) and returns false only to leave the processor (EXIT).
#include <string>
#include <string_view>

#include "platform/dos/command/commands/context.h"

namespace pix {

using CommandHandler = bool (*)(CommandContext&, const std::string& rest);

// The internal command a command word names (any case), or nullptr.
CommandHandler findInternal(std::string_view word);

// "C:", "d:": a drive change.
bool isDriveChange(std::string_view word);
void changeDrive(CommandContext& ctx, std::string_view word);

bool cmdCd(CommandContext& ctx, const std::string& rest);
bool cmdDir(CommandContext& ctx, const std::string& rest);
bool cmdExit(CommandContext& ctx, const std::string& rest);
bool cmdMem(CommandContext& ctx, const std::string& rest);
bool cmdType(CommandContext& ctx, const std::string& rest);
bool cmdEcho(CommandContext& ctx, const std::string& rest);
bool cmdCls(CommandContext& ctx, const std::string& rest);
bool cmdVer(CommandContext& ctx, const std::string& rest);
bool cmdSet(CommandContext& ctx, const std::string& rest);
bool cmdPath(CommandContext& ctx, const std::string& rest);
bool cmdPrompt(CommandContext& ctx, const std::string& rest);
bool cmdRem(CommandContext& ctx, const std::string& rest);
bool cmdCopy(CommandContext& ctx, const std::string& rest);
bool cmdDel(CommandContext& ctx, const std::string& rest);
bool cmdRen(CommandContext& ctx, const std::string& rest);
bool cmdMd(CommandContext& ctx, const std::string& rest);
bool cmdRd(CommandContext& ctx, const std::string& rest);
bool cmdMove(CommandContext& ctx, const std::string& rest);
bool cmdGoto(CommandContext& ctx, const std::string& rest);
bool cmdIf(CommandContext& ctx, const std::string& rest);
bool cmdFor(CommandContext& ctx, const std::string& rest);
bool cmdCall(CommandContext& ctx, const std::string& rest);
bool cmdShift(CommandContext& ctx, const std::string& rest);
bool cmdPause(CommandContext& ctx, const std::string& rest);

}  // namespace pix
