// The best score, kept in high.dat as one line of decimal text.
#pragma once

#include <cstdint>
#include <string>

extern int16_t HighScore;

void LoadHighScore();
void SaveHighScore();
std::string IntToText(int32_t value);
