// Parsing a DOS path: drive, components, the characters DOS forbids.
#include "platform/dos/files/dos_path.h"

#include "platform/runtime_error.h"

namespace pix {

namespace {

// Cuts a DOS path into drive, names and flags in one pass from left to right, without asking the
// host. Names such as ".." come out as typed, so resolving them is left to the caller.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool forbidden(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '|' || c == ':';
}

}  // namespace

DosPath parseDosPath(const std::string& text, Wildcards wildcards) {
  DosPath path;
  std::size_t i = 0;
  if (text.size() >= 2 && text[1] == ':' && isLetter(text[0])) {
    // Clearing bit 0x20 turns 'c' (0x63) into 'C' (0x43); this holds only because isLetter has
    // passed.
    path.drive = char(text[0] & ~0x20);
    i = 2;
  }
  path.rooted = i < text.size() && isSeparator(text[i]);
  std::string name;
  bool wild = false;
  auto finishName = [&] {
    if (!name.empty()) path.names.push_back(name);
    name.clear();
  };
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (isSeparator(c)) {
      // A wildcard is only allowed when nothing but this name follows.
      if (wild && !name.empty()) {
        // Any separator after the name brings it here, so "*.TXT\" raises under InLastName too.
        if (wildcards != Wildcards::Anywhere) raise(err::BadFileName);
        path.wildFolder = true;
      }
      wild = false;
      finishName();
      continue;
    }
    // The drive's own colon was skipped by i = 2, so one met here is misplaced.
    if (forbidden(static_cast<unsigned char>(c))) raise(err::BadFileName);
    if (c == '*' || c == '?') {
      if (wildcards == Wildcards::Refused) raise(err::BadFileName);
      wild = true;
    }
    name += c;
  }
  path.trailingSeparator = !text.empty() && isSeparator(text.back());
  finishName();
  return path;
}

}  // namespace pix
