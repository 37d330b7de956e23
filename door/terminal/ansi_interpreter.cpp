// The local ANSI interpreter: the local copy of every text when ANSI is on. Three
// layers joined by small calls: the grammar (AnsiFeedChar collects bytes into
// states and the parameter text), the meaning (AnsiDispatch and the escape table
// name what each final does) and the model (the platform's text screen, reached
// only through the few operations at the top of this file).
#include "door/terminal/ansi_interpreter.h"

#include <algorithm>
#include <string_view>

#include "common/text.h"
#include "door/session/door_session.h"
#include "door/terminal/terminal_chars.h"
#include "host/fossil.h"
#include "platform/console/text_screen.h"
#include "platform/machine.h"

namespace door {

namespace {

using platform::TextScreen;

// ---------------------------------------------------------------------------
// Model: the local screen as the interpreter uses it.

// The screen, its cursor (window-relative), and writing one character on it.
TextScreen& Local() { return platform::Screen(); }
int CursorColumn() { return Local().WhereX(); }
int CursorRow() { return Local().WhereY(); }
// Moves within the window; the screen ignores a position outside it.
void MoveCursor(int column, int row) { Local().GotoXY(column, row); }
// A window in screen columns and rows; the screen refuses a bad one.
void SetRows(int top, int bottom) { Local().SetWindow(1, top, TextScreen::kColumns, bottom); }
void WriteLocal(std::uint8_t c) { Local().WriteChar(c); }
void ClearWindow() { Local().ClearWindow(); }
void ClearLine() { Local().ClearToEndOfLine(); }
// The current attribute's foreground and background.
void SetLocalColours(std::uint8_t foreground, std::uint8_t background) {
  Local().SetTextColor(foreground);
  Local().SetTextBackground(background);
}

// ---------------------------------------------------------------------------
// Meaning: what each sequence does.

constexpr int kTabStop = 8;
constexpr int kMaxTabSpaces = 8;  // enough for any tab in an 80-column window
constexpr std::uint8_t kBoldBit = 0x08;
constexpr std::uint8_t kDefaultForeground = 7;
constexpr std::uint8_t kGrey = 7;
constexpr std::uint8_t kUnderlineForeground = 1;  // underline is shown as blue
constexpr std::size_t kColourSlots = 4;
// Local colour of each ANSI colour digit.
constexpr std::uint8_t kLocalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Colour-sequence numbers.
constexpr std::int16_t kSgrReset = 0;
constexpr std::int16_t kSgrBold = 1;
constexpr std::int16_t kSgrBoldOff = 2;
constexpr std::int16_t kSgrUnderline = 4;
constexpr std::int16_t kSgrReverse = 7;
constexpr std::int16_t kSgrForeground = 30;
constexpr std::int16_t kSgrBackground = 40;

// The final of a device status request, answered with the cursor position.
constexpr std::uint8_t kPositionRequest = 'n';

// A piece of parameter text as a number: invalid is 0, cut to 16 bits.
std::int16_t ReadNumber(std::string_view piece) { return static_cast<std::int16_t>(common::TextToInt(piece)); }

// The whole parameter text as one number.
std::int16_t WholeNumber() { return ReadNumber(session.AnsiParams.View()); }
// At least 1, for the cursor moves.
int Count() { return std::max<int>(WholeNumber(), 1); }

// The numbers before and after the first ";" (no ";": before is empty).
void SplitNumbers(std::int16_t& before, std::int16_t& after) {
  const std::string_view p = session.AnsiParams.View();
  const std::size_t semi = p.find(';');
  if (semi == std::string_view::npos) {
    before = 0;
    after = ReadNumber(p);
  } else {
    before = ReadNumber(p.substr(0, semi));
    after = ReadNumber(p.substr(semi + 1));
  }
}

// Tab: at least one space, then spaces up to the next column that is a multiple of 8.
void Tab() {
  int written = 0;
  do {
    WriteLocal(' ');
    ++written;
  } while (CursorColumn() % kTabStop != 0 && written < kMaxTabSpaces);
}

// Cursor moves: a target outside the window leaves the cursor where it is.
void CursorUp(int n) { MoveCursor(CursorColumn(), CursorRow() - n); }
void CursorDown(int n) { MoveCursor(CursorColumn(), CursorRow() + n); }
void CursorForward(int n) { MoveCursor(CursorColumn() + n, CursorRow()); }
void CursorBack(int n) { MoveCursor(CursorColumn() - n, CursorRow()); }

// Cursor position: row;column, a lone number is the row; below 1 counts as 1; a
// column above 80 or a row above 25 (or beyond the window) leaves the cursor.
void CursorPosition() {
  std::int16_t row = 0, column = 1;
  if (session.AnsiParams.Contains(";")) {
    SplitNumbers(row, column);
  } else {
    row = WholeNumber();
  }
  row = std::max<std::int16_t>(row, 1);
  column = std::max<std::int16_t>(column, 1);
  session.AnsiValues[0] = row;
  session.AnsiValues[1] = column;
  if (column > TextScreen::kColumns || row > TextScreen::kRows) return;
  MoveCursor(column, row);
}

// The finals s and u: the one saved cursor slot, without the attribute.
void SaveCursor() {
  session.AnsiSavedX = static_cast<std::uint8_t>(CursorColumn());
  session.AnsiSavedY = static_cast<std::uint8_t>(CursorRow());
}
void RestoreCursor() { MoveCursor(session.AnsiSavedX, session.AnsiSavedY); }

// ESC 7 and ESC 8: the cursor and the whole local attribute.
void SaveCursorAndAttr() {
  SaveCursor();
  session.AnsiSavedAttr = Local().TextAttr();
}
void RestoreCursorAndAttr() {
  RestoreCursor();
  Local().SetTextAttr(session.AnsiSavedAttr);
}

// Clears the given screen rows on black and leaves the window at screen rows 2-25
// with the cursor at its saved window-relative place. A refused window clears the
// whole current one.
void ClearRowsOnBlack(int top, int bottom) {
  SetRows(top, bottom);
  Local().SetTextBackground(0);
  ClearWindow();
  SetRows(2, TextScreen::kRows);
  RestoreCursor();
}

// Erase: 0 below the cursor's row, 1 from screen row 2 down to the cursor's row,
// 2 the window. The saved window-relative row is used as a screen row.
void EraseDisplay(std::int16_t n) {
  switch (n) {
    case 0:
      SaveCursor();
      ClearRowsOnBlack(session.AnsiSavedY + 1, TextScreen::kRows);
      break;
    case 1:
      SaveCursor();
      ClearRowsOnBlack(2, session.AnsiSavedY);
      break;
    case 2:
      ClearWindow();
      break;
    default:
      break;
  }
}

// Device status request: the cursor position, window-relative, to a remote caller.
void ReportCursorPosition() {
  if (session.LocalMode) return;
  common::Text report;
  report.Append(kEscape);
  report.Append('[');
  report.Append(common::IntToText(static_cast<std::int16_t>(CursorRow())));
  report.Append(';');
  report.Append(common::IntToText(static_cast<std::int16_t>(CursorColumn())));
  report.Append('R');
  host::FossilWrite(session.ComPort, report);
}

// Scroll region: screen rows top + 1 to bottom + 1.
void SetScrollRegion() {
  std::int16_t top = 0, bottom = 0;
  SplitNumbers(top, bottom);
  session.AnsiValues[0] = top;
  session.AnsiValues[1] = bottom;
  SetRows(top + 1, bottom + 1);
}

// One number of a colour sequence, then the local colours from the state. Bit 3,
// once set, stays until a number replaces the whole foreground.
void ApplyColourNumber(std::int16_t v) {
  if (v == kSgrReset) {
    session.AnsiBold = false;
    session.AnsiBackground = 0;
    session.AnsiForeground = kDefaultForeground;
  } else if (v == kSgrBold) {
    session.AnsiBold = true;
  } else if (v == kSgrBoldOff) {
    session.AnsiBold = false;
  } else if (v == kSgrUnderline) {
    session.AnsiForeground = kUnderlineForeground;
    session.AnsiBold = false;
  } else if (v == kSgrReverse) {
    session.AnsiBackground = kGrey;
    if (session.AnsiForeground == kGrey) session.AnsiForeground = 0;
  } else if (v >= kSgrForeground && v < kSgrForeground + 8) {
    session.AnsiForeground = kLocalColour[v - kSgrForeground];
  } else if (v >= kSgrBackground && v < kSgrBackground + 8) {
    session.AnsiBackground = kLocalColour[v - kSgrBackground];
  }
  if (session.AnsiBold) session.AnsiForeground |= kBoldBit;
  SetLocalColours(session.AnsiForeground, session.AnsiBackground);
}

// Colour sequence: every number in order. The first four are kept in AnsiValues;
// the fifth and later are applied too but kept nowhere.
void ColourSequence() {
  session.AnsiValues.fill(0);
  std::string_view rest = session.AnsiParams.View();
  const std::size_t count = 1 + static_cast<std::size_t>(std::count(rest.begin(), rest.end(), ';'));
  session.AnsiValueCount = static_cast<std::uint16_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t semi = rest.find(';');
    const std::int16_t v = ReadNumber(rest.substr(0, semi));
    if (i < kColourSlots) session.AnsiValues[i] = v;
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    ApplyColourNumber(v);
  }
}

// The finals that end a control sequence.
bool IsFinal(std::uint8_t c) {
  switch (c) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'J': case 'K':
    case 'f': case 'm': case 'n': case 'r': case 's': case 'u':
      return true;
    default:
      return false;
  }
}

