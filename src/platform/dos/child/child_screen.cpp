// The child's terminal through libvterm: its cells and colours onto the EGA text
// screen, and PC keys turned into the bytes a terminal sends.
#include "platform/dos/child/child_screen.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>

#include "platform/console/console.h"
#include "platform/console/font.h"

namespace pix {

namespace {

// ANSI colour numbers (red = 1, blue = 4) in the PC's order (blue = 1, red = 4).
constexpr std::array<std::uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Takes the smallest squared RGB distance to the sixteen default palette colours. The comparison
// is strict, so of two equally near colours the lower number wins.
std::uint8_t nearestAttribute(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  int best = 0;
  long bestDistance = LONG_MAX;
  for (int attr = 0; attr < 16; ++attr) {
    const Rgb c = egaRgb(kDefaultPalette[attr]);
    const long dr = long(c.r) - r, dg = long(c.g) - g, db = long(c.b) - b;
    const long d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = attr;
    }
  }
  return std::uint8_t(best);
}

// What a key without a character sends: the terminal's key and modifier.
struct ExtendedKey {
  // A result sets either key or alt. With both left at their defaults, ChildScreen::key sends
  // nothing.
  VTermKey key = VTERM_KEY_NONE;
  VTermModifier mod = VTERM_MOD_NONE;
  char alt = 0;  // Alt with a letter or digit: ESC and the character
};

// Tries the Alt letters and digits, then the function key ranges, then the table of single codes;
// a code in none of them gives the empty result.
ExtendedKey extendedKey(std::uint8_t sc) {
  static const char* const kAltRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const std::uint8_t kAltRowStart[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r) {
    // Scan codes run along a keyboard row, so the distance from the row's first key indexes its
    // letters: 0x1F - 0x1E = 1 is "s". A negative distance means the code lies below this row.
    const int at = sc - kAltRowStart[r];
    if (at >= 0 && at < int(std::char_traits<char>::length(kAltRows[r])))
      return {VTERM_KEY_NONE, VTERM_MOD_NONE, kAltRows[r][at]};
  }
  // The digit row runs from 1 to 0, so 0x78 is "1" and 0x81, at index 9, is "0".
  if (sc >= 0x78 && sc <= 0x81) return {VTERM_KEY_NONE, VTERM_MOD_NONE, "1234567890"[sc - 0x78]};
  // Function keys: plain, Shift, Ctrl and Alt each have their own codes.
  if (sc >= scan::F1 && sc <= scan::F10) return {VTermKey(VTERM_KEY_FUNCTION(sc - scan::F1 + 1)), VTERM_MOD_NONE};
  const VTermModifier fnMods[] = {VTERM_MOD_SHIFT, VTERM_MOD_CTRL, VTERM_MOD_ALT};
  for (int m = 0; m < 3; ++m) {
    // F1 to F10 take ten codes for each modifier, from 0x54, 0x5E and 0x68. For 0x5F the second
    // pass gives at = 1, which is Ctrl-F2.
    const int at = sc - (0x54 + 10 * m);
    if (at >= 0 && at < 10) return {VTermKey(VTERM_KEY_FUNCTION(at + 1)), fnMods[m]};
    // F11 and F12 come as a pair for each modifier, from 0x87 on. 0x8A matches the Ctrl pair, and
    // (0x8A - 0x87) % 2 = 1 makes it F12.
    if (sc == 0x87 + 2 * m || sc == 0x88 + 2 * m)
      return {VTermKey(VTERM_KEY_FUNCTION(11 + (sc - 0x87) % 2)), fnMods[m]};
  }
  struct Entry {
    std::uint8_t scan;
    VTermKey key;
    VTermModifier mod;
  };
  static const Entry kTable[] = {
      {scan::F11, VTermKey(VTERM_KEY_FUNCTION(11)), VTERM_MOD_NONE},
      {scan::F12, VTermKey(VTERM_KEY_FUNCTION(12)), VTERM_MOD_NONE},
      {scan::Up, VTERM_KEY_UP, VTERM_MOD_NONE},
      {scan::Down, VTERM_KEY_DOWN, VTERM_MOD_NONE},
      {scan::Left, VTERM_KEY_LEFT, VTERM_MOD_NONE},
      {scan::Right, VTERM_KEY_RIGHT, VTERM_MOD_NONE},
      {scan::Home, VTERM_KEY_HOME, VTERM_MOD_NONE},
      {scan::End, VTERM_KEY_END, VTERM_MOD_NONE},
      {scan::PgUp, VTERM_KEY_PAGEUP, VTERM_MOD_NONE},
      {scan::PgDn, VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE},
      {scan::Ins, VTERM_KEY_INS, VTERM_MOD_NONE},
      {scan::Del, VTERM_KEY_DEL, VTERM_MOD_NONE},
      {scan::Tab, VTERM_KEY_TAB, VTERM_MOD_SHIFT},  // Shift-Tab
      {0x73, VTERM_KEY_LEFT, VTERM_MOD_CTRL},
      {0x74, VTERM_KEY_RIGHT, VTERM_MOD_CTRL},
      {0x75, VTERM_KEY_END, VTERM_MOD_CTRL},
      {0x76, VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL},
      {0x77, VTERM_KEY_HOME, VTERM_MOD_CTRL},
      {0x84, VTERM_KEY_PAGEUP, VTERM_MOD_CTRL},
      {0x8D, VTERM_KEY_UP, VTERM_MOD_CTRL},
      {0x91, VTERM_KEY_DOWN, VTERM_MOD_CTRL},
      {0x92, VTERM_KEY_INS, VTERM_MOD_CTRL},
      {0x93, VTERM_KEY_DEL, VTERM_MOD_CTRL},
      {0x97, VTERM_KEY_HOME, VTERM_MOD_ALT},
      {0x98, VTERM_KEY_UP, VTERM_MOD_ALT},
      {0x99, VTERM_KEY_PAGEUP, VTERM_MOD_ALT},
      {0x9B, VTERM_KEY_LEFT, VTERM_MOD_ALT},
      {0x9D, VTERM_KEY_RIGHT, VTERM_MOD_ALT},
      {0x9F, VTERM_KEY_END, VTERM_MOD_ALT},
      {0xA0, VTERM_KEY_DOWN, VTERM_MOD_ALT},
      {0xA1, VTERM_KEY_PAGEDOWN, VTERM_MOD_ALT},
      {0xA2, VTERM_KEY_INS, VTERM_MOD_ALT},
      {0xA3, VTERM_KEY_DEL, VTERM_MOD_ALT},
  };
  for (const Entry& e : kTable)
    if (e.scan == sc) return {e.key, e.mod};
  return {};
}

}  // namespace

