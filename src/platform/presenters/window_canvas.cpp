#include "platform/presenters/window_canvas.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pix {

namespace {
constexpr int W = EgaModel::Width, H = EgaModel::Height;
}

WindowCanvas::WindowCanvas(SDL_Renderer* renderer) : renderer_(renderer) { makeTextures(); }

WindowCanvas::~WindowCanvas() {
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  if (picture_) SDL_DestroyTexture(picture_);
}

void WindowCanvas::makeTextures() {
  if (picture_) SDL_DestroyTexture(picture_);
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, W, H);
  if (!picture_) throw std::runtime_error(std::string("cannot make the picture texture: ") + SDL_GetError());
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  enlarged_ = nullptr;
  enlargedFactors_ = {};
  sendAll_ = true;
}

void WindowCanvas::reset() { makeTextures(); }

void WindowCanvas::drawCell(const EgaModel& model, int row, int col, bool withCursor) {
  std::array<Rgb, EgaModel::CellW * EgaModel::CellH> cell;
  model.renderCell(row, col, cell);
  if (withCursor) {
    // The adapter draws the cursor in the cell's foreground; the graphics
    // screen has no cell colours and uses the brightest attribute.
    const int attr = model.mode() == ScreenMode::Text ? model.cell(row, col).attr & 15 : 15;
    const Rgb colour = model.colourOf(attr);
    for (int y = kCursorFirstLine; y <= kCursorLastLine; ++y)
      for (int x = 0; x < EgaModel::CellW; ++x) cell[y * EgaModel::CellW + x] = colour;
  }
  for (int y = 0; y < EgaModel::CellH; ++y)
    std::copy_n(&cell[y * EgaModel::CellW], EgaModel::CellW,
                &frame_[(row * EgaModel::CellH + y) * W + col * EgaModel::CellW]);
}

void WindowCanvas::update(EgaModel& model, bool cursorOn) {
  std::bitset<EgaModel::Cols * EgaModel::Rows> damage = model.takeDamage();
  if (sendAll_) damage.set();
  const CursorMark wanted = cursorOn ? CursorMark{model.cursorRow(), model.cursorCol()} : CursorMark{};
  auto inside = [](CursorMark m) { return m.row >= 0 && m.row < EgaModel::Rows && m.col >= 0 && m.col < EgaModel::Cols; };
  if (!(wanted == cursor_)) {
    if (inside(cursor_)) damage.set(cursor_.row * EgaModel::Cols + cursor_.col);
    if (inside(wanted)) damage.set(wanted.row * EgaModel::Cols + wanted.col);
  }
  cursor_ = wanted;
  if (damage.none()) return;

  int top = EgaModel::Rows, bottom = -1, left = EgaModel::Cols, right = -1;
  for (int r = 0; r < EgaModel::Rows; ++r)
    for (int c = 0; c < EgaModel::Cols; ++c) {
      if (!damage.test(r * EgaModel::Cols + c)) continue;
      drawCell(model, r, c, inside(cursor_) && r == cursor_.row && c == cursor_.col);
      top = std::min(top, r);
      bottom = std::max(bottom, r);
      left = std::min(left, c);
      right = std::max(right, c);
    }
  const SDL_Rect rect{left * EgaModel::CellW, top * EgaModel::CellH, (right - left + 1) * EgaModel::CellW,
                      (bottom - top + 1) * EgaModel::CellH};
  SDL_UpdateTexture(picture_, &rect, &frame_[rect.y * W + rect.x], W * int(sizeof(Rgb)));
  sendAll_ = false;
}

void WindowCanvas::show() {
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  box_ = pix::pictureBox({outW, outH});
  const SDL_Rect dst{box_.x, box_.y, box_.w, box_.h};

  // Whole-pixel enlargement first, so every EGA pixel comes out the same
  // size and only the last, small reduction blends neighbours.
  SDL_Texture* source = picture_;
  if (SDL_RenderTargetSupported(renderer_)) {
    const Size f = prescaleFactors(box_);
    if (!enlarged_ || !(f == enlargedFactors_)) {
      if (enlarged_) SDL_DestroyTexture(enlarged_);
      enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, W * f.w, H * f.h);
      enlargedFactors_ = f;
      if (enlarged_) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    }
    if (enlarged_ && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
      SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
      SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      source = enlarged_;
    }
  }
  if (source == picture_) SDL_SetTextureScaleMode(picture_, SDL_ScaleModeLinear);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

}  // namespace pix
