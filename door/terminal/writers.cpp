// The two-sided writers: every text goes to the caller first (only when there is a
// remote side) and then to the local screen, through the ANSI interpreter when ANSI
// is on and straight to the console otherwise.
#include "door/terminal/writers.h"

#include "common/text.h"
#include "door/session/door_session.h"
#include "door/terminal/ansi_interpreter.h"
#include "door/terminal/terminal_chars.h"
#include "host/fossil.h"
#include "platform/console/text_screen.h"
#include "platform/machine.h"

namespace door {

namespace {

// The caller's line end: carriage return, line feed (each cut at 255).
common::Text WithRemoteLineEnd(const common::Text& s) {
  common::Text t = s;
  t.Append(kCarriageReturn);
  t.Append(kLineFeed);
  return t;
}

// The line end fed to the local interpreter: line feed, carriage return.
common::Text WithAnsiLineEnd(const common::Text& s) {
  common::Text t = s;
  t.Append(kLineFeed);
  t.Append(kCarriageReturn);
  return t;
}

// A text to the caller: one byte through a transmit, a longer one in block writes.
void ToCaller(const common::Text& s) {
  if (s.Length() == 1) {
    host::FossilWrite(session.ComPort, s);
  } else {
    host::FossilWriteRun(session.ComPort, s.View());
  }
}

// A decimal number without leading zeros or blanks.
void AppendNumber(common::Text& t, std::uint8_t value) { t.Append(common::IntToText(value)); }

}  // namespace

// Writes s to both sides.
void DoorWrite(const common::Text& s) {
  if (!session.LocalMode) ToCaller(s);
  if (session.AnsiEnabled) {
    AnsiFeed(s);
  } else {
    platform::Screen().Write(s.View());
  }
}

// Writes each stretch that ends where the interpreter answers the caller to both
// sides, so the answer follows the request as it did one byte at a time.
void DoorWriteRun(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = session.AnsiEnabled ? AnsiLengthBeforeAnswer(bytes) : bytes.size();
    const std::string_view stretch = bytes.substr(0, n);
    if (!session.LocalMode) host::FossilWriteRun(session.ComPort, stretch);
    if (session.AnsiEnabled) {
      for (const char c : stretch) AnsiFeedChar(static_cast<std::uint8_t>(c));
    } else {
      platform::Screen().Write(stretch);
    }
    bytes.remove_prefix(n);
  }
}

// Writes s and a line end to both sides, each line end cut at 255 on its own side.
void DoorWriteLine(const common::Text& s) {
  if (!session.LocalMode) ToCaller(WithRemoteLineEnd(s));
  if (session.AnsiEnabled) {
    AnsiFeed(WithAnsiLineEnd(s));
  } else {
    platform::Screen().WriteLine(s.View());
  }
}

// Writes a line end to both sides.
void DoorNewLine() { DoorWriteLine(common::Text()); }

// Clears to the end of the line: the sequence only to an ANSI caller, the local
// clear always.
void DoorClearEol() {
  if (!session.LocalMode && session.AnsiEnabled) ToCaller(kClearEolSequence);
  platform::Screen().ClearToEndOfLine();
}

// Clears the screen on both sides: an ANSI caller gets erase-screen and home, any
// other a form feed; locally the text window is cleared, so the status row stays.
void DoorClearScreen() {
  if (!session.LocalMode) ToCaller(session.AnsiEnabled ? kClearScreenSequence : "\f");
  platform::Screen().ClearWindow();
}

// Moves the cursor on both sides, only with ANSI on; the numbers go out unclamped.
void DoorGotoXY(std::uint8_t column, std::uint8_t row) {
  if (!session.AnsiEnabled) return;
  if (!session.LocalMode) {
    common::Text seq;
    seq.Append(kEscape);
    seq.Append('[');
    AppendNumber(seq, row);
    seq.Append(';');
    AppendNumber(seq, column);
    seq.Append('H');
    ToCaller(seq);
  }
  platform::Screen().GotoXY(column, row);
}

// Moves the cursor along its row on both sides, only with ANSI on: the caller gets a
// carriage return and a cursor forward (a terminal stops that at its right margin,
// and takes 0 as 1, as it does in a cursor position); the local cursor stays where
// it is for a column outside the window.
void DoorGotoColumn(std::uint8_t column) {
  if (!session.AnsiEnabled) return;
  if (!session.LocalMode) {
    common::Text seq;
    seq.Append(kCarriageReturn);
    if (column > 1) {
      seq.Append(kEscape);
      seq.Append('[');
      AppendNumber(seq, static_cast<std::uint8_t>(column - 1));
      seq.Append('C');
    }
    ToCaller(seq);
  }
  platform::TextScreen& screen = platform::Screen();
  screen.GotoXY(column, screen.WhereY());
}

}  // namespace door
