// JobForm: the example panel, then the source and archive fields with their checks;
// it ends in the command builder, the main menu or the error trap.
#include "job/job_form.h"

#include <vector>

#include "core/error_trap.h"
#include "core/restart.h"
#include "core/shell_context.h"
#include "job/command_builder.h"
#include "platform/text.h"
#include "screen/colours.h"
#include "screen/dialog_panel.h"
#include "screen/placed_text.h"

namespace pix {

namespace {

const std::vector<PlacedText> kLabels = {
    {2, 27, kYellow, " PIXTRIM SHELL - KMQUARN"}, {5, 5, kYellow, "SOURCE DRIVE: "},
    {6, 5, kYellow, "SOURCE DIRECTORY: "},        {7, 5, kYellow, "FILENAME TO PROCESS:"},
    {5, 45, kYellow, "ARCHIVE DRIVE: "},          {6, 45, kYellow, "ARCHIVE DIRECTORY: "},
    {7, 45, kYellow, "ARCHIVE FILENAME: "},
};
const std::vector<PlacedText> kExample = {
    {14, 30, kWhite, " - example - "},
    {15, 5, kWhite, "SOURCE DRIVE: "},
    {16, 5, kWhite, "SOURCE DIRECTORY: "},
    {17, 5, kWhite, "FILENAME TO PROCESS:"},
    {15, 45, kWhite, "ARCHIVE DRIVE: "},
    {16, 45, kWhite, "ARCHIVE DIRECTORY: "},
    {17, 45, kWhite, "ARCHIVE FILENAME: "},
    {15, 19, kYellow, "C"},
    {16, 23, kYellow, "anydir\\subdir"},
    {17, 27, kYellow, "giffile.gif"},
    {15, 59, kYellow, "E"},
    {16, 63, kYellow, "anydir\\subdir"},
    {17, 63, kYellow, "anyname.gif"},
    {23, 5, kYellow, "To return to main menu before input hit (x)"},
    {5, 18, kWhite, "_"},
};

void at(Services& sys, int row, int column, const std::string& text) {
  sys.MoveCursor(row, column);
  sys.PutLine(text);
}

std::string readFieldAt(Services& sys, int row, int column) {
  sys.MoveCursor(row, column);
  return sys.ReadField();
}

// A hint in white for a second, then blanks over it and the field again.
std::string hintAndAskAgain(Services& sys, int row, int column, const char* hint, int blanks) {
  sys.SetColours(kWhite, kBlue);
  at(sys, row, column, hint);
  sys.Pause(1);
  sys.SetColours(kYellow, kBlue);
  at(sys, row, column, std::string(blanks, ' '));
  return readFieldAt(sys, row, column);
}

bool badName(const std::string& file) {
  return file.find('\\') != std::string::npos || file.find('.') == std::string::npos;
}
}  // namespace

void JobForm(ShellContext& ctx, const std::string& optionLetter, const std::string& ToolDrive,
             const std::string& ToolDir, const std::string& MethodDigit) {
  Services& sys = ctx.sys;
  armErrorTrap(ctx);
  sys.armKeyTrap(MenuKeyHandler);
  sys.SetColours(kYellow, kBlue);
  sys.ClearScreen();
  drawPlacedTexts(sys, kBlue, kLabels);
  DialogPanel(sys, kExamplePanel, std::nullopt);
  drawPlacedTexts(sys, kBlue, kExample);

  JobSpec job;
  job.SourceDrive = lowerCase(sys.WaitKey());
  if (job.SourceDrive == "x" || job.SourceDrive == "\r") return;
  sys.ChangeDrive(job.SourceDrive);
  sys.ChangeDrive(ToolDrive);
  sys.SetColours(kYellow, kBlue);
  at(sys, 5, 18, upperCase(job.SourceDrive));

  job.SourceDir = readFieldAt(sys, 6, 22);
  while (!job.SourceDir.empty() && job.SourceDir[0] == '\\')
    job.SourceDir = hintAndAskAgain(sys, 6, 22, "directory\\subdirectory", 22);

  job.SourceFile = readFieldAt(sys, 7, 25);
  std::string sourcePath = JobPath(job.SourceDrive, job.SourceDir, job.SourceFile);
  // The path tested is the one last built: a name typed after "no such file "
  // is looked at for its form first, with the old path still standing.
  // Both halves of the test are evaluated every time (no short cut): the
  // file is looked for even when the name already fails, so the search and
  // any error it raises come at the same point of every pass.
  const auto askAgain = [&] {
    const bool bad = badName(job.SourceFile);
    const bool missing = sys.FindFile(sourcePath).empty();
    return bad || missing;
  };
  while (askAgain()) {
    if (badName(job.SourceFile) || job.SourceFile.find(".gif") == std::string::npos)
      job.SourceFile = hintAndAskAgain(sys, 7, 25, " name.gif", 16);
    sourcePath = JobPath(job.SourceDrive, job.SourceDir, job.SourceFile);
    if (sys.FindFile(sourcePath).empty()) job.SourceFile = hintAndAskAgain(sys, 7, 25, "no such file ", 16);
  }

  sys.SetColours(kWhite, kBlue);
  at(sys, 5, 59, "_");
  job.ArchiveDrive = sys.WaitKey();
  sys.ChangeDrive(job.ArchiveDrive);
  sys.ChangeDrive(ToolDrive);
  sys.SetColours(kYellow, kBlue);
  at(sys, 5, 59, upperCase(job.ArchiveDrive));
  job.ArchiveDir = readFieldAt(sys, 6, 62);
  job.ArchiveFile = readFieldAt(sys, 7, 62);

  BuildCommand(sys, ToolDrive, ToolDir, job, optionLetter, MethodDigit);
}

}  // namespace pix
