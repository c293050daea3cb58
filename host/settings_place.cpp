// The settings file's place and the window's state's, as the XDG base
// directory rules have them.
#include <cstdlib>
#include <string>

#include "host/settings_file.h"

namespace {

// $VARIABLE/falldowns/NAME, or $HOME/FALLBACK/falldowns/NAME; a relative
// XDG folder is passed over, as the XDG rules say.
std::string PathIn(const char* variable, const char* fallback, const char* name) {
  const char* folder = std::getenv(variable);
  if (folder && folder[0] == '/') return std::string(folder) + "/falldowns/" + name;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return "";
  return std::string(home) + "/" + fallback + "/falldowns/" + name;
}

}  // namespace

std::string SettingsFilePath() {
  return PathIn("XDG_CONFIG_HOME", ".config", "falldowns.conf");
}
std::string WindowStatePath() {
  return PathIn("XDG_STATE_HOME", ".local/state", "window.conf");
}
