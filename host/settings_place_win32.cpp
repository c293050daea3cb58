// The settings file's place and the window's state's on Windows: the
// settings in the player's roaming folder, which follows them from one
// computer to another; the window's size in the local one, beside the best
// score.
#include <cstdlib>
#include <string>

#include "host/settings_file.h"

namespace {

// %VARIABLE%\FALLDOWNS\NAME; empty when the variable is not set.
std::string PathIn(const char* variable, const char* name) {
  const char* folder = std::getenv(variable);
  if (!folder || !*folder) return "";
  return std::string(folder) + "\\FALLDOWNS\\" + name;
}

}  // namespace

std::string SettingsFilePath() {
  return PathIn("APPDATA", "falldowns.conf");
}
std::string WindowStatePath() {
  return PathIn("LOCALAPPDATA", "window.conf");
}
