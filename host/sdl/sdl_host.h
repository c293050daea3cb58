// The window in which a person plays: SDL's window, audio, keys and the wall
// clock behind the Host interface.
#pragma once

#include <memory>
#include <string>

#include "host/frame_scale.h"
#include "host/host.h"

// Opens the window (hidden until the program sets mode 0x13) and, if it
// can, the audio device; without one the game runs silent. The picture is
// scaled as `scale` says. Returns null with a reason when no window can be
// opened, or when one of the window's FALLDOWNS_ settings is bad
// (`bad_setting` set).
std::unique_ptr<Host> OpenSdlHost(ScaleMode scale, std::string* error, bool* bad_setting);
