#pragma once
// Where a file name or pattern typed to COPY, DEL, REN, MOVE or FOR leads on
// the host: its folder, and the files in it that the name stands for.
#include <string>
#include <vector>

namespace pix {

class Dos;

struct FileSet {
  char drive = 'C';
  std::string dosFolder;   // the folder part as typed, with its separator ("SUB\", "D:", "")
  std::string name;        // the last name as typed; "*.*" when the path names a folder
  std::string hostFolder;  // the host folder the name lies in; "" when there is none
  bool isFolder = false;   // the whole path names an existing folder
  bool wild() const;
  // Every file of the folder: the name is "*.*" (or "*", or the path is a folder).
  bool everything() const;
};

// Errors: RuntimeError 68 (no such drive), 71 (medium out), 64 (characters no
// name may hold), 2 (an empty name).
FileSet fileSet(Dos& dos, const std::string& typed);

// Host names of the files the set stands for in its folder: normal files
// only (not folders, not hidden dot-names, not links leading off the drive),
// sorted. A name without wildcards stands for the one file it names, hidden
// or not.
std::vector<std::string> matchingFiles(Dos& dos, const FileSet& named);

// A file of the set as DOS names it: the folder part as typed, then its name
// in code page 437.
std::string shownName(const FileSet& named, const std::string& hostName);

// The host path of a file in the set's folder.
std::string hostFile(const FileSet& named, const std::string& hostName);

// A host path is a folder (links followed).
bool isHostFolder(const std::string& hostPath);

// A host file that DOS sees as read-only: no one may write it by its mode
// (root could, but a read-only file must stay as it is whoever runs us).
bool isReadOnlyFile(const std::string& hostPath);

// Where a file of the host name `hostName` goes in the set's folder: the
// entry already there that DOS would take for it (any case), else a new
// name. Errors: RuntimeError 75 when that entry is a link leading off the
// drive.
std::string targetHostPath(Dos& dos, const FileSet& folder, const std::string& hostName);

// The set's folder in full, as DOS shows it: "C:\WORK\".
std::string fullDosFolder(Dos& dos, const FileSet& named);

}  // namespace pix
