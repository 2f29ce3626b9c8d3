#pragma once
// A DOS program name ending in .EXE or .COM also answers to a host program of
// the same name without the extension, so a drive on /usr/bin holds PIXTRIM.EXE.
#include <optional>
#include <string>

namespace pix {

// "PIXTRIM.EXE" -> "PIXTRIM", "tools\\x.com" -> "tools\\x"; nullopt for any
// other name, and for a bare extension (".EXE").
std::optional<std::string> programAliasBase(const std::string& dosName);

// Whether a host path is a regular file that may be executed.
bool hostExecutable(const std::string& hostPath);

}  // namespace pix
