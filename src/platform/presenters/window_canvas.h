#pragma once
// The EGA picture on the window's renderer: a 640x350 texture kept equal to
// the model (only changed cells are sent), enlarged by whole pixels and then
// smoothly fitted to the 4:3 picture box. The fitted picture is kept, so a
// frame that only blinks the cursor is one plain copy and a small rectangle.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>

#include "platform/console/ega_model.h"
#include "platform/presenters/window_layout.h"

namespace pix {

class WindowCanvas {
 public:
  struct Cursor {
    int row = 0, col = 0;  // cell, from 0
    Rgb colour;
  };

  // Throws std::runtime_error when the renderer cannot make its texture.
  explicit WindowCanvas(SDL_Renderer* renderer);
  ~WindowCanvas();
  WindowCanvas(const WindowCanvas&) = delete;
  WindowCanvas& operator=(const WindowCanvas&) = delete;

  // Sends the model's damaged cells to the texture.
  void update(EgaModel& model);
  // Draws the picture, and the cursor when given, into the window and shows it.
  void show(const std::optional<Cursor>& cursor);
  // The renderer lost its textures: make them again.
  void reset();
  // Draw the fitted picture afresh in the next show(): its contents were
  // lost, or the window changed (which some drivers notice only when the
  // drawing area is set again, as fitting does).
  void refit() { fittedValid_ = false; }

  Box pictureBox() const { return box_; }

 private:
  void makeTextures();
  // Draws the picture into the box of the current render target.
  void drawPicture();
  bool fitPicture(Size output);

  SDL_Renderer* renderer_;
  SDL_Texture* picture_ = nullptr;   // 640x350, as the adapter shows it
  SDL_Texture* enlarged_ = nullptr;  // whole-pixel enlargement
  SDL_Texture* fitted_ = nullptr;    // the window's picture without the cursor
  Size enlargedFactors_, fittedSize_;
  bool fittedValid_ = false;
  Box box_;
  bool sendAll_ = true;
  std::array<Rgb, EgaModel::Width * EgaModel::Height> frame_{};
};

}  // namespace pix
