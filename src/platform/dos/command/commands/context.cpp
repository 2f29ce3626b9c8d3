// What a command may do to the screen and how a DOS error number reads there.
#include "platform/dos/command/commands/context.h"

#include "platform/console/console.h"
#include "platform/runtime_error.h"

namespace pix {

// Puts command output on the emulated screen and words errors for it. print() feeds the teletype
// byte by byte and line() ends the row with CR LF; glyphLine() draws its text as glyphs but still
// ends through line(). report() looks up an exception's number with dosMessage() and prints the
// result as one line.
void CommandContext::print(std::string_view text) {
  // Unsigned, so that codes from 128 up do not turn negative.
  for (unsigned char c : text) console.teletype(c);
}

void CommandContext::line(std::string_view text) {
  print(text);
  console.teletype('\r');
  console.teletype('\n');
}

void CommandContext::glyphLine(std::string_view text) {
  for (unsigned char c : text) console.teletypeGlyph(c);
  line();
}

void CommandContext::report(const RuntimeError& e) { line(dosMessage(e.number())); }

std::string dosMessage(int number) {
  switch (number) {
    case err::FileNotFound: return "File not found";
    case err::PathNotFound: return "Path not found";
    case err::PathFileAccess:
    case err::PermissionDenied: return "Access denied";
    case err::DeviceUnavailable: return "Invalid drive specification";
    case err::DiskNotReady: return "Drive not ready";
    case err::BadFileName: return "Invalid filename or path";
    case err::DeviceIO:
    case err::DiskMedia: return "General failure";
    case err::OutOfMemory: return "Insufficient memory";
    default: return errorText(number);
  }
}

}  // namespace pix
