// A fresh directory for one test, as the game sees its current directory:
// fall.pic and high.dat live there. Removed again at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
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
    char pattern[] = "/tmp/falldowns-test-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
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
