// Losing the display while the game runs: the X server ends, or the Wayland
// compositor goes. Xlib would end the program on the spot with exit code 1
// and nothing saved. Instead the loss is noted and the game ends through its
// normal shutdown, the best score saved, with no more calls to the display.
#pragma once

struct SDL_Window;

// Watches the connection to the display that `window` is on.
void WatchDisplay(SDL_Window* window);

// True once the display is gone. From then on no SDL video call may be
// made: with no server to answer, some of them would wait for ever.
bool DisplayLost();
