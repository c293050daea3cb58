// floor sleep|ppoll|nopump: the least an SDL2 program does to wake at the
// VGA's 70.086 Hz and show a 320x200 picture in a 960x720 window, drawn
// into the window's own pixels and presented only when it changed: the
// floor the game's window is held against. A key press changes the
// picture (a block in the middle turns light or dark again) as soon as the
// program sees it, so that the least time from a key to the picture can be
// told.
//   sleep   sleeps to each wake-up (clock_nanosleep), then pumps the events
//   ppoll   waits on the X connection with the next wake-up as the timeout,
//           and pumps only when the connection has something to read
//   nopump  sleeps to each wake-up and never pumps: the least of all
// FLOOR_GAMECONTROLLER=1 starts SDL's game-controller support as well.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int kWindowWidth = 960, kWindowHeight = 720;
// The frame: 800 x 449 dots at 25.175 MHz.
constexpr int64_t kFrameNs = int64_t(800) * 449 * 1000000000 / 25175000;

volatile sig_atomic_t quit = 0;

int64_t Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

timespec At(int64_t ns) {
  return {time_t(ns / 1000000000), long(ns % 1000000000)};
}

// The picture: the game's background grey, with a block in the middle.
void Draw(SDL_Surface* surface, bool lit) {
  const Uint32 grey = SDL_MapRGB(surface->format, 203, 203, 203);
  const Uint32 block = SDL_MapRGB(surface->format, lit ? 255 : 20, lit ? 255 : 20, 20);
  SDL_LockSurface(surface);
  uint8_t frame[kWidth * kHeight];
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      frame[y * kWidth + x] = (x >= 140 && x < 180 && y >= 60 && y < 90) ? 1 : 0;
  auto* pixels = static_cast<uint8_t*>(surface->pixels);
  for (int y = 0; y < surface->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(pixels + y * surface->pitch);
    const uint8_t* from = frame + (y * kHeight / surface->h) * kWidth;
    for (int x = 0; x < surface->w; ++x) row[x] = from[x * kWidth / surface->w] ? block : grey;
  }
  SDL_UnlockSurface(surface);
}

}  // namespace

int main(int argc, char** argv) {
  enum { kSleep, kPpoll, kNoPump } variant;
  if (argc == 2 && std::strcmp(argv[1], "sleep") == 0) {
    variant = kSleep;
  } else if (argc == 2 && std::strcmp(argv[1], "ppoll") == 0) {
    variant = kPpoll;
  } else if (argc == 2 && std::strcmp(argv[1], "nopump") == 0) {
    variant = kNoPump;
  } else {
    std::fprintf(stderr, "usage: floor sleep|ppoll|nopump\n");
    return 64;
  }
  signal(SIGTERM, [](int) { quit = 1; });
  const char* pads = std::getenv("FLOOR_GAMECONTROLLER");
  const Uint32 systems = SDL_INIT_VIDEO | (pads && *pads == '1' ? SDL_INIT_GAMECONTROLLER : 0);
  if (SDL_Init(systems) != 0) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kWindowWidth, kWindowHeight, 0);
  if (!window) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  Display* display = nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    display = info.info.x11.display;
  if (variant == kPpoll && !display) {
    std::fprintf(stderr, "floor: ppoll needs SDL's X11 driver\n");
    return 1;
  }

  bool lit = false, changed = true;
  auto show = [&] {
    changed = false;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    Draw(surface, lit);
    SDL_UpdateWindowSurface(window);
  };
  int64_t next = Now();
  while (!quit) {
    next += kFrameNs;
    if (variant == kPpoll) {
      // Wakes for the deadline, or at once for what the server sent.
      for (;;) {
        if (XEventsQueued(display, QueuedAlready) == 0) {
          const int64_t left = next - Now();
          if (left <= 0) break;
          pollfd fd = {ConnectionNumber(display), POLLIN, 0};
          const timespec timeout = At(left);
          if (ppoll(&fd, 1, &timeout, nullptr) <= 0) break;
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
          if (event.type == SDL_QUIT) quit = 1;
          if (event.type == SDL_KEYDOWN && !event.key.repeat) lit = !lit, changed = true;
        }
        if (quit) break;
        if (changed) show();
      }
    } else {
      const timespec at = At(next);
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0 && !quit) {
      }
      SDL_Event event;
      while (variant == kSleep && SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) quit = 1;
        if (event.type == SDL_KEYDOWN && !event.key.repeat) lit = !lit, changed = true;
      }
    }
    if (changed) show();
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
