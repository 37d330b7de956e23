// Detecting a host that accepts a voluntary release of the time slice, and
// giving the slice back while the door waits.
#pragma once

#include <cstdint>

namespace host {

// Sets desqview_present and host_idle_available (the session's DesqviewPresent and
// HostIdleAvailable): DESQview first, then Windows enhanced mode, then the DOS version.
void DetectMultitasker(bool& desqview_present, bool& host_idle_available);
// Interrupt 15h AX=1000h under DESQview, else 2Fh AX=1680h when a host is available;
// the two flags are what DetectMultitasker found.
void ReleaseTimeSlice(bool desqview_present, bool host_idle_available);
// Tells the host's release the steady clock's millisecond at which the door next has
// something to do without a key, so an idle release sleeps until then.
void SetNextDue(std::uint64_t steady_ms);

}  // namespace host