// libvterm calls these with the ChildScreen as `user`.
struct ChildScreen::Bridge {
  static ChildScreen& self(void* user) { return *static_cast<ChildScreen*>(user); }

  static int putglyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
    const char32_t cp = info->chars[0];
    // Only the cell's first code point is drawn, so combining marks are dropped. Printable ASCII
    // needs no lookup; a character that code page 437 lacks comes back negative and shows as "?".
    const int code = cp >= 0x20 && cp < 0x7F ? int(cp) : unicodeToCp437(cp);
    self(user).putGlyph(pos.row, pos.col, code < 0 ? std::uint8_t('?') : std::uint8_t(code), info->width);
    return 1;
  }
  static int movecursor(VTermPos pos, VTermPos, int visible, void* user) {
    ChildScreen& s = self(user);
    s.cursorRow_ = pos.row;
    s.cursorCol_ = pos.col;
    s.cursorVisible_ = visible != 0;
    // A cursor move cancels the pending line wrap that putGlyph noted.
    s.phantom_ = false;
    return 1;
  }
  static int scrollrect(VTermRect r, int downward, int rightward, void* user) {
    ChildScreen& s = self(user);
    if (s.priming_) return 1;
    // Only an upward scroll of full-width rows goes to the surface. Returning 0 makes libvterm do
    // the scroll itself through moverect and erase. While priming, 1 is returned so that it does
    // not try.
    if (rightward != 0 || r.start_col != 0 || r.end_col != kCols || downward <= 0) return 0;
    return s.surface_->scrollUp(r.start_row, r.end_row, downward, s.pen_) ? 1 : 0;
  }
  static int moverect(VTermRect dest, VTermRect src, void* user) {
    ChildScreen& s = self(user);
    const int rows = src.end_row - src.start_row, cols = src.end_col - src.start_col;
    if (!s.priming_ && rows > 0 && cols > 0)
      s.surface_->move(dest.start_row, dest.start_col, src.start_row, src.start_col, rows, cols);
    return 1;
  }
  static int erase(VTermRect r, int, void* user) {
    ChildScreen& s = self(user);
    if (!s.priming_ && r.end_row > r.start_row && r.end_col > r.start_col)
      s.surface_->erase(r.start_row, r.end_row, r.start_col, r.end_col, s.pen_);
    return 1;
  }
  static int initpen(void* user) {
    ChildScreen& s = self(user);
    s.vtPen_ = VtPen{};
    // These types make colourAttr choose the console's own colours until the child sets others.
    s.vtPen_.fg.type = VTERM_COLOR_DEFAULT_FG;
    s.vtPen_.bg.type = VTERM_COLOR_DEFAULT_BG;
    s.updatePen();
    return 1;
  }
  // Records the attribute as the child gave it and then works out the whole pen again, because
  // bold, reverse and the two colours affect each other.
  static int setpenattr(VTermAttr attr, VTermValue* val, void* user) {
    ChildScreen& s = self(user);
    switch (attr) {
      case VTERM_ATTR_BOLD: s.vtPen_.bold = val->boolean; break;
      case VTERM_ATTR_REVERSE: s.vtPen_.reverse = val->boolean; break;
      case VTERM_ATTR_BLINK: s.vtPen_.blink = val->boolean; break;
      case VTERM_ATTR_FOREGROUND: s.vtPen_.fg = val->color; break;
      case VTERM_ATTR_BACKGROUND: s.vtPen_.bg = val->color; break;
      default: return 1;  // underline, italic, strike, fonts: the EGA has none of them
    }
    s.updatePen();
    return 1;
  }
  static int settermprop(VTermProp prop, VTermValue* val, void* user) {
    ChildScreen& s = self(user);
    if (prop == VTERM_PROP_ALTSCREEN) s.setAltScreen(val->boolean);
    if (prop == VTERM_PROP_CURSORVISIBLE) s.cursorVisible_ = val->boolean;
    // libvterm keeps a property's new value only when the callback returns nonzero, so properties
    // not used here are accepted too.
    return 1;
  }
  static int bell(void* user) {
    self(user).console_.Beep();
    return 1;
  }
  // Collects both the sequences for keys and the answers to the child's queries, in the order they
  // arise, until takeInput hands them over.
  static void output(const char* s, std::size_t len, void* user) { self(user).input_.append(s, len); }
};

