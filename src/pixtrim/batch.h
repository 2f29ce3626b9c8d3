#pragma once
// A run over many files: each source (or each file a pattern matches) is
// compressed into the archive folder or pattern, on a pool of threads, with
// one line per file in the order given and a summary at the end.
#include <ostream>

#include "pixtrim/options.h"
#include "pixtrim/run.h"

namespace pixtrim {

// The exit status is the worst of the files' (see worse()).
int many(const Options& o, const Surroundings& env, std::ostream& out, std::ostream& err);

}  // namespace pixtrim
