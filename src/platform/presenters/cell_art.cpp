// Which terminal character best draws a cell's pixels where the cell holds no glyph of
// the font: box lines, blocks and half blocks.
#include "platform/presenters/cell_art.h"

#include <algorithm>
#include <bitset>
#include <vector>

namespace pix {

namespace {

constexpr int W = EgaModel::CellW, H = EgaModel::CellH;
using Mask = std::bitset<W * H>;

struct Shape {
  char32_t ch;
  Mask mask;
  int arms = 0;  // a light line's: the sides it leaves by, and its centre
  int cx = -1, cy = -1;
};

void hline(Mask& m, int y, int x0, int x1) {
  for (int x = x0; x <= x1; ++x) m.set(y * W + x);
}
void vline(Mask& m, int x, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) m.set(y * W + x);
}
Mask box(int x0, int y0, int x1, int y1) {
  Mask m;
  for (int y = y0; y <= y1; ++y) hline(m, y, x0, x1);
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
    case L:
    case R:
    case L | R: return U'─';
    case U:
    case D:
    case U | D: return U'│';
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
bool stroke(Mask& m, int arms, int cx, int cy, int minArm) {
  if (((arms & L) && cx < minArm) || ((arms & R) && W - 1 - cx < minArm) || ((arms & U) && cy < minArm) ||
      ((arms & D) && H - 1 - cy < minArm))
    return false;
  if (arms & (L | R)) hline(m, cy, (arms & L) ? 0 : cx, (arms & R) ? W - 1 : cx);
  if (arms & (U | D)) vline(m, cx, (arms & U) ? 0 : cy, (arms & D) ? H - 1 : cy);
  return true;
}

// Strokes one pixel wide, anywhere in the cell. Straight lines, and lines
// from a side to the middle, go with the blocks: a thick line is still a
// line, and a band along a side of the cell fits a half block no worse than
// a line, which it then is.
void addLightLines(std::vector<Shape>& straight, std::vector<Shape>& strokes) {
  for (int arms = 1; arms < 16; ++arms) {
    const bool isStraight = (arms & (L | R)) == 0 || (arms & (U | D)) == 0;
    for (int cy = 0; cy < H; ++cy)
      for (int cx = 0; cx < W; ++cx) {
        // A straight line does not depend on where along it the centre lies.
        if ((arms == (L | R) && cx != W / 2) || (arms == (U | D) && cy != H / 2)) continue;
        Mask m;
        if (stroke(m, arms, cx, cy, 1))
          (isStraight ? straight : strokes).push_back({lightLine(arms), m, arms, cx, cy});
      }
  }
}

// Two parallel outlines a pixel or more apart, as the full-screen frame draws
// them: straight runs and the four corners.
void addDoubleLines(std::vector<Shape>& s) {
  for (int gap = 1; gap <= 3; ++gap) {
    for (int y1 = 0; y1 + gap + 1 < H; ++y1) {
      Mask m;
      hline(m, y1, 0, W - 1);
      hline(m, y1 + gap + 1, 0, W - 1);
      s.push_back({U'═', m});
    }
    for (int x1 = 0; x1 + gap + 1 < W; ++x1) {
      Mask m;
      vline(m, x1, 0, H - 1);
      vline(m, x1 + gap + 1, 0, H - 1);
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
            if (!stroke(m, c.arms, outerX, outerY, 1)) continue;
            stroke(m, c.arms, innerX, innerY, 0);
            s.push_back({c.ch, m});
          }
}

struct Shapes {
  std::vector<Shape> areas;    // blocks and straight lines
  std::vector<Shape> strokes;  // corners, tees, crossings, double lines
};

const Shapes& shapes() {
  static const Shapes all = [] {
    Shapes s;
    addBlocks(s.areas);
    addLightLines(s.areas, s.strokes);
    addDoubleLines(s.strokes);
    return s;
  }();
  return all;
}

// Outlines are one pixel wide: where two by two pixels are all drawn, the
// cell holds an area, and strokes would only pass for lumps of it.
bool hasSolidSquare(const Mask& m) {
  for (int y = 0; y + 1 < H; ++y)
    for (int x = 0; x + 1 < W; ++x)
      if (m.test(y * W + x) && m.test(y * W + x + 1) && m.test((y + 1) * W + x) && m.test((y + 1) * W + x + 1))
        return true;
  return false;
}

int brightness(Rgb c) { return c.r + c.g + c.b; }

// The arms a line that stops at its centre gains from the outline going on
// across the cell's edge there (in one of the outline's colours). An outline
// crosses the edge one pixel wide; where its colour runs on along the edge
// beside it, the neighbour holds a band or text of that colour, not more line.
int armsAcrossEdges(const Shape& s, const CellSurround& around, const std::vector<Rgb>& outline) {
  auto goesOn = [&outline](const auto& edge, int at) {
    const Rgb c = edge[at];
    if (std::find(outline.begin(), outline.end(), c) == outline.end()) return false;
    const int last = int(edge.size()) - 1;
    return !((at > 0 && edge[at - 1] == c) || (at < last && edge[at + 1] == c));
  };
  int arms = 0;
  if (!(s.arms & U) && s.cy == 0 && around.above && goesOn(*around.above, s.cx)) arms |= U;
  if (!(s.arms & D) && s.cy == H - 1 && around.below && goesOn(*around.below, s.cx)) arms |= D;
  if (!(s.arms & L) && s.cx == 0 && around.left && goesOn(*around.left, s.cy)) arms |= L;
  if (!(s.arms & R) && s.cx == W - 1 && around.right && goesOn(*around.right, s.cy)) arms |= R;
  return arms;
}

}  // namespace

bool cellCharsetHas(CellCharset charset, char32_t ch) {
  if (charset == CellCharset::Full) return true;
  return !(ch == U'▀' || ch == U'▌' || ch == U'▐' || (ch >= U'▖' && ch <= U'▟'));
}

CellArt chooseCellArt(const CellPixels& px, bool oddCell, CellCharset charset, const CellSurround* around) {
  // At most a handful of colours meet in one cell.
  struct Count {
    Rgb colour;
    int n;
    Mask mask;
  };
  std::vector<Count> counts;
  counts.reserve(4);
  for (std::size_t i = 0; i < px.size(); ++i) {
    Count* found = nullptr;
    for (Count& c : counts)
      if (c.colour == px[i]) {
        found = &c;
        break;
      }
    if (!found) {
      counts.push_back({px[i], 0, Mask{}});
      found = &counts.back();
    }
    ++found->n;
    found->mask.set(i);
  }
  if (counts.size() == 1) return CellArt{U' ', counts[0].colour, counts[0].colour};
  auto more = [](const Count* a, const Count* b, bool brighterWins) {
    if (a->n != b->n) return a->n > b->n;
    return brighterWins ? brightness(a->colour) > brightness(b->colour)
                        : brightness(a->colour) < brightness(b->colour);
  };

  // Outline colours are one pixel wide: no two by two square of them.
  std::vector<const Count*> areas, lines;
  for (const Count& c : counts) (hasSolidSquare(c.mask) ? areas : lines).push_back(&c);

  const Count* bg = nullptr;
  const Count* fg = nullptr;
  Mask drawn;
  std::vector<Rgb> outline;  // the colours that draw
  if (!areas.empty() && !lines.empty()) {
    for (const Count* c : areas)
      if (!bg || more(c, bg, false)) bg = c;
    std::sort(lines.begin(), lines.end(), [&more](const Count* a, const Count* b) { return more(a, b, true); });
    fg = lines[0];
    // Dashes of two colours, neither a stray dot: the brighter in even
    // cells, the other in odd ones, whichever has more pixels here.
    if (lines.size() >= 2 && lines[1]->n * 2 >= lines[0]->n) {
      const bool firstBrighter = brightness(lines[0]->colour) >= brightness(lines[1]->colour);
      fg = firstBrighter != oddCell ? lines[0] : lines[1];
    }
    for (const Count* c : lines) {
      drawn |= c->mask;
      outline.push_back(c->colour);
    }
  } else {
    // On a tie the darker colour is the background and the brighter one
    // draws, as on the Shell's screens.
    for (const Count& c : counts)
      if (!bg || more(&c, bg, false)) bg = &c;
    for (const Count& c : counts)
      if (&c != bg && (!fg || more(&c, fg, true))) fg = &c;
    drawn = ~bg->mask;
    for (const Count& c : counts)
      if (&c != bg) outline.push_back(c.colour);
  }

  const Shape* best = nullptr;
  std::size_t bestDistance = drawn.size() + 1;
  auto consider = [&](const std::vector<Shape>& list) {
    for (const Shape& s : list) {
      if (bestDistance == 0) return;
      if (!cellCharsetHas(charset, s.ch)) continue;
      const std::size_t d = (s.mask ^ drawn).count();
      if (d < bestDistance) {
        best = &s;
        bestDistance = d;
      }
    }
  };
  consider(shapes().areas);
  if (!hasSolidSquare(drawn)) consider(shapes().strokes);
  if (best->ch == U' ') return CellArt{U' ', bg->colour, bg->colour};
  if (best->ch == U'█') return CellArt{U' ', fg->colour, fg->colour};
  // Only a line that stops inside the cell: one that runs through it along
  // an edge has text or a fill beyond it, not more outline.
  if (around && best->arms && (best->arms & (L | R)) != (L | R) && (best->arms & (U | D)) != (U | D))
    if (const int more = armsAcrossEdges(*best, *around, outline))
      return CellArt{lightLine(best->arms | more), fg->colour, bg->colour};
  return CellArt{best->ch, fg->colour, bg->colour};
}

}  // namespace pix
