// The numbered run-time error and the text of each number.
#include "platform/runtime_error.h"

namespace pix {

// Turns an error number into its DOS text and builds the exception that carries both. An unlisted
// number gets "Unprintable error" instead of failing, so a RuntimeError can be made from any int.
const char* errorText(int number) {
  switch (number) {
    case 5: return "Illegal function call";
    case 7: return "Out of memory";
    case 24: return "Device timeout";
    case 25: return "Device fault";
    case 27: return "Out of paper";
    case 53: return "File not found";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 62: return "Input past end of file";
    case 64: return "Bad file name";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk-media error";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
  }
}

// Number 53 gives "File not found (53)". The text is built here and kept, so that what() can be
// noexcept and merely hand out a pointer.
RuntimeError::RuntimeError(int number)
    : number_(number), text_(std::string(errorText(number)) + " (" + std::to_string(number) + ")") {}

}  // namespace pix
