/*
 * Polls the key table once a retrace on the title screen and starts a round, shows the credits or
 * flips the sound, until a quit key returns to the caller. A round or the credits breaks out of
 * the inner loop, so the title is drawn afresh, while the sound key stays in it.
 */
#include "game/menu.h"

#include "game/elements.h"
#include "game/highscore.h"
#include "game/main.h"
#include "game/round.h"
#include "machine/keyboard.h"
#include "machine/sound.h"
#include "machine/text.h"
#include "machine/video.h"
#include "pc/cpu.h"

// Entries 1 to 100, then 255: the title shows no element at all.
static void HideMenuElements() {
  HideAllElements();
  HideElement(kPlayOnlyIndex);
}

static void DrawHeading() {
  DrawText(VideoMemory, 95, 10, "KOR PRODUCTIONS");
  DrawText(VideoMemory, 125, 30, "presents");
  DrawText(VideoMemory, 121, 60, "FALLDOWNS");
}

static void DrawTitle() {
  CopyScreen(BackBuffer, VideoMemory);
  DrawHeading();
  DrawText(VideoMemory, 60, 100, "[E]asy game");
  DrawText(VideoMemory, 60, 120, "[C]redits");
  DrawText(VideoMemory, 180, 100, "[H]ard game");
  DrawText(VideoMemory, 180, 120, "[Q]uit");
  DrawText(VideoMemory, 125, 155, ("High: " + IntToText(HighScore)).c_str());
}

static void StartRound(bool hard) {
  PlayCue(kMenuCue);
  ShowElement(kPlayOnlyIndex);
  ClearKeys();
  PlayRound(hard);
  HideMenuElements();
}

static void ShowCredits() {
  PlayCue(kMenuCue);
  CopyScreen(BackBuffer, VideoMemory);
  DrawHeading();
  DrawText(VideoMemory, 10, 100, "programming and graphics by Oda Brix");
  DrawText(VideoMemory, 95, 130, "22 January 2001");
  DrawText(VideoMemory, 112, 160, "version 1.1");
  // The C that opened the credits is still set, and would end the wait below at once.
  ClearKeys();
  while (!AnyKeyDown()) Idle();
  PlayCue(kMenuCue);
  // Otherwise the key that closed the credits would count as a menu choice: an E would start a
  // game.
  ClearKeys();
}

void RunMenu() {
  HideMenuElements();
  for (;;) {
    DrawTitle();
    for (;;) {
      if (KeyState[kScanE]) {
        StartRound(false);
        break;
      }
      if (KeyState[kScanH]) {
        StartRound(true);
        break;
      }
      if (KeyState[kScanC]) {
        ShowCredits();
        break;
      }
      if (KeyState[kScanS]) {
        SoundEnabled = !SoundEnabled;  // flipped first: the cue sounds only when switched on
        PlayCue(kMenuCue);
        // A flag left set would flip the sound again at the next retrace.
        ClearKeys();
      }
      WaitRetrace();
      if (KeyState[kScanEsc] || KeyState[kScanQuit]) {
        PlayCue(kMenuCue);
        return;
      }
    }
  }
}
