#include "platform/presenters/window_canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

namespace pix {

namespace {
constexpr int W = EgaModel::Width, H = EgaModel::Height;
constexpr int kMaxRects = 32;  // more than this many go as one rectangle

int mix(int a, int b, int weight) { return a + (((b - a) * weight) >> 8); }
}  // namespace

WindowCanvas::WindowCanvas(SDL_Window* window) : window_(window) {
  // The window's own buffer, not a texture behind it: only changed
  // rectangles then go to the display.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!SDL_GetWindowSurface(window_))
    throw std::runtime_error(std::string("the window has no pixel buffer: ") + SDL_GetError());
}

WindowCanvas::~WindowCanvas() {
  if (picture_) SDL_FreeSurface(picture_);
}

bool WindowCanvas::fit(SDL_Surface* surface) {
  if (picture_) SDL_FreeSurface(picture_);
  const bool sameFormat = surface->format->BytesPerPixel == 4;
  picture_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                            sameFormat ? surface->format->format : Uint32(SDL_PIXELFORMAT_ARGB8888));
  if (!picture_) return false;
  SDL_SetSurfaceBlendMode(picture_, SDL_BLENDMODE_NONE);
  SDL_FillRect(picture_, nullptr, SDL_MapRGB(picture_->format, 0, 0, 0));
  output_ = {surface->w, surface->h};
  box_ = pix::pictureBox(output_);

  // The taps of whole-pixel enlargement by f followed by a linear reduction
  // to the box: each output pixel blends at most two neighbouring source
  // pixels per axis.
  auto taps = [](int source, int shown, std::vector<Tap>& out, std::vector<int>& firstOut, std::vector<int>& lastOut) {
    out.assign(std::size_t(std::max(shown, 0)), Tap{});
    firstOut.assign(std::size_t(source), INT_MAX);
    lastOut.assign(std::size_t(source), -1);
    const int f = std::max(1, (shown + source - 1) / std::max(source, 1));
    const int enlarged = source * f;
    for (int i = 0; i < shown; ++i) {
      double u = (i + 0.5) * enlarged / shown - 0.5;
      u = std::clamp(u, 0.0, double(enlarged - 1));
      const int e0 = int(std::floor(u)), e1 = std::min(e0 + 1, enlarged - 1);
      Tap t{e0 / f, e1 / f, int(std::lround((u - e0) * 256))};
      if (t.first == t.second || t.weight == 0) t = Tap{t.first, t.first, 0};
      if (t.weight >= 256) t = Tap{t.second, t.second, 0};
      out[std::size_t(i)] = t;
      for (int s : {t.first, t.second}) {
        firstOut[std::size_t(s)] = std::min(firstOut[std::size_t(s)], i);
        lastOut[std::size_t(s)] = std::max(lastOut[std::size_t(s)], i);
      }
    }
  };
  taps(W, box_.w, xTaps_, firstOutX_, lastOutX_);
  taps(H, box_.h, yTaps_, firstOutY_, lastOutY_);
  scale(0, 0, W, H);
  dirty_.clear();
  dirty_.push_back(SDL_Rect{0, 0, output_.w, output_.h});
  shownCursor_.reset();
  fitted_ = true;
  return true;
}

void WindowCanvas::scale(int x0, int y0, int x1, int y1) {
  if (!picture_ || box_.w <= 0 || box_.h <= 0) return;
  int ox0 = INT_MAX, ox1 = -1, oy0 = INT_MAX, oy1 = -1;
  for (int x = x0; x < x1; ++x) {
    ox0 = std::min(ox0, firstOutX_[std::size_t(x)]);
    ox1 = std::max(ox1, lastOutX_[std::size_t(x)]);
  }
  for (int y = y0; y < y1; ++y) {
    oy0 = std::min(oy0, firstOutY_[std::size_t(y)]);
    oy1 = std::max(oy1, lastOutY_[std::size_t(y)]);
  }
  if (ox1 < ox0 || oy1 < oy0) return;
  const SDL_PixelFormat& fmt = *picture_->format;
  const std::uint32_t alpha = fmt.Amask;
  auto pack = [&fmt, alpha](int r, int g, int b) {
    return alpha | std::uint32_t(r) << fmt.Rshift | std::uint32_t(g) << fmt.Gshift | std::uint32_t(b) << fmt.Bshift;
  };
  for (int j = oy0; j <= oy1; ++j) {
    const Tap ty = yTaps_[std::size_t(j)];
    const Rgb* top = &frame_[std::size_t(ty.first) * W];
    const Rgb* bottom = &frame_[std::size_t(ty.second) * W];
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(picture_->pixels) +
                                                 std::size_t(box_.y + j) * std::size_t(picture_->pitch)) +
                box_.x;
    for (int i = ox0; i <= ox1; ++i) {
      const Tap tx = xTaps_[std::size_t(i)];
      const Rgb a = top[tx.first], b = top[tx.second];
      int r = mix(a.r, b.r, tx.weight), g = mix(a.g, b.g, tx.weight), bl = mix(a.b, b.b, tx.weight);
      if (ty.weight) {
        const Rgb c = bottom[tx.first], d = bottom[tx.second];
        r = mix(r, mix(c.r, d.r, tx.weight), ty.weight);
        g = mix(g, mix(c.g, d.g, tx.weight), ty.weight);
        bl = mix(bl, mix(c.b, d.b, tx.weight), ty.weight);
      }
      out[i] = pack(r, g, bl);
    }
  }
  markDirty(SDL_Rect{box_.x + ox0, box_.y + oy0, ox1 - ox0 + 1, oy1 - oy0 + 1});
}

