#include "pixtrim/paths.h"

#include <filesystem>

#include "pixtrim/files.h"

namespace pixtrim {

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// "rest" when `path` lies in `folder`, nullptr-like empty marker otherwise.
bool below(const std::string& path, const std::string& folder, std::string& rest) {
  if (folder.empty() || folder == "/") return false;
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  if (path.size() <= f.size() + 1 || path.compare(0, f.size(), f) != 0 || path[f.size()] != '/') return false;
  rest = path.substr(f.size() + 1);
  return true;
}

}  // namespace

std::string absolutePath(const std::string& path, const std::string& cwd) {
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(cwd) / p;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string shownPath(const std::string& absolute, const std::string& programDir, const std::string& home) {
  std::string rest;
  if (below(absolute, programDir, rest)) return printable(rest);
  if (below(absolute, home, rest)) return printable("~/" + rest);
  return printable(absolute);
}

std::string shownJob(const std::string& source, const std::string& archive, const std::string& programDir,
                     const std::string& home) {
  const std::string arc =
      folderOf(archive) == folderOf(source) ? printable(nameOf(archive)) : shownPath(archive, programDir, home);
  return shownPath(source, programDir, home) + " -> " + arc;
}

std::size_t columns(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += !continuation(c);
  return n;
}

std::string fitLeft(const std::string& text, std::size_t room) {
  if (columns(text) <= room) return text;
  if (room <= 3) return std::string(room, '.');
  std::size_t keep = room - 3, at = text.size();
  while (keep > 0 && at > 0) {
    --at;
    if (!continuation(static_cast<unsigned char>(text[at]))) --keep;
  }
  return "..." + text.substr(at);
}

std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out += (c < 0x20 || c == 0x7F) ? '?' : char(c);
  return out;
}

}  // namespace pixtrim
