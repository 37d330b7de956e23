// Colour changes on both sides: the ANSI sequence to the caller, the same colour on
// the local screen, and the session's record of the current colours.
#include "door/terminal/colours.h"

#include "door/session/door_session.h"
#include "door/terminal/terminal_chars.h"
#include "host/fossil.h"
#include "platform/console/text_screen.h"
#include "platform/machine.h"

namespace door {

namespace {

// ANSI colour digit of each PC colour's low three bits.
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
constexpr std::uint8_t kLowColourMask = 0x07;
constexpr std::uint8_t kForegroundMask = 0x0F;
constexpr std::uint8_t kBrightBit = 0x08;
constexpr std::uint8_t kLastForeground = 15;

// ";4Xm": the background part of a dark foreground's sequence.
void AppendBackgroundSuffix(common::Text& seq, std::uint8_t background) {
  seq.Append(';');
  seq.Append('4');
  seq.Append(kAnsiDigit[background & kLowColourMask]);
  seq.Append('m');
}

}  // namespace

// Dark colours reset the caller's attributes ("0;") and so carry a non-black
// background again; bright colours set bold and leave the background alone. Above
// 15 the caller gets the colour of the low four bits, without blink, so that the
// caller's attributes stay in step with what the following sequences expect.
common::Text ForegroundSequence(std::uint8_t colour, std::uint8_t background) {
  if (colour > kLastForeground) colour &= kForegroundMask;
  common::Text seq;
  seq.Append(kEscape);
  seq.Append('[');
  seq.Append((colour & kBrightBit) ? '1' : '0');
  seq.Append(';');
  seq.Append('3');
  seq.Append(kAnsiDigit[colour & kLowColourMask]);
  if ((colour & kBrightBit) || (background & kLowColourMask) == 0) {
    seq.Append('m');
  } else {
    AppendBackgroundSuffix(seq, background);
  }
  return seq;
}

// ESC "[4Xm".
common::Text BackgroundSequence(std::uint8_t colour) {
  common::Text seq;
  seq.Append(kEscape);
  seq.Append('[');
  seq.Append('4');
  seq.Append(kAnsiDigit[colour & kLowColourMask]);
  seq.Append('m');
  return seq;
}

// Sets the foreground on both sides; with ANSI off nothing at all happens.
void SetForeground(std::uint8_t colour) {
  if (!session.AnsiEnabled) return;
  const common::Text seq = ForegroundSequence(colour, session.CurrentBackground);
  platform::Screen().SetTextColor(colour);
  session.CurrentForeground = colour;
  if (!session.LocalMode) host::FossilWrite(session.ComPort, seq);
}

// Sets the background on both sides; with ANSI off nothing at all happens.
void SetBackground(std::uint8_t colour) {
  if (!session.AnsiEnabled) return;
  const common::Text seq = BackgroundSequence(colour);
  platform::Screen().SetTextBackground(colour);
  session.CurrentBackground = colour;
  if (!session.LocalMode) host::FossilWrite(session.ComPort, seq);
}

// Foreground first (built over the background current before the call), then the
// background in a sequence of its own.
void SetColours(std::uint8_t foreground, std::uint8_t background) {
  SetForeground(foreground);
  SetBackground(background);
}

}  // namespace door
