// Paths as the user is shown them (from the program's folder or ~), fitted to the
// screen's columns.
#include "pixtrim/paths.h"

#include <algorithm>
#include <filesystem>
#include <vector>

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

// A path being shortened: the folders before the name, and how many of
// them, from the second on, have given way to "...".
struct Shortened {
  std::vector<std::string> folders;
  std::string name;
  std::size_t dropped = 0;
  bool firstDropped = false;
  bool bare = false;        // the name alone
  bool folderOnly = false;  // "small/": the name is the source's, as cp takes it
  std::size_t nameRoom = std::string::npos;

  explicit Shortened(const std::string& path) {
    std::size_t at = 0;
    for (std::size_t slash; (slash = path.find('/', at)) != std::string::npos; at = slash + 1)
      folders.push_back(path.substr(at, slash - at));
    name = path.substr(at);
    // From the root, the first folder is "/srv", not an empty one.
    if (folders.size() >= 2 && folders[0].empty()) {
      folders[1] = "/" + folders[1];
      folders.erase(folders.begin());
    }
  }
  std::string shownName() const {
    if (name.size() <= nameRoom) return name;
    const std::size_t dot = name.rfind('.');
    const std::string ext = dot != std::string::npos && dot > 0 && name.size() - dot <= 5 ? name.substr(dot) : "";
    const std::size_t keep = nameRoom > ext.size() + 3 ? nameRoom - ext.size() - 3 : 1;
    const std::string stem = name.substr(0, name.size() - ext.size());
    // A cut inside a character would leave bytes no viewer can show.
    std::size_t head = std::min((keep + 1) / 2, stem.size()), tail = stem.size() - std::min(keep / 2, stem.size());
    while (head > 0 && head < stem.size() && continuation(static_cast<unsigned char>(stem[head]))) --head;
    while (tail < stem.size() && continuation(static_cast<unsigned char>(stem[tail]))) ++tail;
    return stem.substr(0, head) + "..." + stem.substr(tail) + ext;
  }
  std::string text() const {
    std::string out;
    if (!folders.empty() && !bare) {
      if (firstDropped) {
        out = ".../";
      } else {
        out = folders[0] + "/";
        if (dropped > 0) out += ".../";
        for (std::size_t i = 1 + dropped; i < folders.size(); ++i) out += folders[i] + "/";
      }
    }
    if (folderOnly && !out.empty()) return out;
    return out + shownName();
  }
  // One step shorter, if there is one.
  bool shorten() {
    if (!firstDropped && 1 + dropped < folders.size()) {
      ++dropped;
      return true;
    }
    if (!firstDropped && !folders.empty() && (folders.size() > 1 || folders[0].size() > 3)) {
      firstDropped = true;
      return true;
    }
    return false;
  }
};

}  // namespace

std::string fittedJob(const std::string& source, const std::string& archive, std::size_t room) {
  Shortened src(source), arc(archive);
  const auto size = [&] { return src.text().size() + 4 + arc.text().size(); };
  // An archive of the source's name is known by its folder.
  if (size() > room && arc.name == src.name && !arc.folders.empty()) arc.folderOnly = true;
  while (size() > room) {
    Shortened& longer = src.text().size() >= arc.text().size() ? src : arc;
    Shortened& other = &longer == &src ? arc : src;
    if (!longer.shorten() && !other.shorten()) break;
  }
  if (size() > room) {
    // Only the names are left to give: the folders go altogether, a name
    // that fits in half the room stays whole, and the other takes the rest.
    src.bare = arc.bare = true;
    arc.folderOnly = false;
    const std::size_t names = room > 4 ? room - 4 : 0;
    if (src.name.size() + arc.name.size() > names) {
      Shortened& shorter = src.name.size() <= arc.name.size() ? src : arc;
      Shortened& longer = &shorter == &src ? arc : src;
      if (shorter.name.size() <= names / 2) {
        longer.nameRoom = std::max<std::size_t>(names - shorter.name.size(), 9);
      } else {
        src.nameRoom = arc.nameRoom = std::max<std::size_t>(names / 2, 9);
      }
    }
  }
  return src.text() + " -> " + arc.text();
}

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
                     const std::string& home, std::size_t room) {
  const std::string arc =
      folderOf(archive) == folderOf(source) ? printable(nameOf(archive)) : shownPath(archive, programDir, home);
  return fittedJob(shownPath(source, programDir, home), arc, room);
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
