// The window's icon: the hand-held, drawn from the playfield by the build.
#pragma once

struct SDL_Window;

void SetSdlWindowIcon(SDL_Window* window);
