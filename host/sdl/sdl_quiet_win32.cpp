// On Windows nothing under SDL prints while it looks for a display or a
// sound device: standard error stays as it is.
#include "host/sdl/sdl_quiet.h"

QuietStderr::QuietStderr() = default;
QuietStderr::~QuietStderr() = default;
