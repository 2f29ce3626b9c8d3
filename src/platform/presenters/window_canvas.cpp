#include "platform/presenters/window_canvas.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pix {

namespace {
constexpr int W = EgaModel::Width, H = EgaModel::Height;

void destroy(SDL_Texture*& t) {
  if (t) SDL_DestroyTexture(t);
  t = nullptr;
}
}  // namespace

WindowCanvas::WindowCanvas(SDL_Renderer* renderer) : renderer_(renderer) { makeTextures(); }

WindowCanvas::~WindowCanvas() {
  destroy(fitted_);
  destroy(enlarged_);
  destroy(picture_);
}

void WindowCanvas::makeTextures() {
  destroy(fitted_);
  destroy(enlarged_);
  destroy(picture_);
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, W, H);
  if (!picture_) throw std::runtime_error(std::string("cannot make the picture texture: ") + SDL_GetError());
  enlargedFactors_ = fittedSize_ = {};
  fittedValid_ = false;
  sendAll_ = true;
}

void WindowCanvas::reset() { makeTextures(); }

void WindowCanvas::update(EgaModel& model) {
  std::bitset<EgaModel::Cols * EgaModel::Rows> damage = model.takeDamage();
  if (sendAll_) damage.set();
  if (damage.none()) return;
  std::array<Rgb, EgaModel::CellW * EgaModel::CellH> cell;
  int top = EgaModel::Rows, bottom = -1, left = EgaModel::Cols, right = -1;
  for (int r = 0; r < EgaModel::Rows; ++r)
    for (int c = 0; c < EgaModel::Cols; ++c) {
      if (!damage.test(r * EgaModel::Cols + c)) continue;
      model.renderCell(r, c, cell);
      for (int y = 0; y < EgaModel::CellH; ++y)
        std::copy_n(&cell[y * EgaModel::CellW], EgaModel::CellW,
                    &frame_[(r * EgaModel::CellH + y) * W + c * EgaModel::CellW]);
      top = std::min(top, r);
      bottom = std::max(bottom, r);
      left = std::min(left, c);
      right = std::max(right, c);
    }
  const SDL_Rect rect{left * EgaModel::CellW, top * EgaModel::CellH, (right - left + 1) * EgaModel::CellW,
                      (bottom - top + 1) * EgaModel::CellH};
  SDL_UpdateTexture(picture_, &rect, &frame_[rect.y * W + rect.x], W * int(sizeof(Rgb)));
  sendAll_ = false;
  fittedValid_ = false;
}

void WindowCanvas::drawPicture() {
  const SDL_Rect dst{box_.x, box_.y, box_.w, box_.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // Whole-pixel enlargement first, so every EGA pixel comes out the same
  // size and only the last, small reduction blends neighbours.
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  const Size f = prescaleFactors(box_);
  if (!enlarged_ || !(f == enlargedFactors_)) {
    destroy(enlarged_);
    enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, W * f.w, H * f.h);
    enlargedFactors_ = f;
    if (enlarged_) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
  }
  if (enlarged_ && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, target);
    SDL_RenderCopy(renderer_, enlarged_, nullptr, &dst);
    return;
  }
  SDL_SetRenderTarget(renderer_, target);
  SDL_SetTextureScaleMode(picture_, SDL_ScaleModeLinear);
  SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
}

bool WindowCanvas::fitPicture(Size output) {
  if (!SDL_RenderTargetSupported(renderer_)) return false;
  if (!fitted_ || !(fittedSize_ == output)) {
    destroy(fitted_);
    fitted_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, output.w, output.h);
    fittedSize_ = output;
    fittedValid_ = false;
    if (!fitted_) return false;
    SDL_SetTextureScaleMode(fitted_, SDL_ScaleModeNearest);
  }
  if (!fittedValid_) {
    if (SDL_SetRenderTarget(renderer_, fitted_) != 0) return false;
    drawPicture();
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetViewport(renderer_, nullptr);
    fittedValid_ = true;
  }
  return true;
}

void WindowCanvas::show(const std::optional<Cursor>& cursor) {
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  box_ = pix::pictureBox({outW, outH});
  // A resize the program made itself brings no size event on every
  // platform, and the renderer would keep drawing into the old area.
  SDL_RenderSetViewport(renderer_, nullptr);
  if (fitPicture({outW, outH})) SDL_RenderCopy(renderer_, fitted_, nullptr, nullptr);
  else drawPicture();
  if (cursor) {
    // The cursor's scan lines, placed in the box as the picture's are.
    auto xAt = [this](int x) { return box_.x + x * box_.w / W; };
    auto yAt = [this](int y) { return box_.y + y * box_.h / H; };
    const int x0 = xAt(cursor->col * EgaModel::CellW), x1 = xAt((cursor->col + 1) * EgaModel::CellW);
    const int y0 = yAt(cursor->row * EgaModel::CellH + kCursorFirstLine);
    const int y1 = yAt(cursor->row * EgaModel::CellH + kCursorLastLine + 1);
    const SDL_Rect r{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    SDL_SetRenderDrawColor(renderer_, cursor->colour.r, cursor->colour.g, cursor->colour.b, 255);
    SDL_RenderFillRect(renderer_, &r);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace pix
