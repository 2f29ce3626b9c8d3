// The compressor's command line for a job, and RunCompressor, which runs it through
// the command processor and waits for a key.
#include "job/command_builder.h"

#include "platform/services.h"

namespace pix {

// Joins a job's fields into the compressor's command line and runs it on the shell's screen.
// BuildCommand has CompressorCommand make the line, with both paths from JobPath, and hands it to
// RunCompressor. The option letter travels beside the finished line because it also decides
// whether the timing note is shown.
std::string JobPath(const std::string& drive, const std::string& dir, const std::string& file) {
  return dir.empty() ? drive + ":\\" + file : drive + ":\\" + dir + "\\" + file;
}

std::string CompressorCommand(const JobSpec& job, const std::string& optionLetter,
                              const std::string& MethodDigit) {
  // Only "m" takes the digit: "m" with "2" gives "-m2", while "s" gives "-s" whatever the digit.
  const std::string option = optionLetter == "m" ? "-m" + MethodDigit : "-" + optionLetter;
  return "pixtrim " + option + " " + JobPath(job.SourceDrive, job.SourceDir, job.SourceFile) + " " +
         JobPath(job.ArchiveDrive, job.ArchiveDir, job.ArchiveFile);
}

void BuildCommand(Services& sys, const std::string& ToolDrive, const std::string& ToolDir, const JobSpec& job,
                  const std::string& optionLetter, const std::string& MethodDigit) {
  RunCompressor(sys, CompressorCommand(job, optionLetter, MethodDigit), optionLetter, ToolDrive, ToolDir);
}

void RunCompressor(Services& sys, const std::string& command, const std::string& optionLetter,
                   const std::string& ToolDrive, const std::string& /*ToolDir*/) {
  sys.ClearScreen();
  sys.SetColours(14, 1);
  if (optionLetter != "s") {
    sys.MoveCursor(10, 8);
    sys.PutLine("THE TIME IT TAKES TO COMPRESS AN IMAGE DEPENDS ON THE COMPLEXITY OF ");
    sys.MoveCursor(11, 8);
    sys.PutLine("THE IMAGE YOU ARE COMPRESSING.");
  }
  sys.RunCommand(command);
  // The key wait keeps the command's output on screen until it has been read.
  sys.MoveCursor(23, 20);
  sys.PutLine("hit any key to continue");
  sys.WaitKey();
  sys.ChangeDrive(ToolDrive);
}

}  // namespace pix
