/*
 * Defines the process's one global state and swaps it whole.
 */
#include "platform/process_state.h"

#include <utility>

namespace platform {

ProcessState g_process_state;

void ResetProcessState() { g_process_state = ProcessState(); }

ScopedProcessState::ScopedProcessState() : saved_(std::exchange(g_process_state, ProcessState())) {}

// Nested scopes must end innermost first, or the wrong state stays behind.
ScopedProcessState::~ScopedProcessState() { g_process_state = std::move(saved_); }

}  // namespace platform
