// Set-up failures: the message in light red on the local screen only, two-tone
// beeps, exit code 1; and the details that name the file, its line and the value.
#include <string>

#include "door/session/caller_notice.h"
#include "door/session/fatal_error.h"
#include "door/session/local_notice.h"
#include "platform/console/local_console.h"
#include "platform/console/text_screen.h"
#include "platform/dos/dos.h"
#include "platform/exit_chain.h"
#include "platform/machine.h"

namespace door {

namespace {
constexpr std::uint8_t kLightRed = 12;
constexpr std::uint16_t kLowToneHz = 800;
constexpr std::uint16_t kHighToneHz = 1000;
constexpr std::uint32_t kToneMs = 100;
constexpr std::uint32_t kAfterTonesMs = 1000;
constexpr int kToneRounds = 2;
constexpr int kSetupFailureCode = 1;
constexpr std::size_t kShownValueLength = 40;
constexpr std::uint8_t kFirstPrintable = 32;
constexpr std::uint8_t kDeleteChar = 127;

// A value from a file between double quotes: control characters as dots, cut long.
std::string ShownValue(const common::Text& value) {
  std::string shown = "\"";
  for (std::size_t i = 0; i < value.Length() && i < kShownValueLength; ++i) {
    const auto c = static_cast<std::uint8_t>(value.View()[i]);
    shown += c < kFirstPrintable || c == kDeleteChar ? '.' : static_cast<char>(c);
  }
  if (value.Length() > kShownValueLength) shown += "...";
  return shown + "\"";
}
}  // namespace

// Writes a line on the local screen and the console's notice.
void WriteLocalNotice(std::string_view line) {
  platform::Screen().WriteLine(line);
  platform::console::Notice(line);
}

// Reports a set-up failure on the local screen and ends the program with code 1.
void FatalDoorError(const common::Text& message) { FatalDoorError(message, {}); }

// The set-up failure with its detail on the line below, when there is one.
void FatalDoorError(const common::Text& message, std::string_view detail) {
  platform::TextScreen& screen = platform::Screen();
  screen.SetTextColor(kLightRed);
  screen.NewLine();
  WriteLocalNotice(message.View());
  if (!detail.empty()) WriteLocalNotice(detail);
  // After the sysop's lines, so a terminal that is both the console and the
  // caller's channel (a BBS running the door on one pty) shows them as before.
  TellCallerTheDoorCannotStart();
  platform::Speaker& speaker = platform::Beeper();
  platform::Clock& clock = platform::SystemTime();
  for (int round = 0; round < kToneRounds; ++round) {
    speaker.Sound(kLowToneHz);
    clock.Delay(kToneMs);
    speaker.Sound(kHighToneHz);
    clock.Delay(kToneMs);
  }
  speaker.NoSound();
  clock.Delay(kAfterTonesMs);
  platform::Halt(kSetupFailureCode);
}

std::string SetUpFilePath(const common::Text& dos_path) {
  std::string host;
  if (platform::dos::ResolvePath(dos_path, host) == platform::dos::kOk) return host;
  if (platform::dos::ResolvePath(dos_path, host, true) != platform::dos::kOk) {
    return dos_path.Str() + " (its folder is not found on drive " + std::string(1, platform::dos::CurrentDrive()) +
           ":)";
  }
  // The name as the door looked for it (in either case), not as a new file's would be.
  const std::size_t backslash = dos_path.View().rfind('\\');
  const std::string_view name = backslash == std::string_view::npos ? dos_path.View() : dos_path.View().substr(backslash + 1);
  return host.substr(0, host.rfind('/') + 1) + std::string(name);
}

std::string LineDetail(const common::Text& dos_path, int line, const common::Text& value) {
  return SetUpFilePath(dos_path) + ", line " + std::to_string(line) + ": " + ShownValue(value);
}

std::string ShortFileDetail(const common::Text& dos_path, int lines, int needed) {
  return SetUpFilePath(dos_path) + " has only " + std::to_string(lines) + " lines (" + std::to_string(needed) +
         " are needed).";
}

std::string MissingFileDetail(const common::Text& dos_path) { return "Looked for " + SetUpFilePath(dos_path) + "."; }

}  // namespace door
