#pragma once
// What the platform reads from the environment. The Shell itself reads no
// arguments and no configuration file.
#include <string>

#include "platform/dos/files/drive_map.h"
#include "platform/dos/printer/printer.h"

namespace pix {

enum class ConsoleKind { Automatic, Window, Terminal, Headless };

struct Settings {
  ConsoleKind console = ConsoleKind::Automatic;
  DriveMap drives;
  PrinterSettings printer;
  std::string comspec;  // "" = the built-in command processor
  // The DOS PATH to start with: PIXSHELL_PATH, else the host's PATH folders
  // that lie on mapped drives.
  std::string dosPath;
  std::string keysFile;  // headless key script
  std::string snapDir;
  std::string traceFile;
  std::string recordFile;  // the session's keys, as a key script
  std::string castFile;    // the session as an animated GIF
  // With the default drives an installed Shell finds the compressor beside
  // itself: the letter of the drive added for the program's own folder when
  // that folder holds one, else 0. Drives the user maps are left as they are.
  char compressorDrive = 0;

  // Throws std::invalid_argument with one clear line for a malformed setting.
  // programFolder: the host folder the running program lies in ("" = none).
  static Settings fromEnvironment(const std::string& programFolder = "");
};

// The files the headless console is given, checked before start-up: each
// throws std::invalid_argument with one clear line naming the setting.
// The key script's text: a file or a pipe of at most kLongestKeyScriptBytes bytes
// (a folder, a device or an endless pipe is refused).
inline constexpr std::size_t kLongestKeyScriptBytes = 16 << 20;
std::string readKeyScript(const std::string& path);
// A folder that snapshots can be written into.
void checkSnapshotFolder(const std::string& path);

}  // namespace pix
