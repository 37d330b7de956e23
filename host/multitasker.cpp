// Placeholder: no host to release time to yet.
#include "host/multitasker.h"

namespace host {
void DetectMultitasker() {}
void ReleaseTimeSlice() {}
}  // namespace host
