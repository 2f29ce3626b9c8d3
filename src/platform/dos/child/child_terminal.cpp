// The teletype filter: a child's bytes as the screen shows them, control codes and
// bad UTF-8 made visible instead of moving the cursor.
#include "platform/dos/child/child_terminal.h"

#include "platform/console/font.h"

namespace pix {

namespace {

constexpr unsigned char kEsc = 0x1B, kCan = 0x18, kSub = 0x1A, kBel = 0x07;

// Code page 437 has glyphs at the codes the teletype treats as controls; a
// character that maps there would move the cursor or ring instead of showing.
bool teletypeControl(int code) {
  return code == 0 || code == 7 || code == 8 || code == 9 || code == 10 || code == 13;
}

}  // namespace

void TeletypeFilter::feed(std::string_view in, std::string& out) {
  for (unsigned char c : in) {
    switch (state_) {
      case State::Ground: ground(c, out); break;
      case State::Esc:
        if (c == '[') {
          state_ = State::Csi;
        } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
          stringEndsAtBel_ = c == ']';
          state_ = State::String;
        } else if (c >= 0x20 && c <= 0x2F) {
          state_ = State::EscIntermediate;
        } else if (c == kCan || c == kSub) {
          state_ = State::Ground;
        } else if (c == kEsc) {
          // a second ESC starts the sequence again
        } else if (c < 0x20) {
          control(c, out);
        } else {
          state_ = State::Ground;
          if (c >= 0x80) ground(c, out);
        }
        break;
      case State::EscIntermediate:
        if (c >= 0x20 && c <= 0x2F) break;
        if (c == kEsc) {
          state_ = State::Esc;
        } else if (c == kCan || c == kSub) {
          state_ = State::Ground;
        } else if (c < 0x20) {
          control(c, out);
        } else {
          state_ = State::Ground;
          if (c >= 0x80) ground(c, out);
        }
        break;
      case State::Csi:
        if ((c >= 0x20 && c <= 0x3F) || c >= 0x80) break;  // parameters, intermediates, stray bytes
        if (c == kEsc) {
          state_ = State::Esc;
        } else if (c == kCan || c == kSub) {
          state_ = State::Ground;
        } else if (c < 0x20) {
          control(c, out);  // a terminal acts on controls inside a sequence
        } else {
          state_ = State::Ground;  // the final byte ends it
        }
        break;
      case State::String:
        if (c == kEsc)
          state_ = State::StringEsc;
        else if ((c == kBel && stringEndsAtBel_) || c == kCan || c == kSub)
          state_ = State::Ground;
        break;
      case State::StringEsc:
        if (c == '\\') {
          state_ = State::Ground;
        } else {
          // An ESC that is no string terminator ends the string and begins a
          // new sequence.
          state_ = State::Esc;
          feed(std::string_view(reinterpret_cast<const char*>(&c), 1), out);
        }
        break;
    }
  }
}

void TeletypeFilter::flushBadUtf8(std::string& out) {
  if (need_ > 0) {
    need_ = 0;
    out += '?';
    lastCr_ = false;
  }
}

void TeletypeFilter::ground(unsigned char c, std::string& out) {
  if (need_ > 0) {
    if ((c & 0xC0) == 0x80) {
      cp_ = (cp_ << 6) | (c & 0x3F);
      if (--need_ == 0) {
        const bool valid = cp_ >= min_ && cp_ <= 0x10FFFF && !(cp_ >= 0xD800 && cp_ <= 0xDFFF);
        if (valid)
          codePoint(cp_, out);
        else {
          out += '?';
          lastCr_ = false;
        }
      }
      return;
    }
    flushBadUtf8(out);
  }
  if (c < 0x80) {
    if (c == kEsc) {
      state_ = State::Esc;
    } else if (c < 0x20 || c == 0x7F) {
      control(c, out);
    } else {
      out += char(c);
      lastCr_ = false;
    }
    return;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    need_ = 1, cp_ = c & 0x1F, min_ = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need_ = 2, cp_ = c & 0x0F, min_ = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need_ = 3, cp_ = c & 0x07, min_ = 0x10000;
  } else {
    out += '?';
    lastCr_ = false;
  }
}

void TeletypeFilter::control(unsigned char c, std::string& out) {
  switch (c) {
    case '\r':
      out += '\r';
      lastCr_ = true;
      return;
    case '\n':
      if (loneLf_ && !lastCr_) out += '\r';
      out += '\n';
      break;
    case '\b':
    case '\t':
    case kBel: out += char(c); break;
    default: return;  // other controls show nothing and leave a pending CR alone
  }
  lastCr_ = false;
}

void TeletypeFilter::codePoint(char32_t cp, std::string& out) {
  if (cp >= 0x80 && cp < 0xA0) {
    return;  // C1 controls
  }
  const int code = unicodeToCp437(cp);
  out += (code < 0 || teletypeControl(code)) ? '?' : char(code);
  lastCr_ = false;
}

}  // namespace pix
