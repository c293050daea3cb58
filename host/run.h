// Runs the program on a host: power-on, the program, its end.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"

// `args` are the command-line words after the program's name. Returns the
// program's exit code.
int RunProgram(Host& host, const std::vector<std::string>& args);
