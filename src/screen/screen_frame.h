#pragma once
// The double dashed border of the full-screen menus.
namespace pix {
class Services;
// The double dashed border of the full-screen menus, on a cleared graphics
// screen.
void ScreenFrame(Services& sys);
}  // namespace pix
