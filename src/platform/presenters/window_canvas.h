#pragma once
// The EGA picture on the window's renderer: a 640x350 texture kept equal to
// the model (only changed cells are sent), enlarged by whole pixels and then
// smoothly fitted to the 4:3 picture box.
#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/console/ega_model.h"
#include "platform/presenters/window_layout.h"

namespace pix {

class WindowCanvas {
 public:
  // Throws std::runtime_error when the renderer cannot make its textures.
  explicit WindowCanvas(SDL_Renderer* renderer);
  ~WindowCanvas();
  WindowCanvas(const WindowCanvas&) = delete;
  WindowCanvas& operator=(const WindowCanvas&) = delete;

  // Brings the texture up to date: the model's damaged cells, and the cells
  // the cursor leaves or enters. `cursorOn` says whether the cursor is lit now.
  void update(EgaModel& model, bool cursorOn);
  // Draws the texture into the window and shows it.
  void show();
  // The renderer lost its textures: make them again and send everything.
  void reset();

  Box pictureBox() const { return box_; }

 private:
  struct CursorMark {
    int row = -1, col = -1;
    bool operator==(const CursorMark&) const = default;
  };
  void makeTextures();
  void drawCell(const EgaModel& model, int row, int col, bool withCursor);

  SDL_Renderer* renderer_;
  SDL_Texture* picture_ = nullptr;    // 640x350, as the adapter shows it
  SDL_Texture* enlarged_ = nullptr;   // whole-pixel enlargement, when targets work
  Size enlargedFactors_;
  Box box_;
  bool sendAll_ = true;
  CursorMark cursor_;                 // where the texture shows the cursor, if lit
  std::array<Rgb, EgaModel::Width * EgaModel::Height> frame_{};
};

}  // namespace pix
