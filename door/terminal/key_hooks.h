// The hook set of GetKey's wait: what the key wait calls in the layers above the
// door terminal, which the door's start-up fills and installs in the session record
// (door/start/session_hooks.*). The terminal knows these calls only as pointers, so
// it builds and links without the session watch; a hook not installed does nothing.
#pragma once

namespace door {

struct KeyHooks {
  // Alt-C outside a chat: the whole sysop chat, run inside the key wait's call.
  void (*sysop_chat)() = nullptr;
  // The status line and the time limit it enforces, with the status line on: every
  // 1000th pass of the key wait and every look at the session.
  void (*refresh_status)() = nullptr;
  // Just before the time slice is given back: the moment the door next has
  // something to do without a key, handed down to the idle release.
  void (*hand_down_next_due)() = nullptr;
};

}  // namespace door