namespace {

// The entries are positional and must follow the order of libvterm's struct. libvterm keeps the
// pointer, so the table has to outlive every terminal.
const VTermStateCallbacks kCallbacks = {
    ChildScreen::Bridge::putglyph,
    ChildScreen::Bridge::movecursor,
    ChildScreen::Bridge::scrollrect,
    ChildScreen::Bridge::moverect,
    ChildScreen::Bridge::erase,
    ChildScreen::Bridge::initpen,
    ChildScreen::Bridge::setpenattr,
    ChildScreen::Bridge::settermprop,
    ChildScreen::Bridge::bell,
    nullptr,
    nullptr,
};

}  // namespace

// The window is given in 1-based inclusive rows: 1 to 25 makes top0_ 0 and rows_ 25. The surface
// is created from top0_ and rows_, so both must be declared before it in the class.
ChildScreen::ChildScreen(Console& console)
    : console_(console),
      model_(console.model()),
      graphics_(console.model().mode() == ScreenMode::Graphics),
      top0_(console.windowTop() - 1),
      rows_(console.windowBottom() - console.windowTop() + 1),
      surface_(ChildSurface::create(console.model(), top0_, rows_)) {
  // The program's default colours are the console's; a blinking text colour
  // blinks in them too.
  const int fg = console.foreground();
  // The low four bits are the colour and 16 is blink, so 23 is colour 7 blinking. These defaults
  // must be set before the reset below, which builds the pen from them.
  defaultFg_ = std::uint8_t(fg & 15);
  defaultBg_ = graphics_ ? 0 : std::uint8_t(console.background() & 7);
  defaultBlink_ = !graphics_ && (fg & 16) != 0;
  vt_ = vterm_new(rows_, kCols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, Bridge::output, this);
  state_ = vterm_obtain_state(vt_);
  // The reset erases the terminal and the text written below may print an "x". While priming_ is
  // set the callbacks track pen and cursor but leave the surface alone, so what the console
  // already shows survives.
  priming_ = true;
  vterm_state_set_callbacks(state_, &kCallbacks, this);
  vterm_state_reset(state_, 1);

  // Start where a teletype would go on: at the console's cursor, inside the
  // window. A cursor past the last column has a line wrap pending, which is
  // what the terminal does after printing into that column.
  const int row = std::clamp(console.row() - console.windowTop() + 1, 1, rows_);
  const int col = console.column();
  char place[32];
  // With the window's top at 5 and the cursor at row 7, column 81, this sends row 3, column 80 and
  // an "x", which leaves libvterm with the same wrap pending.
  std::snprintf(place, sizeof place, "\x1b[%d;%dH%s", row, std::min(col, kCols), col > kCols ? "x" : "");
  vterm_input_write(vt_, place, std::char_traits<char>::length(place));
  // Has to follow the write: movecursor clears the flag, and putGlyph does not set it while
  // priming.
  phantom_ = col > kCols;
  priming_ = false;
  showCursor();
}

