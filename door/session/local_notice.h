// Lines the door writes on the local screen only (set-up errors): the plain console,
// never the door's writers, so the caller sees nothing; a headless node gets them
// on standard error through the console's notice.
#pragma once

#include <string_view>

namespace door {

// Writes line and the console's line end on the local screen, and hands it to the
// console's notice.
void WriteLocalNotice(std::string_view line);

}  // namespace door
