// Running a batch file line by line: its lines read as the PC did, CALL and GOTO
// within it, and the Ctrl-C question between lines.
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/console/console.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/command/commands/context.h"
#include "platform/dos/files/pc_text.h"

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
  // The processor works in code page 437, as the screen and the keys do.
  text = pcText(text);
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

// Batch files calling each other this deep have run away: DOS ran out of
// memory long before.
constexpr int kDeepestCall = 64;

}  // namespace

bool CommandProcessor::askTerminate(bool showBreak) {
  CommandContext ctx{console_, dos_, *this, env_};
  if (showBreak) ctx.line("^C");
  ctx.print("Terminate batch job (Y/N)? ");
  for (;;) {
    const Key k = console_.readKey();
    const char answer = char(k.ch & ~0x20);
    if (answer != 'Y' && answer != 'N') continue;
    ctx.line(std::string(1, answer));
    if (answer == 'Y') stopBatches_ = true;
    return answer == 'Y';
  }
}

bool CommandProcessor::breakAsked() {
  // A program that was interrupted has shown its "^C" on the way out.
  const bool childShowedIt = interrupted_;
  interrupted_ = false;
  if (childShowedIt) return askTerminate(false);
  return console_.breakPressed() && askTerminate();
}

bool CommandProcessor::runBatch(std::string hostPath, std::vector<std::string> params) {
  CommandContext ctx{console_, dos_, *this, env_};
  if (batchDepth_ >= kDeepestCall) {
    ctx.line("Insufficient memory");
    return true;
  }
  BatchFrame frame;
  struct Depth {
    CommandProcessor& p;
    bool echo;
    BatchFrame* outer;
    ~Depth() {
      p.frame_ = outer;
      if (--p.batchDepth_ == 0) {
        // ECHO OFF, like whatever stopped the batch files, holds for the
        // whole job, called files too, and ends with the last of them.
        p.echo_ = echo;
        p.stopBatches_ = false;
        p.interrupted_ = false;
      }
    }
  } depth{*this, echo_, frame_};
  ++batchDepth_;
  frame_ = &frame;
  // A batch file that names another hands over to it and is not resumed:
  // a loop, not a recursion, so a batch that names itself runs on without
  // eating the stack.
  for (;;) {
    chainTo_.reset();
    std::optional<std::vector<std::string>> lines = batchLines(hostPath);
    if (!lines) {
      ctx.line("Batch file missing");
      return true;
    }
    frame.lines = std::move(*lines);
    frame.next = 0;
    frame.params = std::move(params);
    while (frame.next < frame.lines.size() && !frame.ended) {
      if (stopBatches_) return true;
      if (breakAsked()) return true;
      const std::string& raw = frame.lines[frame.next++];
      std::size_t begin = raw.find_first_not_of(" \t");
      if (begin == std::string::npos) continue;
      bool quiet = false;
      if (raw[begin] == '@') {
        quiet = true;
        ++begin;
      }
      if (raw.compare(begin, 1, ":") == 0) continue;  // a label
      const std::string line = expandBatchLine(raw.substr(begin), frame.params, env_);
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      if (echo_ && !quiet) {
        ctx.line();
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
