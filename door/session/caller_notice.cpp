#include "door/session/caller_notice.h"

#include "door/session/door_session.h"
#include "host/fossil.h"

namespace door {

namespace {
constexpr char kLineEnd[] = "\r\n";
}  // namespace

void NoteCallerPort() {
  session.CallerNoticePort = session.LocalMode || session.ComPort == 0 ? -1 : session.ComPort - 1;
}

void TellCallerTheDoorCannotStart() {
  if (session.CallerNoticePort < 0) return;
  const auto port = static_cast<host::FossilPort>(session.CallerNoticePort);
  session.CallerNoticePort = -1;  // once, also if the port's own opening fails below
  if (!host::FossilInit(port, session.BaudRate)) return;
  host::FossilWrite(port, common::Text(kCannotStartLine) + kLineEnd);
  host::FossilFlushOutput(port);
  host::FossilDeinit(port);
}

}  // namespace door
