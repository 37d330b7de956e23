// Program end: one installed exit procedure, each one reinstalling its
// predecessor; the chain runs on every end, and on SIGTERM at the next safe point.
#pragma once

#include <functional>

namespace platform {

using ExitProc = void (*)();

// The exit procedure installed now (nullptr when none).
ExitProc ExitProcedure();
void SetExitProcedure(ExitProc proc);

// Ends the program with an exit code: runs the exit procedure chain, then the
// platform's own clean-ups (terminal modes, ports), then ends the process.
[[noreturn]] void Halt(int exit_code);
// The exit code Halt is ending the program with, for the exit procedures.
int HaltCode();

// A platform clean-up that runs after the exit chain, last added first.
void AddPlatformCleanup(std::function<void()> cleanup);

// What Halt does once the chain has run; tests install one that throws ProgramEnded
// so an end of the program can be observed. The default ends the process.
using Terminator = std::function<void(int exit_code)>;
Terminator SetTerminator(Terminator terminator);

// Thrown by the test terminator.
struct ProgramEnded {
  int exit_code;
};

// Signals that ask the program to end. SIGTERM and SIGHUP are noted by their handler
// and acted on at safe points: the key and carrier polls call this. A SIGHUP is told
// apart by its sender: one a process sends (the BBS hanging up) is carrier loss; the
// kernel's own, sent when the controlling terminal hangs up, is the terminal going
// away, which is carrier loss only while no caller is served on a channel of its own
// (a caller on that terminal sees its end on the channel itself).
void InstallEndSignals();
bool HangupSignalled();          // SIGHUP seen that is carrier loss
bool TerminalHangupSignalled();  // the kernel's SIGHUP seen: the controlling terminal hung up
bool TerminateSignalled();       // SIGTERM seen
// A caller's port has opened on a channel that is not the console's terminal: from
// now on the terminal's hang-up leaves the session running, headless.
void NoteCallerOnOwnChannel();
// Called at safe points: ends the program when SIGTERM has arrived.
void ActOnEndSignals();
// Clears the noted signals (tests).
void ResetEndSignals();

}  // namespace platform
