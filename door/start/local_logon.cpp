// The local log-on: no drop file, the sysop types the name to use on the local
// keyboard, and the session runs without a serial port.
#include <algorithm>

#include "door/session/door_session.h"
#include "door/session/fatal_error.h"
#include "door/start/session_start.h"
#include "door/terminal/key_input.h"
#include "door/terminal/pipe_codes.h"
#include "platform/console/local_console.h"
#include "platform/console/text_screen.h"
#include "platform/machine.h"

namespace door {

namespace {
constexpr std::uint8_t kGraphicsAnsi = 3;
constexpr std::int16_t kLocalMinutes = 120;
constexpr std::uint64_t kMsPerMinute = 60 * 1000;
constexpr const char* kNoKeyboard = "No local keyboard for the local log-on (/L needs a terminal)";
constexpr const char* kKeyboardEnded = "The local keyboard ended at the name prompt of the local log-on";

// The sysop's answer to the name prompt; a keyboard that is not there or ends is a
// set-up error, and the inactivity limit holds while the prompt waits.
common::Text ReadLogonName() {
  const auto idle_limit_ms = static_cast<std::uint64_t>(std::max<std::int16_t>(session.InactivityMinutes, 1)) * kMsPerMinute;
  const platform::console::LineInput input = platform::console::ReadLine(idle_limit_ms);
  if (input.end == platform::console::LineEnd::kKeyboardGone) FatalDoorError(kKeyboardEnded);
  if (input.end == platform::console::LineEnd::kIdleTooLong) EndForInactivity();
  return input.text;
}
}  // namespace

// A positive first parameter names the node; then the name prompt and its answer.
void LocalLogon() {
  if (platform::ParamCount() >= 1) {
    auto node = static_cast<std::int16_t>(common::TextToInt(platform::ParamStr(1)));
    if (node > 0) session.NodeNumber = static_cast<std::uint8_t>(node);
  }
  session.LocalMode = true;
  session.GraphicsMode = kGraphicsAnsi;
  session.AnsiEnabled = true;
  session.TimeLimitMinutes = kLocalMinutes;
  if (platform::console::KeyboardGone()) FatalDoorError(kNoKeyboard);

  platform::Screen().NewLine();
  WritePipedLine("|09Running door locally|11....");
  // The name goes on its own so a long one never cuts the prompt around it.
  WritePiped("|11Enter your name |03[|05hit enter for ");
  WritePiped(session.SysopFirstName);
  if (!session.SysopLastName.Empty()) {
    WritePiped(" ");
    WritePiped(session.SysopLastName);
  }
  WritePipedLine("|03]");
  WritePiped("|15>|07 ");

  const common::Text line = ReadLogonName();
  if (line.Empty()) {
    session.UserFullName = session.SysopFirstName + " " + session.SysopLastName;
  } else {
    session.UserFullName = line;
  }
}

}  // namespace door
