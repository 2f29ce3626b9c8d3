#include "platform/presenters/cell_art.h"

#include <bitset>
#include <vector>

namespace pix {

namespace {

constexpr int W = EgaModel::CellW, H = EgaModel::CellH;
using Mask = std::bitset<W * H>;

struct Shape {
  char32_t ch;
  Mask mask;
};

void hline(Mask& m, int y, int x0, int x1, int width) {
  for (int dy = 0; dy < width; ++dy)
    for (int x = x0; x <= x1; ++x) m.set((y + dy) * W + x);
}
void vline(Mask& m, int x, int y0, int y1, int width) {
  for (int dx = 0; dx < width; ++dx)
    for (int y = y0; y <= y1; ++y) m.set(y * W + x + dx);
}
Mask box(int x0, int y0, int x1, int y1) {
  Mask m;
  for (int y = y0; y <= y1; ++y) hline(m, y, x0, x1, 1);
  return m;
}

enum Arm { L = 1, R = 2, U = 4, D = 8 };

// Blocks come first: where a line and a block fit equally well, the block
// (above all the blank) is the quieter choice.
void addBlocks(std::vector<Shape>& s) {
  const Mask ul = box(0, 0, 3, 6), ur = box(4, 0, 7, 6), ll = box(0, 7, 3, 13), lr = box(4, 7, 7, 13);
  s.push_back({U' ', Mask{}});
  s.push_back({U'█', ul | ur | ll | lr});
  s.push_back({U'▀', ul | ur});
  s.push_back({U'▄', ll | lr});
  s.push_back({U'▌', ul | ll});
  s.push_back({U'▐', ur | lr});
  s.push_back({U'▘', ul});
  s.push_back({U'▝', ur});
  s.push_back({U'▖', ll});
  s.push_back({U'▗', lr});
  s.push_back({U'▚', ul | lr});
  s.push_back({U'▞', ur | ll});
  s.push_back({U'▛', ul | ur | ll});
  s.push_back({U'▜', ul | ur | lr});
  s.push_back({U'▙', ul | ll | lr});
  s.push_back({U'▟', ur | ll | lr});
}

char32_t lightLine(int arms) {
  switch (arms) {
    case L: case R: case L | R: return U'─';
    case U: case D: case U | D: return U'│';
    case R | D: return U'┌';
    case L | D: return U'┐';
    case R | U: return U'└';
    case L | U: return U'┘';
    case U | D | R: return U'├';
    case U | D | L: return U'┤';
    case L | R | D: return U'┬';
    case L | R | U: return U'┴';
    default: return U'┼';
  }
}

// One stroke through (cx, cy) with the given arms, each reaching its side of
// the cell. An arm must reach at least one pixel past the stroke, so that a
// stray dot is not taken for a line.
bool stroke(Mask& m, int arms, int cx, int cy, int width, int minArm) {
  const int xr = cx + width - 1, yb = cy + width - 1;
  if (((arms & L) && cx < minArm) || ((arms & R) && W - 1 - xr < minArm) || ((arms & U) && cy < minArm) ||
      ((arms & D) && H - 1 - yb < minArm))
    return false;
  if (arms & (L | R)) hline(m, cy, (arms & L) ? 0 : cx, (arms & R) ? W - 1 : xr, width);
  if (arms & (U | D)) vline(m, cx, (arms & U) ? 0 : cy, (arms & D) ? H - 1 : yb, width);
  return true;
}

void addLightLines(std::vector<Shape>& s) {
  for (int arms = 1; arms < 16; ++arms)
    for (int width = 1; width <= 2; ++width)
      for (int cy = 0; cy + width <= H; ++cy)
        for (int cx = 0; cx + width <= W; ++cx) {
          // A straight line does not depend on where along it the centre lies.
          if ((arms == (L | R) && cx > 0) || (arms == (U | D) && cy > 0)) continue;
          Mask m;
          if (stroke(m, arms, cx, cy, width, 1)) s.push_back({lightLine(arms), m});
        }
}

// Two parallel outlines a pixel or more apart, as the full-screen frame draws
// them: straight runs and the four corners.
void addDoubleLines(std::vector<Shape>& s) {
  for (int gap = 1; gap <= 3; ++gap) {
    for (int y1 = 0; y1 + gap + 1 < H; ++y1) {
      Mask m;
      hline(m, y1, 0, W - 1, 1);
      hline(m, y1 + gap + 1, 0, W - 1, 1);
      s.push_back({U'═', m});
    }
    for (int x1 = 0; x1 + gap + 1 < W; ++x1) {
      Mask m;
      vline(m, x1, 0, H - 1, 1);
      vline(m, x1 + gap + 1, 0, H - 1, 1);
      s.push_back({U'║', m});
    }
  }
  struct Corner {
    char32_t ch;
    int arms;
  };
  for (Corner c : {Corner{U'╔', R | D}, Corner{U'╗', L | D}, Corner{U'╚', R | U}, Corner{U'╝', L | U}})
    for (int gapY = 1; gapY <= 3; ++gapY)
      for (int gapX = 1; gapX <= 3; ++gapX)
        for (int y1 = 0; y1 + gapY + 1 < H; ++y1)
          for (int x1 = 0; x1 + gapX + 1 < W; ++x1) {
            const int y2 = y1 + gapY + 1, x2 = x1 + gapX + 1;
            // The outer stroke turns at the corner nearest the cell's sides
            // its arms leave by; the inner one inside it.
            const int outerY = (c.arms & D) ? y1 : y2, innerY = (c.arms & D) ? y2 : y1;
            const int outerX = (c.arms & R) ? x1 : x2, innerX = (c.arms & R) ? x2 : x1;
            Mask m;
            if (!stroke(m, c.arms, outerX, outerY, 1, 1)) continue;
            stroke(m, c.arms, innerX, innerY, 1, 0);
            s.push_back({c.ch, m});
          }
}

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = [] {
    std::vector<Shape> s;
    addBlocks(s);
    addLightLines(s);
    addDoubleLines(s);
    return s;
  }();
  return all;
}

int brightness(Rgb c) { return c.r + c.g + c.b; }

}  // namespace

