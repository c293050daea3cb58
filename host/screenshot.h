// Screenshots: the picture as the player sees it, the LCD look applied and
// scaled as the screen shows it, kept as PNG in the player's pictures.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "host/frame_scale.h"

// The frame `vram` through `shown_dac` (the colours the look shows), scaled
// for a screen of `width` x `height` as `mode` scales it, without the bars
// around it: 8-bit RGB, *shown_width x *shown_height.
std::vector<uint8_t> ShownPicture(const uint8_t* vram, const uint8_t* shown_dac, int width,
                                  int height, ScaleMode mode, int* shown_width, int* shown_height);

// The folder pictures go in: XDG_PICTURES_DIR from the player's
// user-dirs.dirs (as xdg-user-dir PICTURES reads it) where that folder is
// there and is not the home folder itself; else `fallback`.
std::string PicturesFolder(const std::string& fallback);

// A name in `folder` that no file has yet, for a shot taken at `when`:
// falldowns-2026-12-26-043105.png, then -2, -3 ... within one second.
std::string ScreenshotName(const std::string& folder, std::time_t when);
