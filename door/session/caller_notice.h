// The caller's one line when the door cannot start: a set-up error after the drop
// file has named the caller's port tells the caller, who would otherwise wait on a
// silent line until the BBS takes the line back, that the sysop has been told.
#pragma once

namespace door {

// The line the caller gets.
inline constexpr char kCannotStartLine[] = "The door cannot start; the sysop has been told.";

// Notes the caller's port as the drop file read so far names it (the session's
// ComPort, counted from 1 while the drop file is read), or none in a local session.
void NoteCallerPort();

// Sends the caller the line through the port the drop file named, opening it for
// that; nothing when no port is named or it does not open.
void TellCallerTheDoorCannotStart();

}  // namespace door
