#include "pc/vga.h"

#include <cstring>

#include "pc/board.h"
#include "pc/vga_watch.h"

// Where its writes are watched (pc/vga_watch.h) it lies on pages of its
// own: 64 KiB covers whole pages of any size up to that.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
constexpr size_t kVideoMemoryAlignment = 65536;
#else
constexpr size_t kVideoMemoryAlignment = 1;
#endif
alignas(kVideoMemoryAlignment) uint8_t VgaMemory[65536];
uint8_t VgaDac[256 * 3];
uint8_t VgaDacIndex;
uint8_t VgaDacComponent;
uint8_t VgaMode;

static uint8_t DacReadIndex;
static uint8_t DacReadComponent;

// A frame is 800 x 449 dots at 25.175 MHz, in timer input cycles:
// 1193180 * 359200 / 25175000, kept as an exact fraction.
constexpr uint64_t kFrameCycles = 428590256;  // numerator
constexpr uint64_t kFramePer = 25175;         // denominator
constexpr uint64_t kRetraceCycles = 76;       // two scan lines

void VgaReset() {
  std::memset(VgaMemory, 0, sizeof VgaMemory);
  std::memset(VgaDac, 0, sizeof VgaDac);
  VgaDacIndex = 0;
  VgaDacComponent = 0;
  DacReadIndex = 0;
  DacReadComponent = 0;
  VgaMode = 3;
}

void VgaWrite(uint16_t port, uint8_t value) {
  switch (port) {
    case kDacReadIndexPort:
      DacReadIndex = value;
      DacReadComponent = 0;
      break;
    case kDacWriteIndexPort:
      VgaDacIndex = value;
      VgaDacComponent = 0;
      break;
    case kDacDataPort: {
      uint8_t* entry = VgaDac + VgaDacIndex * 3;
      entry[VgaDacComponent] = value & 63;  // the DAC keeps six bits
      VgaMarkDacWritten();
      if (++VgaDacComponent == 3) {
        PcTrace("palette %u %u %u %u", VgaDacIndex, entry[0], entry[1], entry[2]);
        VgaDacComponent = 0;
        ++VgaDacIndex;
      }
      break;
    }
  }
}

uint8_t VgaRead(uint16_t port) {
  switch (port) {
    case kDacWriteIndexPort:
      return VgaDacIndex;
    case kDacDataPort: {
      const uint8_t value = VgaDac[DacReadIndex * 3 + DacReadComponent];
      if (++DacReadComponent == 3) {
        DacReadComponent = 0;
        ++DacReadIndex;
      }
      return value;
    }
    case kInputStatusPort:
      // Bit 0 (display disabled) is set through the retrace as well.
      return VgaInRetrace(MachineTime) ? kStatusRetrace | 1 : 0;
  }
  return 0xFF;
}

uint64_t VgaRetraceStart(uint64_t frame) {
  return frame * kFrameCycles / kFramePer;
}

uint64_t VgaRetraceEnd(uint64_t frame) {
  return VgaRetraceStart(frame) + kRetraceCycles;
}

static uint64_t FrameAt(uint64_t time) {
  uint64_t frame = time * kFramePer / kFrameCycles;
  while (VgaRetraceStart(frame + 1) <= time) ++frame;
  while (frame > 0 && VgaRetraceStart(frame) > time) --frame;
  return frame;
}

bool VgaInRetrace(uint64_t time) {
  return time < VgaRetraceEnd(FrameAt(time));
}

uint64_t VgaNextEdge(uint64_t time) {
  const uint64_t frame = FrameAt(time);
  if (time < VgaRetraceEnd(frame)) return VgaRetraceEnd(frame);
  return VgaRetraceStart(frame + 1);
}

uint64_t VgaRetraceFrom(uint64_t time) {
  const uint64_t frame = FrameAt(time);
  return VgaRetraceStart(frame) == time ? time : VgaRetraceStart(frame + 1);
}
