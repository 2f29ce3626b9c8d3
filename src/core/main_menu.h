#pragma once
// The main menu screen and the dispatcher that turns its keys into activities.
#include <string>

namespace pix {
struct ShellContext;

// Draws the main menu, then lets MenuDispatcher run one activity.
void MainMenu(ShellContext& ctx);

// Waits for a listed key, stores it lower-cased in `key` and runs its
// activity.
void MenuDispatcher(ShellContext& ctx, std::string& key);

}  // namespace pix
