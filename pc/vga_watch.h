// Whether the picture may look different: a flag that every write to video
// memory and to the DAC sets, so that a host need not compare 64 KiB at
// every retrace to learn that nothing changed. The DAC is written through
// its port; video memory is written in place by the program, so its writes
// are caught by the memory's page protection, where the system offers one
// (VgaWatchMemory). Elsewhere every frame counts as changed.
#pragma once

// From now on video memory's writes are watched. False where they cannot
// be: then VgaTakeChanged is true at every frame.
bool VgaWatchMemory();
// True when video memory or the DAC was written since the last call (or
// the watch began), and starts watching afresh.
bool VgaTakeChanged();
// True when video memory or the DAC was written since the last
// VgaTakeChanged, which it leaves as it is.
bool VgaChangePending();
// Marks the picture changed: the DAC's port, and a form of the watch that
// caught a write.
void VgaMarkChanged();
