// The best score, kept in high.dat as one line of decimal text.
#pragma once

#include <cstdint>
#include <string>

extern int16_t HighScore;
// What a replay tells of a run: the best score high.dat gave at start, and
// the best score of the run's own games (0 before the first ends).
extern int16_t StartHighScore;
extern int16_t RunHighScore;

void LoadHighScore();
void SaveHighScore();
std::string IntToText(int32_t value);
