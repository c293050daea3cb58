/*
 * Switches between text and mode 0x13, loads the palette through the DAC ports and fills or copies
 * whole 64000-byte frames. VideoStartup must come before InitGraphics, since it records the mode
 * that RestoreTextMode later returns to. WaitRetrace paces a caller by the frame.
 */
#include "machine/video.h"

#include <cstring>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/vga.h"

uint8_t* const VideoMemory = VgaMemory;
bool GraphicsActive;

static uint8_t StartMode;

void VideoStartup() {
  // The console records the text mode found at start; a graphics mode
  // there becomes 80x25 colour text.
  StartMode = BiosGetVideoMode();
  if (!(StartMode <= 3 || StartMode == 7)) {
    BiosSetVideoMode(3);
    StartMode = 3;
  }
  GraphicsActive = false;
}

void InitGraphics() {
  BiosSetVideoMode(0x13);
  GraphicsActive = true;
  ClearScreen(0);
  for (int i = 0; i < 256; ++i) {
    // The DAC's components have 6 bits, so 255 becomes 63.
    const uint8_t grey = uint8_t(i / 4);
    SetPaletteEntry(uint8_t(i), grey, grey, grey);
  }
}

static void StoreWord(uint8_t* frame, unsigned offset, uint16_t word) {
  std::memcpy(frame + offset, &word, 2);
}

void ClearScreen(uint8_t colour) {
  // Both bytes of the word hold the colour: 5 gives 0x0505.
  const uint16_t word = uint16_t(colour * 0x0101);
  for (unsigned group = 0; group < 16000; ++group) {
    StoreWord(VideoMemory, group * 4, word);
    StoreWord(VideoMemory, group * 4 + 2, word);
  }
}

void ClearBuffer(uint8_t* frame) {
  for (unsigned word = 0; word < 32000; ++word) StoreWord(frame, word * 2, 0);
}

void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  OutPort(kDacWriteIndexPort, index);
  OutPort(kDacDataPort, red);
  OutPort(kDacDataPort, green);
  OutPort(kDacDataPort, blue);
}

// First lets a retrace already under way end, then catches the start of the next; with interrupts
// masked, no handler can run in between and make it miss the edge.
void WaitRetrace() {
  DisableInterrupts();
  while (InPort(kInputStatusPort) & kStatusRetrace) Idle();
  while (!(InPort(kInputStatusPort) & kStatusRetrace)) Idle();
  EnableInterrupts();
}

void CopyScreen(const uint8_t* source, uint8_t* destination) {
  std::memcpy(destination, source, 64000);  // 32000 words in one block move
}

void RestoreTextMode() {
  BiosSetVideoMode(StartMode);
  GraphicsActive = false;
}

void SetColourTextMode() {
  BiosSetVideoMode(3);
  GraphicsActive = false;
}
