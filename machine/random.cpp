#include "machine/random.h"

uint32_t RandomSeed;

void Randomize(uint32_t seed) {
  RandomSeed = seed;
}

int32_t Random(int32_t n) {
  RandomSeed = RandomSeed * 1664525u + 1013904223u;
  if (n <= 0) return 0;
  // The high bits of the step, scaled: the low bits of a power-of-two
  // generator repeat too soon.
  return int32_t(uint64_t(RandomSeed) * uint32_t(n) >> 32);
}
