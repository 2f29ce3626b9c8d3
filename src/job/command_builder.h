#pragma once
// Building and running one compressor command line: "pixtrim", the switch, the two paths.
#include <string>

#include "job/job_record.h"

namespace pix {
class Services;

// The compressor's command line for one job: "pixtrim", the switch and the two
// paths, joined by single blanks exactly as typed (no quoting).
std::string CompressorCommand(const JobSpec& job, const std::string& optionLetter, const std::string& MethodDigit);

// Builds the command line and runs it; control then goes back to the main
// menu, never to the caller.
void BuildCommand(Services& sys, const std::string& ToolDrive, const std::string& ToolDir, const JobSpec& job,
                  const std::string& optionLetter, const std::string& MethodDigit);

// Clears the screen, shows the timing note, runs the line, waits for a key and
// makes the compressor's drive current again.
void RunCompressor(Services& sys, const std::string& command, const std::string& optionLetter,
                   const std::string& ToolDrive, const std::string& ToolDir);

}  // namespace pix
