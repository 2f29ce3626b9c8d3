// %0-%9 and %NAME% in a batch line.
#include <cctype>

#include "platform/dos/command/command_processor.h"
#include "platform/text.h"

namespace pix {

// Expands a line in a single left-to-right pass, so a percent sign inside an inserted value is not
// expanded again. With params {"A", "B"}, "%1%%" gives "B%"; a parameter or name that is not there
// leaves nothing.
std::string expandBatchLine(const std::string& line, const std::vector<std::string>& params,
                            const std::map<std::string, std::string>& env) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      out += line[i];
      continue;
    }
    if (i + 1 == line.size()) break;
    const char next = line[i + 1];
    if (next == '%') {
      out += '%';
      ++i;
    } else if (std::isdigit(static_cast<unsigned char>(next))) {
      const std::size_t n = std::size_t(next - '0');
      if (n < params.size()) out += params[n];
      ++i;
    } else if (const std::size_t close = line.find('%', i + 1); close != std::string::npos) {
      // Names are looked up in upper case, so env's keys must be upper case to match.
      const auto it = env.find(upperCase(line.substr(i + 1, close - i - 1)));
      if (it != env.end()) out += it->second;
      i = close;
    }
  }
  return out;
}

}  // namespace pix
