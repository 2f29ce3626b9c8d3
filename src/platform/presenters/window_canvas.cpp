// Drawing the EGA picture into the window, scaled, only the rectangles that changed.
#include "platform/presenters/window_canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

namespace pix {

namespace {
// Keeps a full-size copy of the emulated screen in frame_, a window-sized scaled copy in picture_,
// and sends changed rectangles of the latter to the window surface. update() copies damaged cells
// into frame_ and rescales their area through scale(), which records what it touched in dirty_.
// show() blits those rectangles, paints the cursor over them and clears the list. fit() rebuilds
// everything that depends on the window size, and show() calls it when needed, so an update()
// before the first show() fills frame_ alone.
constexpr int W = EgaModel::Width, H = EgaModel::Height;
constexpr int kMaxRects = 32;  // more than this many go as one rectangle

}  // namespace

WindowCanvas::WindowCanvas(SDL_Window* window) : window_(window) {
  // The window's own buffer, not a texture behind it: only changed
  // rectangles then go to the display.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Fetched here just to fail early: the exception reaches openWindowPresenter, which destroys the
  // window and hands back the reason. show() asks for the surface again each time, because SDL
  // replaces it when the window changes size.
  if (!SDL_GetWindowSurface(window_))
    throw std::runtime_error(std::string("the window has no pixel buffer: ") + SDL_GetError());
}

WindowCanvas::~WindowCanvas() {
  if (picture_) SDL_FreeSurface(picture_);
}

// Rebuilds picture_, the tap tables and across_ for the surface's size, then rescales all of
// frame_, so a resize needs nothing from the model.
bool WindowCanvas::fit(SDL_Surface* surface) {
  if (picture_) SDL_FreeSurface(picture_);
  // Drawn as 0xAARRGGBB; a window of that layout takes it as it is, any
  // other converts as it is sent.
  const SDL_PixelFormat& f = *surface->format;
  const bool sameLayout = f.BytesPerPixel == 4 && f.Rshift == 16 && f.Gshift == 8 && f.Bshift == 0;
  picture_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                            sameLayout ? f.format : Uint32(SDL_PIXELFORMAT_ARGB8888));
  if (!picture_) return false;
  SDL_SetSurfaceBlendMode(picture_, SDL_BLENDMODE_NONE);
  // picture_ covers the whole window, so whatever lies outside box_ stays black.
  SDL_FillRect(picture_, nullptr, SDL_MapRGB(picture_->format, 0, 0, 0));
  output_ = {surface->w, surface->h};
  box_ = pix::pictureBox(output_);

  // The taps of whole-pixel enlargement by f followed by a linear reduction
  // to the box: each output pixel blends at most two neighbouring source
  // pixels per axis.
  auto taps = [](int source, int shown, std::vector<Tap>& out, std::vector<int>& firstOut,
                 std::vector<int>& lastOut) {
    out.assign(std::size_t(std::max(shown, 0)), Tap{});
    firstOut.assign(std::size_t(source), INT_MAX);
    lastOut.assign(std::size_t(source), -1);
    // The smallest whole factor that reaches the shown size, at least 1. With source 4 and shown
    // 6, f is 2 and enlarged is 8; output 1 then has u = 1.5, between enlarged pixels 1 and 2,
    // which are source pixels 0 and 1 at weight 128.
    const int f = std::max(1, (shown + source - 1) / std::max(source, 1));
    const int enlarged = source * f;
    for (int i = 0; i < shown; ++i) {
      double u = (i + 0.5) * enlarged / shown - 0.5;
      u = std::clamp(u, 0.0, double(enlarged - 1));
      const int e0 = int(std::floor(u)), e1 = std::min(e0 + 1, enlarged - 1);
      Tap t{e0 / f, e1 / f, int(std::lround((u - e0) * 256))};
      // Weight 0 comes to mean a plain copy of first, and a neighbour that adds nothing is not
      // recorded as used below.
      if (t.first == t.second || t.weight == 0) t = Tap{t.first, t.first, 0};
      if (t.weight >= 256) t = Tap{t.second, t.second, 0};
      out[std::size_t(i)] = t;
      // The reverse table: which outputs a source pixel affects. One skipped by a strong reduction
      // keeps INT_MAX and -1.
      for (int s : {t.first, t.second}) {
        firstOut[std::size_t(s)] = std::min(firstOut[std::size_t(s)], i);
        lastOut[std::size_t(s)] = std::max(lastOut[std::size_t(s)], i);
      }
    }
  };
  taps(W, box_.w, xTaps_, firstOutX_, lastOutX_);
  taps(H, box_.h, yTaps_, firstOutY_, lastOutY_);
  across_.assign(std::size_t(H) * std::size_t(std::max(box_.w, 0)), 0);
  scale(0, 0, W, H);
  // Older rectangles were for the old size, and scale() marked just the box; the margins must be
  // sent too.
  dirty_.clear();
  dirty_.push_back(SDL_Rect{0, 0, output_.w, output_.h});
  // The new surface holds no cursor yet, so show() must see it as changed.
  shownCursor_.reset();
  fitted_ = true;
  return true;
}

