// The optimiser. It re-draws every frame against the screen a viewer holds
// before it: a frame is cut to the box of what changes (frames that clear or
// restore keep their box, since that box is what they clear), pixels that
// stay may be written as transparent or as their colour, whichever the LZW
// parse prefers, and tables hold only the colours in use. Lossy methods
// let a pixel take any colour of the table within a distance of the source's
// and count a pixel within that distance as unchanged. Each frame is encoded
// several ways and the smallest kept.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "gif/canvas.h"
#include "gif/gif.h"
#include "gif/lzw.h"
#include "gif/lzw_search.h"
#include "gif/writer.h"

namespace gif {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t key(const Rgba& c) { return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b; }

// Squared colour distance, weighted for the eye's greater sensitivity to green.
int distance(const Rgb& a, const Rgba& b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

struct Table {
  std::vector<Rgb> colours;
  std::unordered_map<std::uint32_t, std::uint8_t> index;
  std::optional<std::uint8_t> transparent;
  void add(const Rgba& c) {
    if (index.count(key(c))) return;
    index[key(c)] = std::uint8_t(colours.size());
    colours.push_back({c.r, c.g, c.b});
  }
  ColourTable model() const {
    ColourTable t;
    t.colours = colours;
    if (transparent) t.colours.push_back({});
    std::size_t n = 2;
    while (n < t.colours.size()) n *= 2;
    t.colours.resize(n);
    return t;
  }
};

// What each pixel of a frame's box may be written as.
struct Pixels {
  std::vector<std::uint8_t> a, b;  // the colour, and the other symbol allowed (== a for none)
  std::vector<std::uint8_t> any;   // off the screen: anything goes
  std::vector<Rgba> target;        // for the lossy rule
  std::size_t size() const { return a.size(); }
};

struct ExactRule {
  const Pixels& px;
  std::size_t size() const { return px.size(); }
  template <class F>
  void first(std::size_t i, F add) const {
    add(px.a[i]);
    if (px.b[i] != px.a[i]) add(px.b[i]);
  }
  template <class F>
  void extend(const lzw::Trie& t, unsigned node, std::size_t i, F add) const {
    if (px.any[i]) {
      for (unsigned c = t.firstChild(node); c; c = t.sibling(c)) add(c);
      return;
    }
    if (unsigned c = t.child(node, px.a[i])) add(c);
    if (px.b[i] != px.a[i])
      if (unsigned c = t.child(node, px.b[i])) add(c);
  }
  bool allows(std::size_t i, unsigned s) const { return px.any[i] || s == px.a[i] || s == px.b[i]; }
};

struct LossyRule {
  const Pixels& px;
  const std::vector<Rgb>& colours;
  std::optional<std::uint8_t> transparent;
  int bound;
  std::size_t size() const { return px.size(); }
  template <class F>
  void first(std::size_t i, F add) const {
    ExactRule{px}.first(i, add);
  }
  template <class F>
  void extend(const lzw::Trie& t, unsigned node, std::size_t i, F add) const {
    for (unsigned c = t.firstChild(node); c; c = t.sibling(c))
      if (allows(i, t.symbol(c))) add(c);
  }
  bool allows(std::size_t i, unsigned s) const {
    if (px.any[i] || s == px.a[i] || s == px.b[i]) return true;
    if (px.target[i].a == 0 || s >= colours.size() || (transparent && s == *transparent)) return false;
    return distance(colours[s], px.target[i]) <= bound;
  }
};

int bitsFor(unsigned top) {
  int n = 2;
  while (n < 8 && (top >> n)) ++n;
  return n;
}

struct Encoded {
  Bytes codes;
  std::vector<std::uint8_t> pixels;  // as written
  int minCodeSize = 2;
};

template <class Rule>
Encoded smallest(const Rule& rule, unsigned symbols, bool quick) {
  Encoded best;
  int size = bitsFor(symbols ? symbols - 1 : 0);
  static constexpr lzw::ClearPolicy kPolicies[] = {lzw::ClearPolicy::WhenFull, lzw::ClearPolicy::Never,
                                                   lzw::ClearPolicy::WhenWorse};
  for (auto policy : kPolicies) {
    for (bool lookahead : {true, false}) {
      if (quick && !lookahead) continue;
      lzw::SearchEncoder<Rule> enc(rule, size, {policy, lookahead});
      Bytes codes = enc.run();
      if (best.codes.empty() || codes.size() < best.codes.size()) {
        best.codes = std::move(codes);
        best.pixels = enc.chosen();
        best.minCodeSize = size;
      }
    }
  }
  return best;
}

class Planner {
 public:
  Planner(const Stream& s, const OptimiseOptions& o) : src_(s), options_(o) {
    bound_ = o.method >= 3 ? 0 : o.method == 2 ? 120 : 700;
    for (const Block& b : s.blocks)
      if (std::holds_alternative<Image>(b)) ++images_;
  }

  std::optional<Bytes> run() {
    const std::size_t w = src_.width, h = src_.height;
    if (!w || !h || !images_) return std::nullopt;
    std::size_t drawn = 0;
    for (const Block& b : src_.blocks)
      if (const Image* im = std::get_if<Image>(&b)) drawn += std::size_t(im->width) * im->height;
    if (w * h > 16 * drawn + (1u << 20)) return std::nullopt;  // a screen far larger than its pictures
    if (!chooseGlobal()) return std::nullopt;

    Stream out;
    out.version = src_.version;
    out.width = src_.width;
    out.height = src_.height;
    out.colourResolution = src_.colourResolution;
    out.background = src_.background;
    out.aspect = src_.aspect;
    if (global_) out.global = global_->model();
    Bytes bytes;
    writer::header(bytes, out, out.version);

    std::vector<Rgba> source(w * h), sourceSaved, ours(w * h), oursSaved;
    const Image* prevSource = nullptr;
    std::optional<Image> prevOurs;
    std::size_t done = 0;
    for (const Block& b : src_.blocks) {
      if (const auto* e = std::get_if<Extension>(&b)) {
        writer::extension(bytes, *e);
        continue;
      }
      const Image& im = std::get<Image>(b);
      if (prevSource) {
        dispose(source, sourceSaved, *prevSource, src_);
        dispose(ours, oursSaved, *prevOurs, out);
      }
      unsigned d = im.control ? im.control->disposal : 0;
      if (d == 3) {
        sourceSaved = source;
        oursSaved = ours;
      }
      canvas::draw(src_, im, source);
      auto frame = plan(im, ours, source);
      if (!frame) return std::nullopt;
      writer::image(bytes, frame->image, frame->minCodeSize, frame->codes);
      canvas::draw(out, frame->image, ours);
      prevSource = &im;
      prevOurs = std::move(frame->image);
      if (options_.progress) options_.progress(double(++done) / double(images_));
    }
    writer::trailer(bytes);
    return bytes;
  }

 private:
  struct Frame {
    Image image;
    int minCodeSize = 2;
    Bytes codes;
  };

  static void dispose(std::vector<Rgba>& screen, const std::vector<Rgba>& saved, const Image& im, const Stream& s) {
    unsigned d = im.control ? im.control->disposal : 0;
    if (d == 2) canvas::fill(screen, s.width, canvas::onScreen(s, im), nullptr);
    if (d == 3) canvas::fill(screen, s.width, canvas::onScreen(s, im), &saved);
  }

  bool mayUseTransparency(const Image& im) const { return src_.version != "87a" || im.control.has_value(); }

  // One global table of every colour ever shown, when they fit with a slot
  // for transparency; otherwise each frame gets a table of its own.
  bool chooseGlobal() {
    Table all;
    bool overflow = false;
    compositeEach(src_, [&](const std::vector<Rgba>& screen, const Image&) {
      for (const Rgba& c : screen) {
        if (!c.a || overflow) continue;
        all.add(c);
        if (all.colours.size() > 255) overflow = true;
      }
    });
    if (!overflow) {
      // A slot for transparency only where a frame can use it: a still that
      // never was transparent would pay for it in table size.
      bool sourceTransparent = false;
      for (const Block& b : src_.blocks)
        if (const Image* im = std::get_if<Image>(&b))
          sourceTransparent |= im->control && im->control->transparent.has_value();
      if (images_ > 1 || sourceTransparent) all.transparent = std::uint8_t(all.colours.size());
      global_ = std::move(all);
    }
    return true;
  }

  std::optional<Frame> plan(const Image& im, const std::vector<Rgba>& before, const std::vector<Rgba>& target) {
    const std::size_t W = src_.width;
    const unsigned d = im.control ? im.control->disposal : 0;
    // The box: what changes, or the frame's own box when its disposal clears it.
    std::size_t x0, y0, x1, y1;
    if (d == 2 || d == 3) {
      x0 = im.left;
      y0 = im.top;
      x1 = x0 + im.width;
      y1 = y0 + im.height;
    } else {
      x0 = W, y0 = src_.height, x1 = 0, y1 = 0;
      for (std::size_t y = 0; y < src_.height; ++y)
        for (std::size_t x = 0; x < W; ++x)
          if (changed(before[y * W + x], target[y * W + x])) {
            x0 = std::min(x0, x);
            x1 = std::max(x1, x + 1);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y + 1);
          }
      if (x0 >= x1) {
        x0 = y0 = 0;
        x1 = y1 = 1;
      }
    }
    if (x1 <= x0 || y1 <= y0) {
      x1 = x0 + 1;
      y1 = y0 + 1;
    }
    const bool transparency = mayUseTransparency(im);

    Table local;
    Table* table = global_ ? &*global_ : &local;
    if (!global_) {
      for (std::size_t y = y0; y < std::min(y1, std::size_t(src_.height)); ++y)
        for (std::size_t x = x0; x < std::min(x1, W); ++x) {
          const Rgba &t = target[y * W + x], &b = before[y * W + x];
          if (t.a && changed(b, t)) local.add(t);
        }
      if (local.colours.size() > 256) return std::nullopt;
      for (std::size_t y = y0; y < std::min(y1, std::size_t(src_.height)) && local.colours.size() < 255; ++y)
        for (std::size_t x = x0; x < std::min(x1, W) && local.colours.size() < 255; ++x)
          if (target[y * W + x].a) local.add(target[y * W + x]);
      if (local.colours.size() < 256) local.transparent = std::uint8_t(local.colours.size());
    }
    std::optional<std::uint8_t> trans = transparency ? table->transparent : std::nullopt;

    Pixels px;
    const std::size_t bw = x1 - x0, bh = y1 - y0, n = bw * bh;
    px.a.resize(n);
    px.b.resize(n);
    px.any.assign(n, 0);
    if (bound_) px.target.resize(n);
    for (std::size_t y = 0; y < bh; ++y)
      for (std::size_t x = 0; x < bw; ++x) {
        std::size_t i = y * bw + x, sx = x0 + x, sy = y0 + y;
        if (sx >= W || sy >= src_.height) {
          px.any[i] = 1;
          px.a[i] = px.b[i] = trans.value_or(0);
          continue;
        }
        const Rgba &t = target[sy * W + sx], &b = before[sy * W + sx];
        if (bound_) px.target[i] = t;
        auto found = t.a ? table->index.find(key(t)) : table->index.end();
        bool known = found != table->index.end();
        bool same = !changed(b, t);
        if (known) {
          px.a[i] = found->second;
          px.b[i] = same && trans ? *trans : found->second;
        } else if (same && trans) {
          px.a[i] = px.b[i] = *trans;
        } else {
          return std::nullopt;  // neither its colour nor transparency can draw it
        }
      }

    Frame f;
    Image& out = f.image;
    out.left = std::uint16_t(x0);
    out.top = std::uint16_t(y0);
    out.width = std::uint16_t(bw);
    out.height = std::uint16_t(bh);
    out.control = im.control;
    if (!global_) out.local = table->model();
    const unsigned symbols = unsigned(table->colours.size() + (trans ? 1 : 0));
    const bool quick = n > (1u << 20);
    Encoded e = bound_ ? smallest(LossyRule{px, table->colours, trans, bound_}, symbols, quick)
                       : smallest(ExactRule{px}, symbols, quick);
    out.pixels = std::move(e.pixels);
    bool usesTransparency = trans && std::find(out.pixels.begin(), out.pixels.end(), *trans) != out.pixels.end();
    if (usesTransparency) {
      if (!out.control) out.control = GraphicControl{};
      out.control->transparent = trans;
    } else if (out.control) {
      out.control->transparent.reset();
    }
    f.minCodeSize = e.minCodeSize;
    f.codes = std::move(e.codes);
    return f;
  }

  bool changed(const Rgba& before, const Rgba& target) const {
    if (before.a != target.a) return true;
    if (!target.a) return false;
    if (!bound_) return !(before == target);
    return distance(Rgb{before.r, before.g, before.b}, target) > bound_;
  }

  const Stream& src_;
  const OptimiseOptions& options_;
  int bound_ = 0;
  std::size_t images_ = 0;
  std::optional<Table> global_;
};

}  // namespace

std::vector<std::uint8_t> optimise(const Stream& stream, const OptimiseOptions& options) {
  Bytes faithful = encode(stream);
  std::optional<Bytes> planned = Planner(stream, options).run();
  if (options.progress) options.progress(1.0);
  if (planned && planned->size() < faithful.size()) return std::move(*planned);
  return faithful;
}

}  // namespace gif
