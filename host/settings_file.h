// The window's settings file and what the window remembers, for a player
// who starts the game from the desktop's menu, where no environment can be
// set.
//
// $XDG_CONFIG_HOME/falldowns/falldowns.conf (~/.config when unset) holds
// one "word = value" a line in the settings' own words, "#" starting a
// comment; on the first start it is written with every setting, what it
// takes and its default, commented out. The environment goes before it. A
// line it cannot take is named with its number, and that setting keeps its
// default: the game still starts.
//
// $XDG_STATE_HOME/falldowns/window.conf (~/.local/state) keeps whether the
// window was fullscreen and its size, written as the window closes, after
// the best score is saved. On Windows: %APPDATA%\FALLDOWNS\falldowns.conf
// and %LOCALAPPDATA%\FALLDOWNS\window.conf. The places are one file a
// system (settings_place.cpp, settings_place_win32.cpp).
#pragma once

#include <string>
#include <vector>

// The files' places; empty when neither the XDG folder nor HOME is set
// (on Windows, APPDATA and LOCALAPPDATA).
std::string SettingsFilePath();
std::string WindowStatePath();

// The text of a settings file, whole, into the settings' reader (in place
// of what it had from a file); each line it cannot take as "line N: WHAT"
// into `complaints`.
void ReadSettingsText(const std::string& text, std::vector<std::string>* complaints);

// What the first start writes.
std::string FreshSettingsText();

// At the window's start: reads the settings file, or writes a fresh one
// where there is none. What went wrong, a line each, "PATH line N: ...".
std::vector<std::string> LoadSettingsFile();

struct WindowState {
  bool fullscreen = false;
  int width = 0, height = 0;  // the window's size out of fullscreen; 0 for none kept
};

// The state as kept; the defaults where nothing readable is.
WindowState ReadWindowState();
// Replaces the kept state whole; false with the reason.
bool WriteWindowState(const WindowState& state, std::string* error);
