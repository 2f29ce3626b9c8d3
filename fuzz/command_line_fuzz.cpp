// Fuzz target of the DOS command line: splitting a line into its command word
// and the rest, its arguments with and without their quotes, and putting a
// batch file's parameters and settings into its lines.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/dos/command/command_processor.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Up to three lines: the command line, then the parameters (blank
  // separated) and one setting NAME=VALUE for the batch expansion.
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = input.find('\n', start);
    if (end == std::string::npos || parts.size() == 2) {
      parts.push_back(input.substr(start));
      break;
    }
    parts.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  parts.resize(3);
  const std::string& line = parts[0];

  const pix::CommandLine split = pix::splitCommand(line);
  // The rest is the line's tail without its leading blanks, and the word
  // comes before it.
  FUZZ_CHECK(split.rest.empty() || !blank(split.rest.front()));
  FUZZ_CHECK(line.size() >= split.rest.size() && line.ends_with(split.rest));
  FUZZ_CHECK(split.word.size() + split.rest.size() <= line.size());
  FUZZ_CHECK(line.find(split.word) != std::string::npos);

  const std::vector<std::string> args = pix::splitArguments(split.rest);
  const std::vector<std::string> params = pix::batchParameters(split.rest);
  FUZZ_CHECK(args.size() == params.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    FUZZ_CHECK(args[i].find('"') == std::string::npos);
    FUZZ_CHECK(pix::unquoted(params[i]) == args[i]);
    FUZZ_CHECK(!params[i].empty());
  }
  // A parameter read again as a line is the one word it was.
  for (const std::string& p : params) FUZZ_CHECK(pix::batchParameters(p) == std::vector<std::string>{p});

  std::vector<std::string> batchParams{"NAME.BAT"};
  for (const std::string& p : pix::batchParameters(parts[1])) batchParams.push_back(p);
  std::map<std::string, std::string> env;
  if (const std::size_t eq = parts[2].find('='); eq != std::string::npos) {
    std::string name = parts[2].substr(0, eq);
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    env[name] = parts[2].substr(eq + 1);
  }
  const std::string expanded = pix::expandBatchLine(line, batchParams, env);
  if (line.find('%') == std::string::npos) FUZZ_CHECK(expanded == line);
  // Each % item gives at most its longest value.
  std::size_t longest = 0;
  for (const std::string& p : batchParams) longest = std::max(longest, p.size());
  for (const auto& [name, value] : env) longest = std::max(longest, value.size());
  std::size_t percents = 0;
  for (char c : line) percents += c == '%';
  FUZZ_CHECK(expanded.size() <= line.size() + percents * longest);
  // Doubled percent signs are literal: a line of only those halves.
  if (!line.empty() && line.find_first_not_of('%') == std::string::npos && line.size() % 2 == 0)
    FUZZ_CHECK(expanded == std::string(line.size() / 2, '%'));
  return 0;
}
