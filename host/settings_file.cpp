/*
 * Reads the player's settings file line by line into the settings' reader, writes a commented
 * template when there is no file, and keeps the window's size and fullscreen state in a second
 * file. LoadSettingsFile drives the first part: ReadSettingsText checks each line with ReadSetting
 * and stores the good ones, collecting complaints instead of stopping. Both files are written
 * through WriteWhole, which fills a temporary file and then moves it into place. kFileSettings
 * decides which words are accepted and what the template lists.
 */
#include "host/settings_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/settings.h"

namespace {

// The settings a player may keep in the file, each with what it does.
struct FileSetting {
  // Needs a non-null `file` word: the lookup, the complaints and the template all use it
  // unchecked.
  const Setting* setting;
  const char* what;
};
const FileSetting kFileSettings[] = {
    {&kScaleSetting,
     "How the picture fills the window: sharp repeats each pixel a whole number\n"
     "of times and scales smoothly to 4:3; nearest uses plain pixels; fill\n"
     "fills the whole window, whatever its shape."},
    {&kLcdSetting,
     "How the LCD looks: plain, as the game draws it; ghost shows the unlit\n"
     "segments faintly during a game."},
    {&kVolumeSetting, "The sound's level, from 0 (no sound) to 100."},
    {&kKeysSetting,
     "letter takes the letters by the letter they type, whatever the keyboard's\n"
     "layout; position takes them by position, as on a US keyboard."},
    {&kBackgroundSetting,
     "stand: the game stands still while another window has the keyboard;\n"
     "run: it goes on (it still stands still while minimised)."},
};

std::string Trim(const std::string& text) {
  // The "\r" is stripped too, so a file with CR LF line ends reads the same as one without.
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string DefaultText(const Setting& setting) {
  if (setting.kind == Setting::kWords) return setting.words[0];
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", setting.fallback);
  return text;
}

std::string Words() {
  std::string words;
  for (const FileSetting& known : kFileSettings) {
    words += words.empty() ? "" : ", ";
    words += known.setting->file;
  }
  return words;
}

std::string Reason() {
  return std::strerror(errno);
}

// Makes the folders above `path` that are missing.
bool MakeFolders(const std::string& path, std::string* error) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code failure;
  // create_directories also returns false when the folders are already there, so only a set error
  // code counts as failure.
  if (!folder.empty() && !std::filesystem::create_directories(folder, failure) && failure) {
    *error = "cannot make " + folder.string() + ": " + failure.message();
    return false;
  }
  return true;
}

bool ReadWhole(const std::string& path, std::string* text) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return false;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, count);
  const bool read = !std::ferror(file);
  std::fclose(file);
  return read;
}

// Writes `text` beside `path` and puts it in place: whole or not at all.
// With `fresh`, a file already there is kept.
bool WriteWhole(const std::string& path, const std::string& text, bool fresh, std::string* error) {
  if (!MakeFolders(path, error)) return false;
  // The temporary lies in the same folder because a hard link or a rename cannot cross file
  // systems; the process number keeps two running games from writing the same one.
  const std::string temporary = path + "." + std::to_string(getpid()) + ".new";
  FILE* file = std::fopen(temporary.c_str(), "w");
  if (!file) {
    *error = "cannot write " + temporary + ": " + Reason();
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Buffered text may reach the disk only at fclose, so a full disk can first show here; the file
  // at `path` is then left untouched.
  const bool closed = std::fclose(file) == 0;
  bool placed = false;
  std::error_code failure;
  if (written && closed) {
    // A second name, which a file already there keeps its place against;
    // std::filesystem's rename replaces the old file on every system.
    if (fresh) {
      std::filesystem::create_hard_link(temporary, path, failure);
      placed = !failure || failure == std::errc::file_exists;
    } else {
      std::filesystem::rename(temporary, path, failure);
      placed = !failure;
    }
  }
  if (!placed) *error = "cannot write " + path + ": " + (failure ? failure.message() : Reason());
  // Drops the extra name after a link and the leftover after a failure; after a rename nothing has
  // this name any more and the call has no effect.
  unlink(temporary.c_str());
  return placed;
}

}  // namespace

