// A fresh directory for one test, as the game sees its current directory:
// fall.pic and high.dat live there. Removed again at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class Scratch {
 public:
  enum Contents { kEmpty, kWithPicture };  // kWithPicture: a copy of the built fall.pic
  enum Entry { kStayOutside, kEnter };     // kEnter: the current directory while it lives

  explicit Scratch(Contents contents = kWithPicture, Entry entry = kStayOutside) {
    // A new name in the system's temporary folder, made by this test alone.
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) return;
    std::random_device random;
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
      const fs::path dir = temporary / ("falldowns-test-" + std::to_string(random()));
      if (fs::create_directory(dir, error)) dir_ = dir;
    }
    if (dir_.empty()) return;
    if (contents == kWithPicture) fs::copy_file(FALLDOWNS_PICTURE, dir_ / "fall.pic");
    if (entry == kEnter) {
      previous_ = fs::current_path();
      fs::current_path(dir_);
    }
  }
  ~Scratch() {
    std::error_code ignored;
    if (!previous_.empty()) fs::current_path(previous_, ignored);
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Empty when no directory could be made.
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_, previous_;
};
