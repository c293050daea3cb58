/*
 * Makes the pixels of a screenshot and works out where its file may go. ShownPicture draws a whole
 * screen in memory and cuts the shown part out of it. PicturesFolder and ScreenshotName only look
 * at the environment and the file system, through POSIX calls, and create nothing.
 */
#include "host/screenshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "host/frame_present.h"

std::vector<uint8_t> ShownPicture(const uint8_t* vram, const uint8_t* shown_dac, int width,
                                  int height, ScaleMode mode, int* shown_width, int* shown_height) {
  FrameScaler scaler;
  scaler.Fit(width, height, mode);
  const ScaleRect shown = scaler.fit().shown;
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = shown_dac + i * 3;
    // Packed as 0x00RRGGBB, the order the shifts at the end take apart again.
    colours[i] = uint32_t(WidenDac(entry[0])) << 16 | uint32_t(WidenDac(entry[1])) << 8 |
                 uint32_t(WidenDac(entry[2]));
  }
  // A width or height below 1 counts as 1, so the buffer is never empty. The row length passed to
  // Draw and the index below must use the same clamp.
  std::vector<uint32_t> screen(size_t(std::max(width, 1)) * size_t(std::max(height, 1)));
  scaler.Draw(vram, colours, {0, 0, kFrameWidth, kFrameHeight},
              reinterpret_cast<uint8_t*>(screen.data()), std::max(width, 1) * 4);
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(shown.w) * size_t(shown.h) * 3);
  for (int y = shown.y; y < shown.y + shown.h; ++y)
    for (int x = shown.x; x < shown.x + shown.w; ++x) {
      // Rows are a full screen apart, not shown.w: on a screen 640 wide, x 10 of row 2 is pixel
      // 1290.
      const uint32_t pixel = screen[size_t(y) * size_t(std::max(width, 1)) + size_t(x)];
      rgb.push_back(uint8_t(pixel >> 16));
      rgb.push_back(uint8_t(pixel >> 8));
      rgb.push_back(uint8_t(pixel));
    }
  *shown_width = shown.w;
  *shown_height = shown.h;
  return rgb;
}

namespace {

bool IsFolder(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// XDG_PICTURES_DIR="$HOME/Pictures" as user-dirs.dirs writes it: a quoted
// path, absolute or from $HOME.
std::string PicturesLine(const std::string& line, const std::string& home) {
  const std::string key = "XDG_PICTURES_DIR=\"";
  // Matches only at the very start, so a line commented out with # gives nothing.
  if (line.rfind(key, 0) != 0) return "";
  const size_t end = line.find('"', key.size());
  if (end == std::string::npos) return "";
  std::string path = line.substr(key.size(), end - key.size());
  // With a home of /home/me, "$HOME/Pictures" loses its first five characters and becomes
  // /home/me/Pictures.
  if (path.rfind("$HOME", 0) == 0) return home.empty() ? "" : home + path.substr(5);
  return path.empty() || path[0] != '/' ? "" : path;
}

}  // namespace

std::string PicturesFolder(const std::string& fallback) {
  const char* home_env = std::getenv("HOME");
  const std::string home = home_env ? home_env : "";
  const char* config_env = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is passed over, and .config under the home folder is used.
  std::string config = config_env && config_env[0] == '/' ? config_env : "";
  if (config.empty() && !home.empty()) config = home + "/.config";
  if (config.empty()) return fallback;
  std::ifstream dirs(config + "/user-dirs.dirs");
  std::string folder;
  for (std::string line; std::getline(dirs, line);) {
    const std::string path = PicturesLine(line, home);
    // The last line that fits wins, as it would if a shell read the file.
    if (!path.empty()) folder = path;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // A file that could not be opened gave no lines and ends here too. The slashes are off by now,
  // so "$HOME/" is seen to be the home folder.
  if (folder.empty() || folder == home || !IsFolder(folder)) return fallback;
  return folder;
}

std::string ScreenshotName(const std::string& folder, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  const std::string base = folder + "/falldowns-" + stamp;
  std::string name = base + ".png";
  // Nothing is reserved: a second call within the same second gives the same name until the first
  // file exists.
  for (int n = 2; access(name.c_str(), F_OK) == 0; ++n)
    name = base + "-" + std::to_string(n) + ".png";
  return name;
}
