// The sysop chat: both sides type on one shared screen in their own colours.
#pragma once

namespace door {

void SysopChat();

}  // namespace door
