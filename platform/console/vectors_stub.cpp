// Placeholder until the terminal hand-back lands.
#include "platform/vectors.h"

namespace platform {
void HandBackVectors() {}
void TakeOverVectors() {}
}  // namespace platform