void WindowCanvas::markDirty(const SDL_Rect& r) {
  if (dirty_.size() < kMaxRects) {
    dirty_.push_back(r);
    return;
  }
  SDL_Rect all = dirty_.front();
  for (const SDL_Rect& d : dirty_) SDL_UnionRect(&all, &d, &all);
  SDL_UnionRect(&all, &r, &all);
  dirty_.assign(1, all);
}

void WindowCanvas::update(EgaModel& model) {
  std::bitset<EgaModel::Cols * EgaModel::Rows> damage = model.takeDamage();
  // The picture kept here must start as the model's whole screen.
  if (!everUpdated_) damage.set();
  everUpdated_ = true;
  std::array<Rgb, EgaModel::CellW * EgaModel::CellH> cell;
  for (int r = 0; r < EgaModel::Rows; ++r) {
    int left = EgaModel::Cols, right = -1;
    for (int c = 0; c < EgaModel::Cols; ++c) {
      if (!damage.test(std::size_t(r * EgaModel::Cols + c))) continue;
      model.renderCell(r, c, cell);
      for (int y = 0; y < EgaModel::CellH; ++y)
        std::copy_n(&cell[std::size_t(y * EgaModel::CellW)], EgaModel::CellW,
                    &frame_[std::size_t((r * EgaModel::CellH + y) * W + c * EgaModel::CellW)]);
      left = std::min(left, c);
      right = std::max(right, c);
    }
    if (right >= 0 && fitted_)
      scale(left * EgaModel::CellW, r * EgaModel::CellH, (right + 1) * EgaModel::CellW, (r + 1) * EgaModel::CellH);
  }
}

SDL_Rect WindowCanvas::cursorRect(const Cursor& c) const {
  // The cursor's scan lines, placed in the box as the picture's are.
  auto xAt = [this](int x) { return box_.x + x * box_.w / W; };
  auto yAt = [this](int y) { return box_.y + y * box_.h / H; };
  const int x0 = xAt(c.col * EgaModel::CellW), x1 = xAt((c.col + 1) * EgaModel::CellW);
  const int y0 = yAt(c.row * EgaModel::CellH + kCursorFirstLine);
  const int y1 = yAt(c.row * EgaModel::CellH + kCursorLastLine + 1);
  return SDL_Rect{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
}

bool WindowCanvas::show(const std::optional<Cursor>& cursor) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return false;
  if ((!fitted_ || surface->w != output_.w || surface->h != output_.h) && !fit(surface)) return false;
  if (shownCursor_ != cursor) {
    if (shownCursor_) markDirty(cursorRect(*shownCursor_));
    if (cursor) markDirty(cursorRect(*cursor));
  }
  if (dirty_.empty()) return true;
  for (const SDL_Rect& r : dirty_) {
    SDL_Rect from = r, to = r;
    SDL_BlitSurface(picture_, &from, surface, &to);
  }
  if (cursor) {
    SDL_Rect c = cursorRect(*cursor);
    SDL_FillRect(surface, &c, SDL_MapRGB(surface->format, cursor->colour.r, cursor->colour.g, cursor->colour.b));
  }
  SDL_UpdateWindowSurfaceRects(window_, dirty_.data(), int(dirty_.size()));
  dirty_.clear();
  shownCursor_ = cursor;
  return true;
}

}  // namespace pix
