#pragma once
// The framed pop-up panel every dialog uses, and the shapes of the panels the Shell draws.
#include <optional>

namespace pix {
class Services;

inline constexpr int kOutlineColour = 14;  // yellow
inline constexpr int kDashColour = 12;     // light red
inline constexpr unsigned kDashStyle = 0xCCCC;

// The two-pass outline: solid yellow, then light red dashes over it.
void dashedOutline(Services& sys, int x1, int y1, int x2, int y2);

// A dashed outline and, where asked, the interior one pixel inside it filled.
void DialogPanel(Services& sys, int x1, int y1, int x2, int y2, std::optional<int> fill);

// Every panel the Shell draws.
struct PanelShape {
  int x1, y1, x2, y2;
};
inline constexpr PanelShape kLargePanel{140, 55, 460, 170};
inline constexpr PanelShape kQuestionPanel{149, 74, 451, 151};
inline constexpr PanelShape kExamplePanel{10, 175, 625, 245};

inline void DialogPanel(Services& sys, PanelShape p, std::optional<int> fill) {
  DialogPanel(sys, p.x1, p.y1, p.x2, p.y2, fill);
}

}  // namespace pix
