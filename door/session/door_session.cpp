#include "door/session/door_session.h"

namespace door {

DoorSession session;

}  // namespace door
