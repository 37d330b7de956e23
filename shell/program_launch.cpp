// Running a program while the door steps aside: the local screen is saved, the
// port and the terminal are handed to the child, and both are taken back after.
#include <cstring>

#include "door/session/door_session.h"
#include "door/session/local_notice.h"
#include "host/fossil.h"
#include "platform/console/vectors.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"
#include "platform/program_rules.h"
#include "platform/console/vectors.h"
#include "shell/command_handlers.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr std::size_t kExWord = 3;  // "EX "
constexpr std::string_view kUnconfinedNotice = "VORLASK_JAIL: the kernel offers no Landlock, programs run unconfined";

// Once, when the jail is on but the kernel cannot confine: the sysop learns that
// programs run unconfined.
void TellIfUnconfined() {
  if (platform::TakeUnconfinedNotice()) door::WriteLocalNotice(kUnconfinedNotice);
}

}  // namespace

// EX: runs the rest of the line through the command interpreter, unless the sysop
// has turned EX off.
void ExecuteCommand(const Text& line) {
  if (!platform::ExAllowed()) {
    ShellWrite("~07Access denied~CR~CR");
    return;
  }
  const Text argument = line.Copy(kExWord, Text::kMaxLength);
  const std::string_view prefix = "/c ";
  if (prefix.size() + argument.Length() > kMaxCommandTail) {
    ReportCommandTooLong();
    return;
  }
  RunExternal(CommandInterpreter(), prefix + argument);
}

// Runs path with the command tail and waits; its outcome is not looked at.
void RunExternal(const Text& path, const Text& command_line) {
  TellIfUnconfined();
  SaveScreen();
  if (!door::session.LocalMode) host::FossilDeinit(door::session.ComPort);
  platform::console::HandBackVectors();
  int exit_code = 0;
  const ProgramRunner run = state.RunProgram != nullptr ? state.RunProgram : platform::dos::RunProgram;
  run(path, command_line.Copy(0, kMaxCommandTail), exit_code);
  platform::console::TakeOverVectors();
  if (!door::session.LocalMode) host::FossilInit(door::session.ComPort, door::session.BaudRate);
  RestoreScreen();
}

// Keeps the local screen's cells, attribute and cursor in the session record.
void SaveScreen() {
  const platform::TextScreen& screen = platform::Screen();
  door::session.SavedTextAttr = screen.TextAttr();
  door::session.SavedCursorX = static_cast<std::uint8_t>(screen.WhereX());
  door::session.SavedCursorY = static_cast<std::uint8_t>(screen.WhereY());
  std::memcpy(door::session.SavedScreen.data(), screen.VideoMemory(), door::session.SavedScreen.size());
}

// Puts the saved cells, attribute and cursor back.
void RestoreScreen() {
  platform::TextScreen& screen = platform::Screen();
  screen.SetTextAttr(door::session.SavedTextAttr);
  std::memcpy(screen.VideoMemory(), door::session.SavedScreen.data(), door::session.SavedScreen.size());
  screen.GotoXY(door::session.SavedCursorX, door::session.SavedCursorY);
}

// COMSPEC as the environment has it now.
Text CommandInterpreter() { return Text(platform::GetEnv("COMSPEC")); }

// A command line that would be cut runs nothing.
void ReportCommandTooLong() { ShellWrite("~07Command line too long~CR~CR"); }

}  // namespace shell
