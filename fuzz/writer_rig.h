// The machine of the writer targets (AnsiFeed, WritePiped): fuzz::Machine with a
// caller behind interrupt 14h that takes every byte and never sends one, a fresh
// session record for each input, and the bounds of the ANSI interpreter's state.
#pragma once

#include <cstdint>

#include "door/session/door_session.h"
#include "fuzz/fuzz_machine.h"
#include "platform/interrupts.h"

namespace fuzz {

struct WriterRig {
  Machine machine;
  std::uint64_t sent = 0;  // bytes the caller received in this run

  WriterRig() {
    machine.Install();
    platform::SetInterruptHandler(platform::kFossilInterrupt, [this](platform::Registers& r) {
      switch (r.ah()) {
        case 0x01: ++sent; r.ax = 0x6000; break;  // transmit: taken
        case 0x03: r.ax = 0x6088; break;          // status: nothing waiting, carrier
        default: break;
      }
    });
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
    sent = 0;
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
