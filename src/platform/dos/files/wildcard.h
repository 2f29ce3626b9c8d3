#pragma once
// DOS file name patterns, widened to long host names: the name and the
// pattern each split at their last dot into a base and an extension, each
// half matched on its own without regard to case; '*' stands for any run of
// characters, '?' for exactly one. "*" alone means "*.*", everything.
#include <string>

namespace pix {

bool hasWildcards(const std::string& name);
bool matchesPattern(const std::string& name, const std::string& pattern);

}  // namespace pix