// The second character of a two-character escape sequence. An unknown character is
// dropped and ends the escape, as a terminal ends ESC followed by a final byte.
void EscapeSequence(std::uint8_t c) {
  switch (c) {
    case '7': SaveCursorAndAttr(); break;
    case '8': RestoreCursorAndAttr(); break;
    case 'A': CursorUp(1); break;
    case 'B': CursorDown(1); break;
    case 'C': CursorForward(1); break;
    case 'H': MoveCursor(1, 1); break;
    case 'K': ClearLine(); break;
    default: break;
  }
}

// A character in the normal state that is no escape.
void PlainChar(std::uint8_t c) {
  switch (c) {
    case kTab: Tab(); break;
    case kFormFeed: ClearWindow(); break;
    default: WriteLocal(c); break;
  }
}

// Whether c, in the normal state, is only written: neither an escape nor a
// character that acts (tab, form feed). Most bytes of any text are.
bool WrittenAsItIs(std::uint8_t c) { return c != kEscape && c != kTab && c != kFormFeed; }

// Back to the normal state with an empty parameter text.
void LeaveSequence() {
  session.AnsiEscSeen = false;
  session.AnsiCsiSeen = false;
  session.AnsiParams.Clear();
}

}  // namespace

// ---------------------------------------------------------------------------
// Grammar: the state machine.

