#pragma once
// The EGA picture in the window, drawn into the window's own pixel buffer and
// sent to the display a rectangle at a time: a key's echo sends the few cells
// it changed, a cursor blink one cell. The picture is scaled in software
// with a filter that looks as whole-pixel enlargement followed by a smooth
// reduction to the 4:3 picture box would (every EGA pixel the same size, only
// the reduction blending neighbours); scaling only the damaged rectangle costs
// a fraction of what redrawing a whole 3D frame on a software rasteriser does.
#include <SDL.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/console/ega_model.h"
#include "platform/presenters/window_layout.h"

namespace pix {

class WindowCanvas {
 public:
  struct Cursor {
    int row = 0, col = 0;  // cell, from 0
    Rgb colour;
    bool operator==(const Cursor&) const = default;
  };

  explicit WindowCanvas(SDL_Window* window);
  ~WindowCanvas();
  WindowCanvas(const WindowCanvas&) = delete;
  WindowCanvas& operator=(const WindowCanvas&) = delete;

  // Scales the model's damaged cells into the window's picture.
  void update(EgaModel& model);
  // Sends what changed since the last show, the cursor drawn over the
  // picture when given. false when the window has no pixel buffer to draw in.
  bool show(const std::optional<Cursor>& cursor);
  // The window changed size or lost its contents: fit and send everything.
  void refit() { fitted_ = false; }

  Box pictureBox() const { return box_; }

 private:
  // One output pixel's two source pixels along an axis and the weight of the
  // second, of 256.
  struct Tap {
    int first = 0, second = 0, weight = 0;
  };
  bool fit(SDL_Surface* surface);
  // Scales source rectangle [x0, x1) x [y0, y1) into the picture.
  void scale(int x0, int y0, int x1, int y1);
  SDL_Rect cursorRect(const Cursor& c) const;
  void markDirty(const SDL_Rect& r);

  SDL_Window* window_;
  SDL_Surface* picture_ = nullptr;  // window-sized, the picture without the cursor
  bool fitted_ = false;
  bool everUpdated_ = false;
  Size output_;
  Box box_;
  std::vector<Tap> xTaps_, yTaps_;                                // per output column / row of the box
  std::vector<int> firstOutX_, lastOutX_, firstOutY_, lastOutY_;  // per source column / row
  std::vector<std::uint32_t> across_;                             // each source row scaled across the box
  std::vector<SDL_Rect> dirty_;
  std::optional<Cursor> shownCursor_;
  std::array<Rgb, EgaModel::Width * EgaModel::Height> frame_{};
};

}  // namespace pix
