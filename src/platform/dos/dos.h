#pragma once
// DOS as the Shell sees it, on a Linux host: drive letters mapped to host
// folders, one current drive and a current directory per drive, the usage log
// as file 1, LPT1. Every failure throws RuntimeError with the DOS number.
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/files/drive_map.h"
#include "platform/dos/files/log_reader.h"
#include "platform/dos/printer/printer.h"

namespace pix {

class Dos {
 public:
  // hostCwd: the host working directory at start; it becomes the current
  // drive and directory through the drive whose folder holds it (the deepest
  // such folder). Outside every drive: the first mapped drive, at its root.
  Dos(DriveMap drives, const std::string& hostCwd, PrinterSettings printer);
  ~Dos();

  // --- the operations the Shell uses ---------------------------------------
  // First matching normal file (not hidden, not a directory) of a DOS file
  // pattern (optional drive, path, wildcards * and ? in the last part), or "".
  // A path that cannot exist (a wildcard in a folder name) finds nothing.
  // A name spelt out with .EXE or .COM that no file has finds a host
  // executable of that name without the extension ("PIXTRIM.EXE" for pixtrim).
  // Errors: 68 no such drive, 64 characters no name may hold (| < > " and a
  // misplaced ':'), 71 medium out.
  std::string FindFile(const std::string& pattern);
  // "C:\TOOLS\GIF", "C:\" at a root. Errors: 5 not a letter, 68, 71.
  std::string CurrentDir();
  std::string CurrentDir(const std::string& drive);
  // First character only; "" does nothing. Errors: 5, 68, 71.
  void ChangeDrive(const std::string& text);
  // Sets the current directory of the drive the path names (the current drive
  // when it names none). Errors: 75 access refused or a file in the way,
  // 76 any other (missing, or a name no directory can have), 68, 71.
  void ChangeDir(const std::string& path);

  // File 1, the usage log. AtLogEnd and ReadLogLine with no file open: 5.
  void OpenLog(const std::string& path);  // 53, 76, 75, 68, 64, 55, 71
  bool AtLogEnd();                        // 57, 71
  // The next line; of a line longer than LogReader::kPieceBytes, its next piece.
  std::string ReadLogLine();  // 62, 57, 71, 72
  // The last ReadLogLine gave a piece, and the next one goes on with the
  // same line. Never fails.
  bool LogLineContinues() const;
  // Closes file 1 and ends the print job. Raises only what the print job met
  // at its end, after closing everything: 25 (its reader or spooler did not
  // finish in time, or the reader went away), 57 (the spooler exited with a
  // failure), 27 (the disk filled up under the last lines).
  void CloseFiles();
  // The same for leaving (the program's end, an abandoned activity): never
  // fails.
  void closeAll() noexcept;

  // Traces "Print TEXT" once the printer has taken the line (Printer::onPrinted).
  void PrinterPut(const std::string& text);  // 25, 27, 57

  // --- what the command processor and the wiring need ----------------------
  char currentDrive() const;  // 'A'..'Z'
  bool driveMapped(char letter) const;
  // Host folder of a drive's current directory (71 when the medium is out).
  std::string hostCurrentDir(char letter);
  // Host path for a DOS path: existing components resolved case-insensitively
  // (an exact match wins); components that do not exist are kept as typed.
  // `..` never climbs above the drive's folder. Errors: 68, 5, 71, 64, and 76
  // for a link that leads out of the drive's folder.
  std::string hostPath(const std::string& dosPath);
  // The same, but nullopt unless the whole path exists.
  std::optional<std::string> existingHostPath(const std::string& dosPath);
  // Whether a host path (a link, say) leads to a place inside the drive's
  // folder. Safe to call from several threads.
  bool insideDrive(char letter, const std::string& hostPath) const;
  // Current directory of a drive as DOS names (code page 437), for DIR's
  // header.
  std::vector<std::string> currentComponents(char letter) const;

  // Removable media: while out, every operation on the drive raises 71.
  void eject(char letter);
  void insert(char letter);
  bool mediumIn(char letter) const;

  Printer& printer() { return *printer_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Printer> printer_;
};

// Maps a host errno to the DOS number that DOS would have reported:
// ENOENT 76 (folder) or 53 (file), ENOTDIR 75, EACCES/EPERM 75, EIO 57, ...
int dosErrorForErrno(int e, bool wantFile);

}  // namespace pix
