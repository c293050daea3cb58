// Runs the program on a host: power-on, the program, its end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pc/host.h"

// `args` are the command-line words after the program's name. Returns the
// program's exit code.
int RunProgram(Host& host, const std::vector<std::string>& args);

// For a host that keeps high.dat elsewhere too (the page, in the browser's
// storage): what it should keep. `kept` (none: nothing kept yet) goes into
// high.dat in the current directory, and the game saves its best score
// over it, keeping the better, by its own reading and its own save. Returns
// the high.dat saved; none when the save failed.
std::optional<std::string> SaveOverKept(const std::optional<std::string>& kept);
