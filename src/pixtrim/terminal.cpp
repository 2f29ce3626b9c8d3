// The terminal's colour capabilities from terminfo, asked only, nothing sent.
#include "pixtrim/terminal.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstring>

namespace pixtrim {

namespace {

std::string capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  // tigetstr has two ways to say no: null for a capability the terminal lacks, -1 for a name that
  // is no string capability. Both become empty.
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  return s;
}

std::string expand(const std::string& cap, int value) {
  if (cap.empty()) return "";
  const char* s = tiparm(cap.c_str(), value);
  return s ? s : "";
}

}  // namespace

std::string Colours::foreground(int colour) const { return expand(setForeground, colour); }
std::string Colours::background(int colour) const { return expand(setBackground, colour); }

Colours terminalColours(const char* term, bool noColour) {
  Colours c;
  if (noColour || term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return c;
  int err = 0;
  // The terminfo entry is only asked; nothing is sent to the terminal.
  if (setupterm(term, STDOUT_FILENO, &err) != OK) return c;
  // A missing number comes back negative, so the test for fewer than 8 covers it.
  const int n = tigetnum(const_cast<char*>("colors"));
  c.setForeground = capability("setaf");
  c.setBackground = capability("setab");
  c.reset = capability("sgr0");
  // The strings were copied above, because this frees the entry they came from.
  del_curterm(cur_term);
  // All or nothing: without reset, a colour once set could not be undone.
  if (n < 8 || c.setForeground.empty() || c.setBackground.empty() || c.reset.empty()) return Colours{};
  // A terminal with 256 colours is used as one with 16.
  c.count = n >= 16 ? 16 : 8;
  return c;
}

}  // namespace pixtrim
