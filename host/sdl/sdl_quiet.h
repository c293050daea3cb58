// While SDL looks for a display or a sound device, the libraries under it
// print to stderr what they did not find (Wayland's runtime folder, ALSA's
// cards): noise to a player, before the game's own line that says what it
// found and what it does. Held only on the main thread at start, before
// the game prints anything, while SDL probes; stderr goes nowhere
// meanwhile.
// One form a system: sdl_quiet.cpp (POSIX), sdl_quiet_win32.cpp (where
// nothing under SDL prints, and the game has no console to keep quiet).
#pragma once

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};
