// One game, from an empty playfield to "Game Over".
#pragma once

void PlayRound(bool hard);
