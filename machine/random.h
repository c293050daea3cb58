// The program's one pseudo-random generator. Our own, so that a seed gives
// the same game with every compiler and library.
#pragma once

#include <cstdint>

extern uint32_t RandomSeed;

void Randomize(uint32_t seed);
// Uniform in 0..n-1; 0 when n is 0 or less. Every call is one draw.
int32_t Random(int32_t n);
