#pragma once
// The notice shown when a compressor item is chosen before the compressor is located.
namespace pix {
class Services;
// Shown when a compressor item is chosen before the compressor is located.
// The tone's length differs between the main menu's notice and the usage log
// menu's.
void NotLocatedNotice(Services& sys, int toneTicks = 36);
}  // namespace pix
