#pragma once
// PATH in its two forms: the host's folders separated by ':', and DOS paths
// on mapped drives separated by ';'.
#include <string>
#include <vector>

#include "platform/dos/files/drive_map.h"

namespace pix {

class Dos;

// The DOS PATH that stands for a host PATH: each absolute host folder that
// lies on a mapped drive (the deepest drive folder holding it), upper case,
// in the host's order, once each. "/usr/local/bin:/usr/bin:/opt/x" with C=/
// and D=/opt gives "C:\USR\LOCAL\BIN;C:\USR\BIN;D:\X".
std::string dosSearchPath(const DriveMap& drives, const std::string& hostPath);

// The host folders a DOS PATH names, in its order; entries on drives that
// are not there (or not ready) are passed over.
std::vector<std::string> hostSearchFolders(Dos& dos, const std::string& dosPath);

}  // namespace pix
