// A replay packed small enough to travel in a link's fragment: the same
// items as the file, as variable-length numbers (7 bits a byte), each key's
// time as the cycles since the one before, then base64url. A 5-minute game
// comes to a link of a few kilobytes.
#pragma once

#include <string>
#include <string_view>

#include "host/replay.h"

std::string ReplayLinkText(const Replay& replay);

// False with what is wrong in *error when `text` is no packed replay of this
// version, or its numbers break the file's rules (checked by writing it out
// as a file and reading that back).
bool ParseReplayLink(std::string_view text, Replay* replay, std::string* error);
