#pragma once
// The notes page of the main menu's n item.
#include <string>

namespace pix {
struct ShellContext;
class Services;

// The framed page of advice of the main menu.
void NotesScreen(Services& sys);

}  // namespace pix
