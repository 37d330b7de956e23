// The door kit's pipe-code markup: "|" and the two characters after it select a
// foreground (01-15) or background (16-23) colour or end the line ("CR"); a bar
// that starts no code is written as it stands.
#include "door/terminal/pipe_codes.h"

#include "common/text.h"
#include "door/terminal/colours.h"
#include "door/terminal/writers.h"

namespace door {

namespace {

constexpr std::uint8_t kCodeStart = '|';
constexpr std::size_t kCodeLength = 3;  // the bar and two characters
constexpr std::int32_t kFirstForegroundCode = 1;
constexpr std::int32_t kLastForegroundCode = 15;
constexpr std::int32_t kFirstBackgroundCode = 16;
constexpr std::int32_t kLastBackgroundCode = 23;

// Acts on a numbered code: a foreground, a background, or nothing.
void ApplyColourCode(std::int32_t n) {
  if (n >= kFirstForegroundCode && n <= kLastForegroundCode) {
    SetForeground(static_cast<std::uint8_t>(n));
  } else if (n >= kFirstBackgroundCode && n <= kLastBackgroundCode) {
    SetBackground(static_cast<std::uint8_t>(n - kFirstBackgroundCode));
  }
}

}  // namespace

// Writes s to both sides one character at a time, acting on pipe codes.
void WritePiped(const common::Text& s) {
  std::size_t i = 0;
  while (i < s.Length()) {
    const std::uint8_t c = s.At(i);
    if (c != kCodeStart) {
      DoorWrite(common::Text(static_cast<char>(c)));
      ++i;
      continue;
    }
    const std::string_view code = s.View().substr(i + 1, kCodeLength - 1);
    if (code == "CR") {
      DoorNewLine();
      i += kCodeLength;
    } else if (!code.empty() && common::IsNumberText(code)) {
      ApplyColourCode(common::TextToInt(code));
      i += kCodeLength;
    } else {
      DoorWrite(common::Text(static_cast<char>(kCodeStart)));
      ++i;
    }
  }
}

// WritePiped, then a line end.
void WritePipedLine(const common::Text& s) {
  WritePiped(s);
  DoorNewLine();
}

}  // namespace door
