// The machine of the writer targets (AnsiFeed, WritePiped): fuzz::Machine with the
// recording FOSSIL handler as a caller that takes every byte (counted, not kept) and
// never sends one, a fresh session record for each input, and the bounds of the
// ANSI interpreter's state.
#pragma once

#include <cstdint>

#include "door/session/door_session.h"
#include "fuzz/fuzz_machine.h"
#include "testing/recording_fossil.h"

namespace fuzz {

struct WriterRig {
  Machine machine;
  vorlask_testing::RecordingFossil caller;  // caller.sent: the bytes it received in this run

  WriterRig() {
    machine.Install();
    caller.record_calls = false;
    caller.keep_output = false;
  }

  // The door's screen as a session has it (window rows 1-24) and a fresh session
  // record with the interpreter's starting colours.
  void Fresh(bool local_mode) {
    machine.Fresh();
    door::session = door::DoorSession{};
    door::session.AnsiEnabled = true;
    door::session.LocalMode = local_mode;
    door::session.AnsiForeground = 15;
    door::session.CurrentForeground = 7;
    caller.sent = 0;
  }

  // The screen model in bounds and the interpreter's state within its ranges.
  void Check() const {
    machine.screen.Check();
    const door::DoorSession& d = door::session;
    Require(d.AnsiParams.Length() <= 255, "the ANSI parameter text passed 255 characters");
    Require(d.AnsiForeground <= 15 && d.AnsiBackground <= 7, "an ANSI colour left its range");
    Require(!d.AnsiCsiSeen || d.AnsiEscSeen, "a CSI seen without its escape");
  }
};

}  // namespace fuzz
