#pragma once
#include <string_view>

// A path from a model's script or a journal must stay below its folder: no drive, no root, no "..", and
// no zero byte or other control character.
// Both come from outside, so they must not reach anything the user did not mean to change.
bool StaysInside(std::string_view relative);
