/*
 * Turns a palette frame into RGB bytes, and carries pixel images to and from PNG files through
 * libpng. Both public writers end in one routine, which uses libpng's row interface and its setjmp
 * errors. The reader uses libpng's simplified interface, which reports failure by return value.
 * Pixel rows are tightly packed, top row first, in both directions.
 */
#include "host/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/frame_present.h"

std::vector<uint8_t> FrameToRgb(const uint8_t* frame, const uint8_t* dac) {
  std::vector<uint8_t> rgb(320 * 200 * 3);
  for (int i = 0; i < 320 * 200; ++i) {
    // Pixel 321 holding index 5 reads dac[15] to dac[17] and fills rgb[963] to rgb[965].
    const uint8_t* entry = dac + frame[i] * 3;
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = WidenDac(entry[c]);
  }
  return rgb;
}

static bool WriteImage(const std::string& path, const uint8_t* pixels, int width, int height,
                       bool alpha, std::string* error) {
  // Written beside the target and renamed, so a reader never sees half a file.
  const std::string temporary = path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // From here on libpng reports an error by jumping back to this test, which then cleans up. A
  // null `info` ends the test first, so a null `png` is never dereferenced.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::remove(temporary.c_str());
    *error = path + ": cannot encode PNG";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t row_bytes = size_t(width) * (alpha ? 4 : 3);
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + y * row_bytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The flush brings out buffered write errors. The close stands apart so that it runs even after
  // a failed flush, and before the rename.
  const bool written = std::fflush(file) == 0 && !std::ferror(file);
  const bool closed = std::fclose(file) == 0;
  // std::filesystem's rename replaces an older picture on every system.
  std::error_code renamed;
  if (closed && written) std::filesystem::rename(temporary, path, renamed);
  if (!closed || !written || renamed) {
    *error = path + ": " + (renamed ? renamed.message() : std::strerror(errno));
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height,
              std::string* error) {
  return WriteImage(path, rgb, width, height, false, error);
}

bool WritePngRgba(const std::string& path, const uint8_t* rgba, int width, int height,
                  std::string* error) {
  return WriteImage(path, rgba, width, height, true, error);
}

bool ReadPng(const std::string& path, std::vector<uint8_t>* rgb, int* width, int* height,
             std::string* error) {
  png_image image;
  // libpng wants the structure zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return false;
  }
  // Set after the header is read and before the size is computed: 320x200 then needs 192000 bytes.
  image.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  *width = int(image.width);
  *height = int(image.height);
  return true;
}