namespace {
// Pixels as 0xAARRGGBB words: two neighbours blend channel-parallel, red
// and blue in one multiply, green in another.
std::uint32_t packed(Rgb c) { return 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b; }
// Weight runs to 256 at most, so a channel's sum is at most 255 * 256 and stays within 16 bits,
// never carrying into the next channel. Blending 0 with 255 at weight 128 gives 32640 >> 8 = 127.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t rb = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
  const std::uint32_t g = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8) & 0x00FF00;
  return 0xFF000000u | rb | g;
}
}  // namespace

// Rescales the source area from x0, y0 up to but excluding x1, y1, widened to every output pixel
// that blends from it.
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
  // None of these source pixels reaches the output, as can happen in a strong reduction.
  if (ox1 < ox0 || oy1 < oy0) return;
  // The source rows across first, then the picture's rows from two of them.
  const std::size_t bw = std::size_t(box_.w);
  for (int y = y0; y < y1; ++y) {
    const Rgb* in = &frame_[std::size_t(y) * W];
    std::uint32_t* across = &across_[std::size_t(y) * bw];
    for (int i = ox0; i <= ox1; ++i) {
      const Tap t = xTaps_[std::size_t(i)];
      across[i] = t.weight ? blend(packed(in[t.first]), packed(in[t.second]), std::uint32_t(t.weight))
                           : packed(in[t.first]);
    }
  }
  // An edge row may blend with a source row outside y0..y1. Its across_ data is kept from earlier
  // calls, which is why fit() must scale the whole picture first. If that neighbour is damaged
  // too, its own scale() call redoes the shared row.
  for (int j = oy0; j <= oy1; ++j) {
    const Tap t = yTaps_[std::size_t(j)];
    const std::uint32_t* a = &across_[std::size_t(t.first) * bw];
    const std::uint32_t* b = &across_[std::size_t(t.second) * bw];
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(picture_->pixels) +
                                                 std::size_t(box_.y + j) * std::size_t(picture_->pitch)) +
                box_.x;
    if (t.weight == 0) {
      std::copy(a + ox0, a + ox1 + 1, out + ox0);
      continue;
    }
    for (int i = ox0; i <= ox1; ++i) out[i] = blend(a[i], b[i], std::uint32_t(t.weight));
  }
  markDirty(SDL_Rect{box_.x + ox0, box_.y + oy0, ox1 - ox0 + 1, oy1 - oy0 + 1});
}

// Once 32 rectangles are waiting, the next one merges them all into their bounding box, trading
// extra pixels for a short list.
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
  std::bitset<EgaModel::Cols* EgaModel::Rows> damage = model.takeDamage();
  // The picture kept here must start as the model's whole screen.
  if (!everUpdated_) damage.set();
  everUpdated_ = true;
  std::array<Rgb, EgaModel::CellW * EgaModel::CellH> cell;
  for (int r = 0; r < EgaModel::Rows; ++r) {
    // Damage in a row becomes one span: cells 3 and 10 rescale columns 3 to 10, though only the
    // damaged cells are rendered again.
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

// Both edges are computed and then subtracted, so rounding leaves no gaps between neighbouring
// cells; the minimum of 1 keeps the cursor visible in a tiny window.
SDL_Rect WindowCanvas::cursorRect(const Cursor& c) const {
  // The cursor's scan lines, placed in the box as the picture's are.
  auto xAt = [this](int x) { return box_.x + x * box_.w / W; };
  auto yAt = [this](int y) { return box_.y + y * box_.h / H; };
  const int x0 = xAt(c.col * EgaModel::CellW), x1 = xAt((c.col + 1) * EgaModel::CellW);
  const int y0 = yAt(c.row * EgaModel::CellH + kCursorFirstLine);
  const int y1 = yAt(c.row * EgaModel::CellH + kCursorLastLine + 1);
  return SDL_Rect{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
}

// On false, dirty_ and shownCursor_ keep what is still to be sent, so a later call can finish the
// job.
bool WindowCanvas::show(const std::optional<Cursor>& cursor) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return false;
  if ((!fitted_ || surface->w != output_.w || surface->h != output_.h) && !fit(surface)) return false;
  if (shownCursor_ != cursor) {
    // The cursor is never drawn into picture_, so blitting its old rectangle from there erases it.
    if (shownCursor_) markDirty(cursorRect(*shownCursor_));
    if (cursor) markDirty(cursorRect(*cursor));
  }
  if (dirty_.empty()) return true;
  for (const SDL_Rect& r : dirty_) {
    SDL_Rect from = r, to = r;
    SDL_BlitSurface(picture_, &from, surface, &to);
  }
  // Painted after the blits, which may have just covered it, even when the cursor itself has not
  // changed.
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
