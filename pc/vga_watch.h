// Whether the picture may look different: flags that the writes to video
// memory and to the DAC set, so that a host need not compare 64 KiB at
// every retrace to learn that nothing changed, nor video memory when only
// the DAC was written. The DAC is written through its port; video memory is
// written in place by the program, so its writes are caught by the
// memory's page protection, where the system offers one (VgaWatchMemory).
// Elsewhere video memory counts as written at every frame.
#pragma once

// From now on video memory's writes are watched. False where they cannot
// be: then VgaTakeWrites finds video memory written at every frame.
bool VgaWatchMemory();

struct VgaWrites {
  bool memory;  // video memory
  bool dac;
};
// What was written since the last call (or since the watch began), and
// starts watching afresh.
VgaWrites VgaTakeWrites();
// True when anything was written since the last VgaTakeWrites, which it
// leaves as it is.
bool VgaWritesPending();
// The DAC's data port was written.
void VgaMarkDacWritten();
