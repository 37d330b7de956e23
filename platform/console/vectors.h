// Handing the local terminal back to a launched program and taking it over again
// ("the interrupt vectors" of a DOS door).
#pragma once

namespace platform::console {

// The local terminal's own modes and default signal handling, for a child.
void HandBackVectors();
// Raw mode and the door's handlers again, and a full repaint of the local screen.
void TakeOverVectors();

}  // namespace platform::console
