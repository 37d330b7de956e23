// The key wait's hook set filled with the session watch's parts, so the door
// terminal calls the chat, the status line and the next due moment without
// knowing the session watch.
#include "door/start/session_hooks.h"

#include "door/session/door_session.h"
#include "door/terminal/key_hooks.h"
#include "door/watch/chat.h"
#include "door/watch/next_due.h"
#include "door/watch/status_line.h"

namespace door {

namespace {
constexpr KeyHooks kSessionKeyHooks{&SysopChat, &UpdateStatusLine, &HandDownNextDue};
}  // namespace

// The one set there is, constant, pointed at from the session record.
void InstallKeyHooks() { session.KeyWaitHooks = &kSessionKeyHooks; }

}  // namespace door