CellArt chooseCellArt(const CellPixels& px) {
  // At most a handful of colours meet in one cell.
  struct Count {
    Rgb colour;
    int n;
  };
  std::vector<Count> counts;
  counts.reserve(4);
  for (const Rgb& p : px) {
    bool found = false;
    for (Count& c : counts)
      if (c.colour == p) {
        ++c.n;
        found = true;
        break;
      }
    if (!found) counts.push_back({p, 1});
  }
  auto more = [](const Count& a, const Count& b) {
    return a.n != b.n ? a.n > b.n : brightness(a.colour) > brightness(b.colour);
  };
  const Count* bg = &counts[0];
  for (const Count& c : counts)
    if (more(c, *bg)) bg = &c;
  if (counts.size() == 1) return CellArt{U' ', bg->colour, bg->colour};
  const Count* fg = nullptr;
  for (const Count& c : counts)
    if (&c != bg && (!fg || more(c, *fg))) fg = &c;

  Mask drawn;
  for (std::size_t i = 0; i < px.size(); ++i)
    if (!(px[i] == bg->colour)) drawn.set(i);

  const Shape* best = nullptr;
  std::size_t bestDistance = drawn.size() + 1;
  for (const Shape& s : shapes()) {
    const std::size_t d = (s.mask ^ drawn).count();
    if (d < bestDistance) {
      best = &s;
      bestDistance = d;
      if (d == 0) break;
    }
  }
  if (best->ch == U' ') return CellArt{U' ', bg->colour, bg->colour};
  if (best->ch == U'█') return CellArt{U' ', fg->colour, fg->colour};
  return CellArt{best->ch, fg->colour, bg->colour};
}

}  // namespace pix
