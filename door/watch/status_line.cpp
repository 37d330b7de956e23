// The sysop's status line on row 25, written straight into video memory, and the
// end of the session when the time allowance is used up.
#include "door/watch/status_line.h"

#include <algorithm>

#include "door/session/door_session.h"
#include "door/terminal/cursor_shape.h"
#include "door/terminal/key_input.h"
#include "door/terminal/writers.h"
#include "door/watch/time_accounting.h"
#include "host/fossil.h"
#include "host/node_monitor.h"
#include "platform/console/local_console.h"
#include "platform/console/text_screen.h"
#include "platform/exit_chain.h"
#include "platform/machine.h"

namespace door {

namespace {

constexpr std::uint8_t kStatusRow = 25;
constexpr std::uint8_t kSeparatorColour = 3;  // cyan dots between the fields
constexpr char kDot = '\xFA';                 // the small centred dot of the PC character set

constexpr std::uint8_t kNodeColumn = 1;
constexpr std::uint8_t kNodeDotColumn = 10;
constexpr std::uint8_t kNameColumn = 12;
constexpr std::uint8_t kChatSeparatorColumn = 43;
constexpr std::uint8_t kChatHintColumn = 46;
constexpr std::uint8_t kTimeSeparatorColumn = 59;
constexpr std::uint8_t kTimeLabelColumn = 62;
constexpr std::uint8_t kMinutesColumn = 73;

constexpr std::int16_t kMostMinutesShown = 999;
constexpr std::uint8_t kPlainColour = 7;  // light grey on black, the terminal's own look

// A row of 80 blanks.
common::Text BlankRow() {
  common::Text blank_row;
  for (int column = 1; column <= platform::TextScreen::kColumns; ++column) blank_row.Append(' ');
  return blank_row;
}

// The whole frame: cleared row, node, name, chat hint and time label, in this
// order so that a later text covers an earlier one where they overlap. A node
// number of three digits moves its dot and the name one column on.
void DrawStatusFrame() {
  const std::uint8_t fg = session.StatusForeground;
  const std::uint8_t bg = session.StatusBackground;
  PutStatusText(1, kStatusRow, BlankRow(), fg, bg);
  const common::Text node = " Node #" + common::IntToText(session.NodeNumber);
  const auto past_dot = static_cast<std::uint8_t>(std::max<int>(0, static_cast<int>(node.Length()) - kNodeDotColumn + 1));
  PutStatusText(kNodeColumn, kStatusRow, node, fg, bg);
  PutStatusText(kNodeDotColumn + past_dot, kStatusRow, common::Text(kDot), kSeparatorColour, bg);
  PutStatusText(kNameColumn + past_dot, kStatusRow, session.UserFullName, fg, bg);
  const common::Text separator = common::Text(" ") + kDot + " ";
  PutStatusText(kChatSeparatorColumn, kStatusRow, separator, kSeparatorColour, bg);
  PutStatusText(kChatHintColumn, kStatusRow, "ALT-C to Chat", fg, bg);
  PutStatusText(kTimeSeparatorColumn, kStatusRow, separator, kSeparatorColour, bg);
  PutStatusText(kTimeLabelColumn, kStatusRow, "Time Left:", fg, bg);
}

// The minutes left as a field of 7 characters; nothing outside 0 to 999 is shown.
void DrawMinutesField(std::int16_t minutes_left) {
  if (minutes_left < 0 || minutes_left > kMostMinutesShown) return;
  const char* suffix = minutes_left < 10 ? "  mins" : minutes_left < 100 ? " mins" : "mins";
  PutStatusText(kMinutesColumn, kStatusRow, common::IntToText(minutes_left) + suffix, session.StatusForeground,
                session.StatusBackground);
}

// The allowance is used up: the message on its own line to the caller, the same
// on the local screen, an empty line on both sides and a normal end of the program.
[[noreturn]] void EndForTimeUp() {
  static constexpr std::string_view kOutOfTime = "You ran out of time!";
  RestoreCursorShape();
  if (!session.LocalMode) host::FossilWrite(session.ComPort, "\r\n" + common::Text(kOutOfTime));
  platform::Screen().WriteLine(kOutOfTime);
  platform::console::Notice(kOutOfTime);
  DoorNewLine();
  platform::Halt(0);
}

}  // namespace

// Blanks the status row in the normal colour, for the end of the session, so that
// the local terminal is left with no status line under its cursor.
void ClearStatusLine() { PutStatusText(1, kStatusRow, BlankRow(), kPlainColour, 0); }

// Writes s into consecutive screen cells from (column, row) with the attribute
// foreground + 16 x background. It ignores the window and the cursor; a text that
// would run past the last cell of the screen is cut there.
void PutStatusText(std::uint8_t column, std::uint8_t row, const common::Text& s, std::uint8_t foreground,
                   std::uint8_t background) {
  const auto attribute = static_cast<std::uint8_t>(foreground + 16 * background);
  int offset = ((row - 1) * platform::TextScreen::kColumns + (column - 1)) * 2;
  std::uint8_t* video = platform::Screen().VideoMemory();
  for (std::size_t i = 0; i < s.Length() && offset < platform::TextScreen::kVideoBytes; ++i, offset += 2) {
    if (offset < 0) continue;  // a column or row of 0 points before the screen
    video[offset] = s.At(i);
    video[offset + 1] = attribute;
  }
}

// Draws the frame when asked to, refreshes the minutes left and ends the session
// when fewer than MinimumTimeLeft minutes remain; otherwise gives the time slice back.
void UpdateStatusLine() {
  if (session.StatusRedrawNeeded) {
    DrawStatusFrame();
    session.StatusRedrawNeeded = false;
  }
  session.StatusMinutesLeft = MinutesLeft();
  DrawMinutesField(session.StatusMinutesLeft);
  host::DescribeSessionToMonitor(session.UserFullName.View(), MinutesLeft(),
                                 static_cast<std::uint32_t>(SecondsSinceActivity()));
  if (MinutesLeft() < session.MinimumTimeLeft && session.TimeLimitEnforced) EndForTimeUp();
  GiveTimeSlice();
}

}  // namespace door
