#include <fstream>
#include <sstream>

#include "platform/console/console.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/command/commands/context.h"

namespace pix {

namespace {

// The lines of a batch file up to Ctrl-Z; CR LF or LF ends a line.
std::optional<std::vector<std::string>> batchLines(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  if (const std::size_t eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// Ctrl-C or Ctrl-Break between two lines: DOS's question, answered with Y
// (the batch ends) or N (it goes on); any other key is not an answer.
bool terminateBatch(CommandContext& ctx) {
  ctx.line("^C");
  ctx.print("Terminate batch job (Y/N)? ");
  for (;;) {
    const Key k = ctx.console.readKey();
    const char answer = char(k.ch & ~0x20);
    if (answer != 'Y' && answer != 'N') continue;
    ctx.line(std::string(1, answer));
    return answer == 'Y';
  }
}

}  // namespace

bool CommandProcessor::runBatch(std::string hostPath, std::vector<std::string> params) {
  CommandContext ctx{console_, dos_, *this, env_};
  const bool echoBefore = echo_;
  struct Depth {
    int& depth;
    bool& echo;
    bool before;
    ~Depth() {
      --depth;
      echo = before;
    }
  } depth{++batchDepth_, echo_, echoBefore};
  // A batch file that names another hands over to it and is not resumed:
  // a loop, not a recursion, so a batch that names itself runs on without
  // eating the stack.
  for (;;) {
    chainTo_.reset();
    const std::optional<std::vector<std::string>> lines = batchLines(hostPath);
    if (!lines) {
      ctx.line("Batch file missing");
      return true;
    }
    for (const std::string& raw : *lines) {
      if (console_.breakPressed() && terminateBatch(ctx)) return true;
      std::size_t begin = raw.find_first_not_of(" \t");
      if (begin == std::string::npos) continue;
      bool quiet = false;
      if (raw[begin] == '@') {
        quiet = true;
        ++begin;
      }
      const std::string line = expandBatchLine(raw.substr(begin), params, env_);
      if (line.empty() || line[0] == ':') continue;  // labels
      if (echo_ && !quiet) {
        ctx.print(prompt());
        ctx.line(line);
      }
      if (!execute(line)) return false;
      if (chainTo_) break;
    }
    if (!chainTo_) return true;
    hostPath = chainTo_->hostPath;
    params = std::move(chainTo_->params);
  }
}

}  // namespace pix
