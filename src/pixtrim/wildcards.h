#pragma once
// DOS wildcards in the names given on the command line: a source such as
// C:\GIFS\*.GIF (a host folder and a pattern by the time it gets here)
// stands for every file it matches, and an archive such as OUT/*.GIF gives
// each file its name the way COPY does.
#include <string>
#include <vector>

namespace pixtrim {

bool hasWildcards(const std::string& name);

// `*` for any run of characters, `?` for one, in either case, as DOS
// matches; "*.*" takes names without a dot too.
bool dosMatch(const std::string& pattern, const std::string& name);

// The regular files in folderOf(pattern) whose names match its last
// component, by name in either case; hidden names only for a pattern that
// starts with a dot, links only to files inside the folder. Empty when
// nothing matches or the folder cannot be read.
std::vector<std::string> matchingFiles(const std::string& pattern);

// The name COPY gives a copy of `source` under `pattern`: each `?` takes the
// source's character at its place, `*` the rest of the source's name (or of
// its extension, after a dot), anything else stands as typed.
std::string copyName(const std::string& pattern, const std::string& source);

}  // namespace pixtrim
