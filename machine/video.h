// The video frame and palette: mode 0x13, frames of 64000 bytes (320 a
// row, 200 rows, top row first), the DAC, the retrace.
#pragma once

#include <cstdint>

// The visible frame: segment 0xA000.
extern uint8_t* const VideoMemory;

// Records the text mode in force at program start (module start-up).
void VideoStartup();
void InitGraphics();
void ClearScreen(uint8_t colour);
void ClearBuffer(uint8_t* frame);
void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void WaitRetrace();
void CopyScreen(const uint8_t* source, uint8_t* destination);
void RestoreTextMode();
// True from InitGraphics until RestoreTextMode.
extern bool GraphicsActive;

// 80x25 colour text, whatever mode the program found at start.
void SetColourTextMode();