// Frees state_ as well, which belongs to the terminal.
ChildScreen::~ChildScreen() { vterm_free(vt_); }

// libvterm runs the callbacks before the write returns, so the flush comes after all the drawing.
// A sequence or UTF-8 character cut off at the end of bytes is continued by the next call. Answers
// to the child may be waiting in input_ afterwards.
void ChildScreen::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  surface_->flush();
  showCursor();
}

// Returns nothing: the bytes end up in input_, mostly by way of the output callback, and the
// caller fetches them with takeInput.
void ChildScreen::key(const Key& k) {
  // 0xE0 is how the enhanced keyboard marks its separate cursor keys.
  if (k.ch == 0 || (k.ch == 0xE0 && k.scan != 0)) {
    const ExtendedKey e = extendedKey(k.scan);
    if (e.alt)
      vterm_keyboard_unichar(vt_, std::uint32_t(e.alt), VTERM_MOD_ALT);
    else if (e.key != VTERM_KEY_NONE)
      vterm_keyboard_key(vt_, e.key, e.mod);
    return;
  }
  // The scan code tells these four keys from the Ctrl combinations with the same character.
  // Backspace goes through libvterm, which sends 0x7F, while Ctrl-H fails the test and goes out
  // below as 8.
  if (k.ch == '\r' && k.scan == scan::Enter) return vterm_keyboard_key(vt_, VTERM_KEY_ENTER, VTERM_MOD_NONE);
  if (k.ch == 8 && k.scan == scan::Backspace) return vterm_keyboard_key(vt_, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
  if (k.ch == '\t' && k.scan == scan::Tab) return vterm_keyboard_key(vt_, VTERM_KEY_TAB, VTERM_MOD_NONE);
  if (k.ch == 27 && k.scan == scan::Esc) return vterm_keyboard_key(vt_, VTERM_KEY_ESCAPE, VTERM_MOD_NONE);
  if (k.ch < 0x20 || k.ch == 0x7F) {
    input_ += char(k.ch);  // Ctrl keys as their control codes (Ctrl-C interrupts)
    return;
  }
  // Upper-half characters are code page 437 and become Unicode code points, which libvterm sends
  // as UTF-8.
  vterm_keyboard_unichar(vt_, k.ch < 0x80 ? k.ch : std::uint32_t(cp437ToUnicode(k.ch)), VTERM_MOD_NONE);
}

// The swap leaves input_ empty, so no byte is sent twice.
std::string ChildScreen::takeInput() {
  std::string out;
  out.swap(input_);
  return out;
}

// Puts back the main screen if the child ended without leaving the alternate one. The console's
// cursor is 1-based, and a pending wrap becomes column 81, the form the constructor reads.
void ChildScreen::finish() {
  if (alt_) setAltScreen(false);
  surface_->flush();
  console_.setCursorAt(top0_ + cursorRow_ + 1, phantom_ ? kCols + 1 : cursorCol_ + 1, false);
}

// --- colours -------------------------------------------------------------------

std::uint8_t ChildScreen::colourAttr(const VTermColor& c, bool foreground) const {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
    return foreground ? defaultFg_ : defaultBg_;
  // The low three bits are reordered and the bright bit is kept: ANSI 9 gives 4 | 8 = 12. Indexes
  // from 16 up go through RGB to the nearest colour.
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16)
    return std::uint8_t(kAnsiToPc[c.indexed.idx & 7] | (c.indexed.idx & 8));
  // The conversion overwrites its argument, so it works on a copy.
  VTermColor rgb = c;
  vterm_state_convert_color_to_rgb(state_, &rgb);
  return nearestAttribute(rgb.rgb.red, rgb.rgb.green, rgb.rgb.blue);
}

