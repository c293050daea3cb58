// How the desktop knows the game: by one app id, which is also the name of
// its desktop entry, so that a dock ties the window to the entry's icon; and
// by name and icon in the mixer.
#pragma once

// Before SDL opens its video and audio: the window's class (X11) and app id
// (Wayland), the sound stream's names, and its icon for the sound servers,
// which take that from the environment (left as a player set it).
void NameSdlApp();
