#pragma once
// Where a command word that is no internal command leads: DOS's search in
// the current directory and then along PATH.
#include <optional>
#include <string>

namespace pix {

class Dos;

// The host file a command word names: a word with a drive or a backslash
// only where it points, else the current directory and then each PATH entry
// (DOS paths separated by ';'). In each place the word as typed when it has
// an extension, then with .COM, .EXE and .BAT added, then (without an
// extension) the host file of that bare name; any case. A word typed with
// .EXE or .COM that no host file has leads to a host executable of the name
// without it. nullopt: nothing.
std::optional<std::string> findProgram(Dos& dos, const std::string& word, const std::string& pathSetting);

// "C:\DOS\MEM", "\dos\mem.exe": where DOS kept its memory report program.
bool isDosMemPath(const std::string& word);

}  // namespace pix
