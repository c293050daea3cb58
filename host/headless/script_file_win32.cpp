// The script on Windows: a file, read whole, within the limit.
#include "host/headless/script_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool ReadScript(const char* path, std::string* text, std::string* error) {
  const std::string name = path;
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    *error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  char buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text->append(buffer, count);
    // Checked after each block, so the text passes the limit by at most one buffer, 65536 bytes; a
    // script of exactly 16 MB is accepted.
    if (text->size() > kScriptLimit) {
      std::fclose(file);
      *error = "cannot read " + name + ": a script is at most " +
               std::to_string(kScriptLimit >> 20) + " MB";
      return false;
    }
  }
  // fread returns 0 both at the end and on an error; ferror tells them apart and has to be asked
  // before fclose.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) *error = "cannot read " + name + ": " + std::strerror(errno);
  return !failed;
}
