// The command-line switches: /D drop file directory, /L local log-on, /N node.
#include "common/text.h"
#include "door/session/config.h"
#include "door/session/door_session.h"
#include "platform/machine.h"

namespace door {

namespace {
constexpr std::uint8_t kSwitchChar = '/';
constexpr std::uint8_t kBackslash = '\\';
}  // namespace

// /D path, /L, /N node; later switches win; anything else is ignored.
void ParseSwitches() {
  session.DropFilePath.Clear();
  session.NodeSwitchGiven = false;
  for (int i = 1; i <= platform::ParamCount(); ++i) {
    common::Text param = common::UpperText(platform::ParamStr(i));
    if (param.Length() < 2 || param[0] != kSwitchChar) continue;
    common::Text value = param.Copy(2, common::Text::kMaxLength);
    switch (param[1]) {
      case 'D':
        session.DropFilePath = value;
        if (value.Last() != kBackslash) session.DropFilePath.Append(kBackslash);
        break;
      case 'L':
        session.DropFileType = kDropFileLocal;
        break;
      case 'N':
        session.NodeNumber = static_cast<std::uint8_t>(common::TextToInt(value));
        session.NodeSwitchGiven = true;
        break;
      default:
        break;
    }
  }
}

}  // namespace door
