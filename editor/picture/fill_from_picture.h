#pragma once
#include "platform/d3dx/d3dx_types.h"

// Fill callback that samples a 32-bit Picture (row 0 at the bottom) at the texel's centre, nearest
// pixel; data is the Picture.
void fillFromPicture(d3dx::Vector4* colour, const d3dx::Vector2* texelCoordinate,
                     const d3dx::Vector2* texelSize, void* data);
