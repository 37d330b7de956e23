// Detecting a host that accepts a voluntary release of the time slice, and
// giving the slice back while the door waits.
#pragma once

namespace host {

// Sets DesqviewPresent and HostIdleAvailable: DESQview first, then Windows
// enhanced mode, then the DOS version.
void DetectMultitasker();
// Interrupt 15h AX=1000h under DESQview, else 2Fh AX=1680h when a host is available.
void ReleaseTimeSlice();

}  // namespace host