namespace {

// The grammar's own step. In a control sequence every character joins the parameter
// text (a full text drops it) until a final arrives.
[[gnu::noinline]] void FeedSequenceChar(std::uint8_t c) {
  if (!session.AnsiEscSeen) {
    if (c == kEscape) {
      session.AnsiEscSeen = true;
    } else {
      PlainChar(c);
    }
  } else if (!session.AnsiCsiSeen) {
    if (c == '[') {
      session.AnsiCsiSeen = true;
      session.AnsiParams.Clear();
    } else {
      session.AnsiEscSeen = false;
      EscapeSequence(c);
    }
  } else {
    session.AnsiParams.Append(c);
    if (IsFinal(c)) AnsiDispatch(c);
  }
}

}  // namespace

// Feeds every character of s in order.
void AnsiFeed(const common::Text& s) {
  for (const char c : s.View()) AnsiFeedChar(static_cast<std::uint8_t>(c));
}

// Advances the state machine by one character. A character written as it is in the
// normal state goes straight to the screen (a display's bytes nearly all take this
// way, one byte a call); the rest go through the grammar.
void AnsiFeedChar(std::uint8_t c) {
  if (!session.AnsiEscSeen && WrittenAsItIs(c)) {
    WriteLocal(c);
    return;
  }
  FeedSequenceChar(c);
}

// The grammar's states walked over s without acting: a final that asks for the
// cursor position ends the stretch.
std::size_t AnsiLengthBeforeAnswer(std::string_view s) {
  bool escape = session.AnsiEscSeen;
  bool control = session.AnsiCsiSeen;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::uint8_t c = static_cast<std::uint8_t>(s[i]);
    if (!escape) {
      escape = c == kEscape;
    } else if (!control) {
      control = c == '[';
      escape = control;
    } else if (IsFinal(c)) {
      if (c == kPositionRequest) return i + 1;
      escape = control = false;
    }
  }
  return s.size();
}

// Acts on a complete control sequence: the last collected character (the final, or
// at the cap the character in its place) leaves the text, the final acts, the state
// returns to normal.
void AnsiDispatch(std::uint8_t final_char) {
  session.AnsiParams.RemoveLast();
  switch (final_char) {
    case 'A': CursorUp(Count()); break;
    case 'B': CursorDown(Count()); break;
    case 'C': CursorForward(Count()); break;
    case 'D': CursorBack(Count()); break;
    case 'H':
    case 'f': CursorPosition(); break;
    case 'J': EraseDisplay(WholeNumber()); break;
    case 'K': ClearLine(); break;
    case 'm': ColourSequence(); break;
    case kPositionRequest: ReportCursorPosition(); break;
    case 'r': SetScrollRegion(); break;
    case 's': SaveCursor(); break;
    case 'u': RestoreCursor(); break;
    default: break;
  }
  LeaveSequence();
}

}  // namespace door