void ReadSettingsText(const std::string& text, std::vector<std::string>* complaints) {
  ClearSettingsFromFile();
  size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // A "#" anywhere ends the line, so no value can contain one.
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      complaints->push_back(where + "'" + line + "' is not 'word = value'");
      continue;
    }
    const std::string word = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    const Setting* setting = nullptr;
    for (const FileSetting& known : kFileSettings) {
      if (word == known.setting->file) setting = known.setting;
    }
    if (!setting) {
      complaints->push_back(where + "no setting is called '" + word + "' (the settings are " +
                            Words() + ")");
      continue;
    }
    SettingValue read;
    std::string unused;
    if (value.empty() || !ReadSetting(*setting, value.c_str(), &read, &unused)) {
      complaints->push_back(where + word + " " + SettingRule(*setting) + ", not '" + value +
                            "'; it stays " + DefaultText(*setting));
      continue;
    }
    SetSettingFromFile(*setting, value);
  }
}

std::string FreshSettingsText() {
  std::string text =
      "# FALLDOWNS settings: one \"word = value\" a line; \"#\" starts a comment.\n"
      "# Each is shown with its default; remove the \"#\" before one to change it.\n"
      "# A setting in the environment (FALLDOWNS_SCALE=fill, ...) goes first.\n";
  for (const FileSetting& known : kFileSettings) {
    text += "\n";
    std::string what = known.what;
    for (size_t at = 0; at != std::string::npos;) {
      const size_t end = what.find('\n', at);
      // Each line of a description gets its own "# ", so the template holds only comments and
      // blank lines and would set nothing if read back.
      text += "# " + what.substr(at, end == std::string::npos ? end : end - at) + "\n";
      at = end == std::string::npos ? end : end + 1;
    }
    text += "# " + std::string(known.setting->file) + " = " + DefaultText(*known.setting) + "\n";
  }
  return text;
}

std::vector<std::string> LoadSettingsFile() {
  std::vector<std::string> complaints;
  const std::string path = SettingsFilePath();
  if (path.empty()) return complaints;
  std::string text;
  if (ReadWhole(path, &text)) {
    ReadSettingsText(text, &complaints);
    for (std::string& complaint : complaints) complaint = path + " " + complaint;
    return complaints;
  }
  // errno comes from ReadWhole. Only a missing file leads on to writing a fresh one; a file that
  // is there but cannot be read is left as it is.
  if (errno != ENOENT) {
    complaints.push_back("cannot read " + path + ": " + Reason() + "; the defaults are used");
    return complaints;
  }
  std::string error;
  if (!WriteWhole(path, FreshSettingsText(), true, &error)) complaints.push_back(error);
  return complaints;
}

WindowState ReadWindowState() {
  WindowState state;
  std::string text;
  const std::string path = WindowStatePath();
  if (path.empty() || !ReadWhole(path, &text)) return state;
  int width = 0, height = 0;
  char fullscreen[8] = "";
  // Starts at the word itself to skip the comment line above it. A blank in the sscanf format also
  // matches the line break before "size", and %7s leaves the eighth byte for the null.
  const size_t first = text.find("fullscreen");
  if (first != std::string::npos &&
      std::sscanf(text.c_str() + first, "fullscreen = %7s size = %dx%d", fullscreen, &width,
                  &height) == 3 &&
      width > 0 && height > 0 && width <= 65535 && height <= 65535) {
    // Reached only when all three fields were read and the size is in range, so a damaged file
    // gives the defaults and never a mix.
    state.fullscreen = std::strcmp(fullscreen, "yes") == 0;
    state.width = width;
    state.height = height;
  }
  return state;
}

bool WriteWindowState(const WindowState& state, std::string* error) {
  const std::string path = WindowStatePath();
  // Having no place to keep the state counts as success, so the caller gets no error to report.
  if (path.empty()) return true;
  const std::string text =
      "# What the FALLDOWNS window was as it last closed.\n"
      "fullscreen = " +
      std::string(state.fullscreen ? "yes" : "no") + "\nsize = " + std::to_string(state.width) +
      "x" + std::to_string(state.height) + "\n";
  return WriteWhole(path, text, false, error);
}
