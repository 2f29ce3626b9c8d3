#pragma once
// The pop-up yes/no question of the locator and the directory viewer.
#include "screen/text_box.h"

namespace pix {
class Services;

// The pop-up yes/no question of the locator and the directory viewer: beeps
// and draws the panel with its question over the old one until y or n (either
// case) is pressed. True for y.
bool YesNoQuestion(Services& sys, const TextBoxLine& question);

}  // namespace pix
