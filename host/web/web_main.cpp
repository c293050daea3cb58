// falldowns on a web page. The game runs in the page's memory file system,
// in /game with its picture; high.dat is kept in the browser's local
// storage in the game's own format, one line of decimal text: put in the
// folder before the game starts, and kept again when the game has saved it
// at its end, and whenever the page is hidden or closed, as the game may
// never get to its end there. The game is recorded as it is played: the
// storage keeps the last game and the game of the best score as replay
// files and as links ('falldowns/last.replay', 'falldowns/last.link',
// 'falldowns/best.replay', 'falldowns/best.link'), kept as the score is. An
// address ending in #replay=LINK plays that replay instead of a game, and
// #replay-file the file the page was given (dropped on it), which it keeps
// in the session's storage for the reload. Each time, the game saves its
// best over the one kept, by its own rule, so a closed tab of a worse game
// never takes the place of a better one.
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "host/replay.h"
#include "host/replay_host.h"
#include "host/replay_link.h"
#include "host/replay_run.h"
#include "host/run.h"
#include "host/web/web_host.h"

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

// The replay the address asks for: 1 a link, 2 the file kept for it in the
// session's storage, into a buffer of the page's that the game frees.
EM_JS(char*, JsAskedReplay, (int* kind), {
  var text = null;
  try {
    if (location.hash.indexOf('#replay=') === 0) {
      text = location.hash.substring(8);
      HEAP32[kind >> 2] = 1;
    } else if (location.hash === '#replay-file') {
      text = window.sessionStorage.getItem('falldowns/dropped.replay');
      HEAP32[kind >> 2] = 2;
    }
  } catch (e) {
    text = null;
  }
  if (text === null) return 0;
  var size = lengthBytesUTF8(text) + 1;
  var buffer = _malloc(size);
  stringToUTF8(text, buffer, size);
  return buffer;
});

EM_JS(char*, JsStored, (const char* name), {
  try {
    var text = window.localStorage.getItem('falldowns/' + UTF8ToString(name));
    if (text === null) return 0;
    var size = lengthBytesUTF8(text) + 1;
    var buffer = _malloc(size);
    stringToUTF8(text, buffer, size);
    return buffer;
  } catch (e) {
    return 0;
  }
});

EM_JS(void, JsStore, (const char* name, const char* text), {
  try {
    window.localStorage.setItem('falldowns/' + UTF8ToString(name), UTF8ToString(text));
  } catch (e) {
    console.warn('falldowns: the replay cannot be kept: ' + e);
  }
});

EM_JS(void, JsWatching, (const char* what), {
  if (window.falldowns && window.falldowns._watching) window.falldowns._watching(UTF8ToString(what));
});

EM_JS(void, JsGameEnded, (int code), {
  if (window.falldowns && window.falldowns._ended) window.falldowns._ended(code);
});
// clang-format on

std::optional<std::string> Stored() {
  char buffer[kLongestStored];
  if (!JsStoredHighScore(buffer, sizeof buffer)) return std::nullopt;
  return std::string(buffer);
}

// The stored high.dat into the game's folder, as it was kept.
void RestoreHighScore() {
  const std::optional<std::string> stored = Stored();
  if (!stored) return;
  if (FILE* file = std::fopen(kHighScoreFile, "wb")) {
    std::fwrite(stored->data(), 1, stored->size(), file);
    std::fclose(file);
  }
}

// The best score so far, saved by the game over the one stored, into the
// storage.
void KeepHighScore() {
  if (const std::optional<std::string> saved = SaveOverKept(Stored()))
    JsStoreHighScore(saved->c_str());
}

WebHost* Page = nullptr;
RecordingHost* Recorder = nullptr;
bool Ended = false;

std::optional<std::string> TakeText(char* buffer) {
  if (!buffer) return std::nullopt;
  std::string text = buffer;
  free(buffer);
  return text;
}

// The game so far as last.replay, and as best.replay where it set a better
// best score than the one kept.
void KeepReplays() {
  if (!Recorder) return;
  const Replay replay = RecordedRun(*Recorder, Ended);
  const std::string text = ReplayText(replay), link = ReplayLinkText(replay);
  JsStore("last.replay", text.c_str());
  JsStore("last.link", link.c_str());
  const std::optional<std::string> kept = TakeText(JsStored("best.replay"));
  if (!BetterThanKept(replay, kept ? &*kept : nullptr)) return;
  JsStore("best.replay", text.c_str());
  JsStore("best.link", link.c_str());
}

// Plays the replay the address asks for; its exit code, 65 for one that is
// no replay, which the end screen names.
int Watch(int kind, const std::string& text) {
  Replay replay;
  std::string error;
  const bool read = kind == 1 ? ParseReplayLink(text, &replay, &error)
                              : ParseReplay(text, "the dropped file", &replay, &error);
  if (!read) {
    std::printf("falldowns: %s\n", error.c_str());
    return 65;
  }
  JsWatching(kind == 1 ? "the link's game" : "the dropped game");
  ReplayOutcome outcome;
  if (!RunReplay(*Page, replay, &outcome, &error)) {
    std::printf("falldowns: %s\n", error.c_str());
    return 73;
  }
  if (outcome.stopped) return outcome.code;
  std::printf("The replay came to a score of %d after %.2f machine seconds.\n", int(outcome.score),
              double(outcome.end) / kMachineHz);
  const std::string mismatch = ReplayMismatch(replay, outcome);
  if (!mismatch.empty()) {
    std::printf("falldowns: %s\n", mismatch.c_str());
    return 65;
  }
  return outcome.code;
}

}  // namespace

extern "C" {

// The page is hidden or closing: the best score so far, in the game's
// format, so that a closed tab keeps it.
EMSCRIPTEN_KEEPALIVE void web_keep_score() {
  if (Ended) return;  // the game's own save has been kept
  // Only of a game being played: a replay watched keeps no score.
  if (Recorder) KeepHighScore();
  KeepReplays();
}

}  // extern "C"

int main() {
  if (chdir(kFolder) != 0) {
    std::perror("falldowns: the game's folder");
    JsGameEnded(1);
    return 1;
  }
  // Kept for the page's events after the game has ended: the canvas still
  // shows its last frame.
  Page = new WebHost();
  int kind = 0;
  if (const std::optional<std::string> asked = TakeText(JsAskedReplay(&kind))) {
    const int code = Watch(kind, *asked);
    Ended = true;
    JsGameEnded(code);
    return code;
  }
  RestoreHighScore();
  Recorder = new RecordingHost(*Page);
  const int code = RunProgram(*Recorder, {});
  Ended = true;
  // A failed save has been told on the game's screen; what high.dat held
  // before stays kept.
  if (code == 0) KeepHighScore();
  KeepReplays();
  JsGameEnded(code);
  return code;
}
