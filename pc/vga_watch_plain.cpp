// Where no page protection can be had, video memory's writes go unseen and
// every frame counts as changed.
#include "pc/vga_watch.h"

bool VgaWatchMemory() {
  return false;
}

VgaWrites VgaTakeWrites() {
  return {true, true};
}

bool VgaWritesPending() {
  return true;
}

void VgaMarkDacWritten() {}
