#pragma once
// The method menu (methods 1, 2, 3 and the notes) that comes before the job form.
#include <string>

namespace pix {
struct ShellContext;
class Services;

// The pop-up menu of the three compression methods and the notes.
void MethodMenu(ShellContext& ctx, const std::string& optionLetter);
// Advice on the methods; any key returns to the method menu.
void MethodNotes(ShellContext& ctx, const std::string& optionLetter);

}  // namespace pix
