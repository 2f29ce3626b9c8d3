// SET, PROMPT and PATH.
#include <cctype>
#include <string>

#include "platform/dos/command/commands/handlers.h"

namespace pix {

namespace {

// Edits the variables held in ctx.env, the one state these commands share. Each handler trims what
// was typed, then prints, erases or stores, and returns true on every path so that the processor
// goes on. SET upper-cases the names it stores, which lets PATH and PROMPT find them under their
// fixed upper-case keys.
std::string upperCased(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trimmed(std::string_view s) {
  const std::size_t begin = s.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = s.find_last_not_of(" \t");
  return std::string(s.substr(begin, end - begin + 1));
}

}  // namespace

bool cmdSet(CommandContext& ctx, const std::string& rest) {
  const std::string text = trimmed(rest);
  if (text.empty()) {
    for (const auto& [name, value] : ctx.env) ctx.line(name + "=" + value);
    return true;
  }
  // Without '=' eq is npos and substr takes the whole text as the name; the npos test below then
  // refuses it.
  const std::size_t eq = text.find('=');
  const std::string name = upperCased(trimmed(std::string_view(text).substr(0, eq)));
  if (eq == std::string::npos || name.empty()) {
    ctx.line("Syntax error");
    return true;
  }
  // Only the ends of the whole text were trimmed, so "a = b" stores " b" under "A". An empty
  // value, as in "a=", removes the variable.
  const std::string value = text.substr(eq + 1);
  if (value.empty())
    ctx.env.erase(name);
  else
    ctx.env[name] = value;
  return true;
}

bool cmdPrompt(CommandContext& ctx, const std::string& rest) {
  // The text as typed, blanks inside it kept; alone, the prompt goes back to C:\>.
  const std::string text = trimmed(rest);
  if (text.empty())
    ctx.env.erase("PROMPT");
  else
    ctx.env["PROMPT"] = text;
  return true;
}

bool cmdPath(CommandContext& ctx, const std::string& rest) {
  std::string text = trimmed(rest);
  if (!text.empty() && text[0] == '=') text = trimmed(std::string_view(text).substr(1));
  if (text.empty()) {
    auto it = ctx.env.find("PATH");
    if (it == ctx.env.end() || it->second.empty())
      ctx.line("No Path");
    else
      ctx.line("PATH=" + it->second);
    return true;
  }
  // A lone ";" stores an empty value instead of erasing the entry; the display above shows both as
  // "No Path".
  ctx.env["PATH"] = text == ";" ? std::string() : upperCased(text);
  return true;
}

}  // namespace pix
