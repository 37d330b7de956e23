// The local console's link to the real terminal: drawing the screen model,
// the local-only notices, line input, and what other platform pieces need to know
// about the terminal (its descriptors, whether a port shares it).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "common/text.h"

namespace platform::console {

// Draws the changed cells on the local terminal now (when drawing).
void Refresh();
// Draws only when the last drawing is older than the bounded rate allows.
void RefreshIfDue();
// The upkeep a loop that tests for keys does before each test (the door's key wait,
// and its key check before every byte of a display): acts on SIGTERM, draws when a
// drawing is due (the clock read only every 64th call), and ends the program (exit
// code 0) on a hang-up signal once the local terminal has gone. No system call
// unless a drawing is due.
void Tend();
// Repaints every cell (after a launched program used the terminal, or a resize).
void RepaintAll();
// Rings the local terminal's bell (when drawing).
void Bell();

// The descriptor local keys arrive on, for the idle wait's poll; -1 when headless.
int InputDescriptor();
// A wait on InputDescriptor saw it ready: the next key test reads it.
void NoteInput();
// The descriptor a launched program gets as its standard streams; -1 when headless
// (the program then gets /dev/null).
int ChildStdioDescriptor();
// Whether fd is the console's own terminal (a port opened there makes the console
// stop drawing for good).
bool SameTerminal(int fd);
// Drawing decisions: a port has opened on another channel, or the session is local.
void StartDrawing();
// A port has opened on the console's own terminal: never draw again.
void StopDrawingForGood();
bool Drawing();

// A message the door writes on the local screen only (set-up errors, the hang-up and
// out-of-time lines): also written to standard error when nothing is drawn and
// standard error is not the caller's channel. While drawing it is drawn at once.
// Before the session has decided (a set-up error), the screen is drawn on the
// console's terminal when there is one, and the line goes to standard error too
// unless that is the same terminal (it already shows the line) or the caller's.
void Notice(std::string_view line);

// The FOSSIL driver tells the console which descriptors are (or will be) the
// caller's channel, so local-only messages never reach the caller.
void SetCallerChannelTest(std::function<bool(int fd)> is_caller_channel);

// Whether the local keyboard is gone for good: the console has no terminal, or its
// terminal has ended (end of input, an error, a hang-up). False with no console
// installed (tests bring a keyboard of their own).
bool KeyboardGone();

// How a line input ended: Enter, the local keyboard gone, or no key for the limit.
enum class LineEnd : std::uint8_t { kEnter, kKeyboardGone, kIdleTooLong };
struct LineInput {
  common::Text text;
  LineEnd end = LineEnd::kEnter;
};

// Line input with echo on the local screen, for the local log-on: Backspace erases,
// Enter ends (and moves to the next line), at most max_length characters; extended
// keys and other control keys are ignored. It ends early when the keyboard is gone
// or, with an idle limit, once no key has come for idle_limit_ms on the steady clock.
LineInput ReadLine(std::uint64_t idle_limit_ms = 0, std::uint8_t max_length = 255);

}  // namespace platform::console
