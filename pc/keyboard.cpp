#include "pc/keyboard.h"

#include <cstddef>
#include <vector>

#include "pc/board.h"
#include "pc/pic.h"

uint8_t KbcData;
bool KbcAwaitingEoi;

// The bytes behind KbcData, oldest from QueueHead on. A vector takes no
// memory until the first key, so nothing is allocated before the program
// starts, where running out could not be reported.
static std::vector<uint8_t> Queue;
static size_t QueueHead;

void KbcReset() {
  KbcData = 0;
  KbcAwaitingEoi = false;
  Queue.clear();
  QueueHead = 0;
}

void KbcReceive(uint8_t byte) {
  Queue.push_back(byte);
}

void KbcService() {
  if (KbcAwaitingEoi || QueueHead == Queue.size()) return;
  KbcData = Queue[QueueHead++];
  if (QueueHead == Queue.size()) {
    Queue.clear();
    QueueHead = 0;
  }
  KbcAwaitingEoi = true;
  PicRaise(1);
  PcTrace("key 0x%02X", KbcData);
}

void KbcEndOfInterrupt() {
  KbcAwaitingEoi = false;
  KbcService();
}
