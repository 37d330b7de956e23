// ShellWrite: the shell's tilde markup. "~" and two digits set the foreground
// colour, "~CR" ends the line; the control character 2 and two digits move the
// cursor to a column of the current row. Every code start swallows the two
// characters after it.
#include "door/terminal/colours.h"
#include "door/terminal/writers.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr std::uint8_t kTilde = '~';
constexpr std::uint8_t kColumnCode = 0x02;

// Whether the character starts a code.
bool IsCodeStart(std::uint8_t c) { return c == kTilde || c == kColumnCode; }

// Whether the characters at i+1 and i+2 exist and are both digits.
bool DigitsFollow(const Text& s, std::size_t i) {
  return i + 2 < s.Length() && common::IsDigit(s[i + 1]) && common::IsDigit(s[i + 2]);
}

// The two digits after position i as a number 0 to 99.
std::uint8_t TwoDigitsAt(const Text& s, std::size_t i) {
  return static_cast<std::uint8_t>((s[i + 1] - '0') * 10 + (s[i + 2] - '0'));
}

// Whether one of the two characters before position i starts a code.
bool Swallowed(const Text& s, std::size_t i) {
  return (i >= 1 && IsCodeStart(s[i - 1])) || (i >= 2 && IsCodeStart(s[i - 2]));
}

// Writes one character on its own.
void WriteOne(std::uint8_t c) {
  Text one;
  one.Append(c);
  door::DoorWrite(one);
}

// A "~" code: colour, line end, or the tilde itself.
void TildeCode(const Text& s, std::size_t i) {
  if (DigitsFollow(s, i)) {
    door::SetForeground(TwoDigitsAt(s, i));
  } else if (i + 2 < s.Length() && common::UpperChar(s[i + 1]) == 'C' && common::UpperChar(s[i + 2]) == 'R') {
    door::DoorWriteLine("");
  } else {
    WriteOne(kTilde);
  }
}

// A column code: the cursor to that column of the row it stands on, or the
// character itself.
void ColumnCode(const Text& s, std::size_t i) {
  if (DigitsFollow(s, i)) {
    door::DoorGotoColumn(TwoDigitsAt(s, i));
  } else {
    WriteOne(kColumnCode);
  }
}

}  // namespace

// Writes s to both sides, one character per write, acting on the codes.
void ShellWrite(const Text& s) {
  for (std::size_t i = 0; i < s.Length(); ++i) {
    const std::uint8_t c = s[i];
    if (c == kTilde) {
      TildeCode(s, i);
    } else if (c == kColumnCode) {
      ColumnCode(s, i);
    } else if (!Swallowed(s, i)) {
      WriteOne(c);
    }
  }
}

// Markup, a name that is no markup, markup: a name a caller chose (a folder, an
// alias such as PROGRA~1) can neither change colour nor forge a line.
void ShellWriteWithName(const Text& before, const Text& name, const Text& after) {
  ShellWrite(before);
  door::DoorWrite(name);
  ShellWrite(after);
}

}  // namespace shell