void ChildScreen::updatePen() {
  std::uint8_t fg = colourAttr(vtPen_.fg, true), bg = colourAttr(vtPen_.bg, false);
  // Bold brightens the text colour before any swap, so with reverse the brightness moves to the
  // background. Bold 7 on 1 reversed is 1 on 15, and the text screen then cuts that background to
  // 7.
  if (vtPen_.bold) fg |= 8;
  if (vtPen_.reverse) std::swap(fg, bg);
  pen_.fg = fg;
  // The text screen has eight background colours; the graphics screen draws
  // a cell's background with any of the sixteen.
  pen_.bg = graphics_ ? bg : std::uint8_t(bg & 7);
  // The console's blink applies only while the child keeps the default text colour.
  pen_.blink = vtPen_.blink || (defaultBlink_ && VTERM_COLOR_IS_DEFAULT_FG(&vtPen_.fg));
}

// --- drawing -------------------------------------------------------------------

void ChildScreen::putGlyph(int row, int col, std::uint8_t ch, int width) {
  if (priming_) return;
  // True once the glyph reaches the last column: column 79 with width 1, or 78 with width 2.
  phantom_ = col + width >= kCols;
  // The second half of a wide character stays blank.
  surface_->put(row, col, width > 1 ? std::uint8_t('?') : ch, pen_);
  for (int i = 1; i < width && col + i < kCols; ++i) surface_->put(row, col + i, ' ', pen_);
}

void ChildScreen::setAltScreen(bool on) {
  // A repeated request must stop here, or a second switch on would save the alternate screen over
  // the main one.
  if (on == alt_ || priming_) return;
  alt_ = on;
  // What the program drew over is put back when it leaves.
  if (on) {
    // The save has to come before the erase, since restore brings back what it kept.
    surface_->save();
    surface_->erase(0, rows_, 0, kCols, pen_);
  } else {
    surface_->restore();
  }
}

void ChildScreen::showCursor() {
  // The graphics screen shows no text cursor, as with the teletype.
  model_.setCursor(top0_ + cursorRow_, cursorCol_, !graphics_ && cursorVisible_);
}

}  // namespace pix
