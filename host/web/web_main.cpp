// falldowns on a web page. The game runs in the page's memory file system,
// in /game with its picture; high.dat is kept in the browser's local
// storage in the game's own format, one line of decimal text: put in the
// folder before the game starts, and kept again when the game has saved it
// at its end, and whenever the page is hidden or closed, as the game may
// never get to its end there.
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "game/highscore.h"
#include "game/main.h"
#include "host/run.h"
#include "host/web/web_host.h"
#include "host/web/web_store.h"

namespace {

constexpr char kFolder[] = "/game";
constexpr char kHighScoreFile[] = "high.dat";
constexpr int kLongestStored = 256;

// clang-format off
// The stored high.dat into `buffer`; false when there is none, or the
// browser keeps no storage for the page (which the end screen then says).
EM_JS(int, JsStoredHighScore, (char* buffer, int size), {
  try {
    var text = window.localStorage.getItem('falldowns/high.dat');
    if (text === null) return 0;
    stringToUTF8(text, buffer, size);
    return 1;
  } catch (e) {
    if (window.falldowns) window.falldowns._storageFailed(e.name || 'SecurityError');
    return 0;
  }
});

EM_JS(void, JsStoreHighScore, (const char* text), {
  try {
    window.localStorage.setItem('falldowns/high.dat', UTF8ToString(text));
  } catch (e) {
    console.warn('falldowns: the best score cannot be kept: ' + e);
    if (window.falldowns) window.falldowns._storageFailed(e.name || 'Error');
  }
});

EM_JS(void, JsGameEnded, (int code), {
  if (window.falldowns && window.falldowns._ended) window.falldowns._ended(code);
});
// clang-format on

bool StoredText(std::string* text) {
  char buffer[kLongestStored];
  if (!JsStoredHighScore(buffer, sizeof buffer)) return false;
  *text = buffer;
  return true;
}

// Keeps `text` (a high.dat) in the storage unless the stored one holds a
// score as good.
void KeepText(const std::string& text) {
  std::string stored;
  const bool any = StoredText(&stored);
  if (WebKeepsText(any ? std::optional<std::string_view>(stored) : std::nullopt, text))
    JsStoreHighScore(text.c_str());
}

// The stored high.dat into the game's folder, as it was kept.
void RestoreHighScore() {
  std::string stored;
  if (!StoredText(&stored)) return;
  if (FILE* file = std::fopen(kHighScoreFile, "wb")) {
    std::fwrite(stored.data(), 1, stored.size(), file);
    std::fclose(file);
  }
}

// What the game left in high.dat at its end.
void KeepSavedHighScore() {
  FILE* file = std::fopen(kHighScoreFile, "rb");
  if (!file) return;
  char buffer[kLongestStored];
  const size_t count = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  KeepText(std::string(buffer, count));
}

WebHost* Page = nullptr;
bool Ended = false;

}  // namespace

extern "C" {

// The page is hidden or closing: the best score so far, in the game's
// format, so that a closed tab keeps it.
EMSCRIPTEN_KEEPALIVE void web_keep_score() {
  if (Ended) return;  // the game's own save has been kept
  if (HighScore > 0) KeepText(IntToText(HighScore) + "\r\n");
}

}  // extern "C"

int main() {
  if (chdir(kFolder) != 0) {
    std::perror("falldowns: the game's folder");
    JsGameEnded(1);
    return 1;
  }
  RestoreHighScore();
  // Kept for the page's events after the game has ended: the canvas still
  // shows its last frame.
  Page = new WebHost();
  const int code = RunProgram(*Page, {});
  Ended = true;
  KeepSavedHighScore();
  JsGameEnded(code);
  return code;
}
