// The headless host's script, read from the file or pipe FALLDOWNS_INPUT
// names. One form a system: script_file.cpp (POSIX), script_file_win32.cpp.
#pragma once

#include <cstddef>
#include <string>

// A script is text a person or a test wrote: this much is far more than
// any needs, and stops a device such as /dev/zero from filling memory.
constexpr size_t kScriptLimit = 16 << 20;

// The whole script at `path`; false with a message.
bool ReadScript(const char* path, std::string* text, std::string* error);
