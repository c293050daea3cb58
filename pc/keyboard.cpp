#include "pc/keyboard.h"

#include <deque>

#include "pc/board.h"
#include "pc/pic.h"

uint8_t KbcData;
bool KbcAwaitingEoi;

static std::deque<uint8_t> Queue;

void KbcReset() {
  KbcData = 0;
  KbcAwaitingEoi = false;
  Queue.clear();
}

void KbcReceive(uint8_t byte) {
  Queue.push_back(byte);
}

void KbcService() {
  if (KbcAwaitingEoi || Queue.empty()) return;
  KbcData = Queue.front();
  Queue.pop_front();
  KbcAwaitingEoi = true;
  PicRaise(1);
  PcTrace("key 0x%02X", KbcData);
}

void KbcEndOfInterrupt() {
  KbcAwaitingEoi = false;
  KbcService();
}
