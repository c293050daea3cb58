// The playfield picture: fall.pic, 64000 bytes of palette indices.
#pragma once

#include <cstdint>

void LoadPicture(uint8_t* target, const char* name);
