#pragma once
// DOS file name patterns, widened to long host names: the name and the
// pattern each split at their last dot into a base and an extension, each
// half matched on its own without regard to case; '*' stands for any run of
// characters, '?' for exactly one. "*" alone means "*.*", everything.
#include <string>

namespace pix {

bool hasWildcards(const std::string& name);
bool matchesPattern(const std::string& name, const std::string& pattern);

// The name a file gets from a new name with wildcards (REN *.TXT *.BAK,
// COPY A.* B.*), half by half: '?' keeps the character in its place, '*'
// keeps the rest of the half, any other character replaces. A pattern
// without a dot leaves no extension.
std::string applyNamePattern(const std::string& name, const std::string& pattern);

}  // namespace pix
