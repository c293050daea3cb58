// Pictures for screenshots and previews: the frame through the DAC, as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 320x200 palette indices through 256 entries of 6-bit components, to 8-bit
// RGB triples (each level widened so that 63 becomes 255).
std::vector<uint8_t> FrameToRgb(const uint8_t* frame, const uint8_t* dac);

// Writes an 8-bit RGB image; on failure returns false with a reason.
bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height,
              std::string* error);
// The same with an alpha channel: RGBA quadruples.
bool WritePngRgba(const std::string& path, const uint8_t* rgba, int width, int height,
                  std::string* error);
// Reads an 8-bit RGB (or RGBA, alpha dropped) image.
bool ReadPng(const std::string& path, std::vector<uint8_t>* rgb, int* width, int* height,
             std::string* error);
