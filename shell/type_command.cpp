// TYPE: shows one text file to both sides through the door's paged display, the
// More prompt after every 23 lines. The name goes through the drive map as every
// other built-in's does (case ignored, 8.3 aliases, never out of the drive).
#include "door/session/door_session.h"
#include "door/terminal/text_display.h"
#include "platform/dos/dos.h"
#include "shell/command_handlers.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr std::size_t kTypeWord = 4;  // "TYPE"

// Why a name cannot be shown, in the shell's message form.
void ReportNotShown(std::uint16_t error) {
  switch (error) {
    case platform::dos::kAccessDenied: ShellWrite("~07Access denied~CR~CR"); break;
    case platform::dos::kInvalidDrive: ShellWrite("~07Invalid drive specification~CR~CR"); break;
    default: ShellWrite("~07File not found~CR~CR"); break;
  }
}

}  // namespace

// TYPE name: the file page by page; a folder, a missing file or no name is reported.
void TypeCommand(const Text& line) {
  const Text name = common::Trim(line.Copy(kTypeWord, Text::kMaxLength));
  if (name.Empty()) {
    ShellWrite("~07Required parameter missing~CR~CR");
    return;
  }
  if (name.Contains(" ")) {
    ShellWrite("~07Too many parameters~CR~CR");
    return;
  }
  // Opened once here to tell a folder from a missing file; the display opens it again.
  platform::dos::File file;
  if (const std::uint16_t error = file.OpenRead(name)) {
    ReportNotShown(error);
    return;
  }
  file.Close();
  door::session.MorePromptText = kMorePrompt;
  door::ShowTextFile(name, true);
  ShellWrite("~CR");
}

}  // namespace shell
