// Placeholder until the door terminal lands: local output straight to the console.
#include "door/session/door_session.h"
#include "door/terminal/ansi_interpreter.h"
#include "door/terminal/colours.h"
#include "door/terminal/key_input.h"
#include "door/terminal/pipe_codes.h"
#include "door/terminal/text_display.h"
#include "door/terminal/writers.h"
#include "platform/machine.h"

namespace door {
// Goes to the local screen alone; neither session.LocalMode nor session.AnsiEnabled is consulted.
void DoorWrite(const common::Text& s) { platform::Screen().Write(s.View()); }
void DoorWriteLine(const common::Text& s) { platform::Screen().WriteLine(s.View()); }
void DoorNewLine() { platform::Screen().NewLine(); }
void DoorClearEol() { platform::Screen().ClearToEndOfLine(); }
void DoorGotoXY(std::uint8_t column, std::uint8_t row) { platform::Screen().GotoXY(column, row); }
bool KeyAvailable() { return platform::Keys().KeyWaiting(); }
void GetKey(std::uint8_t& key) { key = platform::Keys().ReadKey(); }
void MarkActivity() {}
// A constant 0 keeps idle time from building up: with a limit of 5 minutes, SecondsUntilDue starts
// from 300 - 0 on every call.
std::int32_t SecondsSinceActivity() { return 0; }
void CheckInactivity() {}
void SetForeground(std::uint8_t colour) { platform::Screen().SetTextColor(colour); }
void SetBackground(std::uint8_t colour) { platform::Screen().SetTextBackground(colour); }
void SetColours(std::uint8_t f, std::uint8_t b) { SetForeground(f); SetBackground(b); }
common::Text ForegroundSequence(std::uint8_t, std::uint8_t) { return {}; }
common::Text BackgroundSequence(std::uint8_t) { return {}; }
// Pipe codes are printed, not acted on, so "|12File" shows all seven characters and leaves the
// colour alone.
void WritePiped(const common::Text& s) { DoorWrite(s); }
void WritePipedLine(const common::Text& s) { DoorWriteLine(s); }
void AnsiFeed(const common::Text& s) { DoorWrite(s); }
// Drops its byte, so text fed one character at a time shows nothing, while AnsiFeed prints a whole
// text.
void AnsiFeedChar(std::uint8_t) {}
void AnsiDispatch(std::uint8_t) {}
void ShowTextFile(const common::Text&, bool) {}
// Counts the code characters too, in step with WritePiped above: "|12Hi" gives 5, the cells it
// fills.
std::uint8_t VisibleLength(const common::Text& s) { return static_cast<std::uint8_t>(s.Length()); }
}  // namespace door
