#pragma once
#include "platform/base/matrix4.h"

namespace d3dx {

Matrix4* matrixIdentity(Matrix4* out);
// out = a x b; out may be a or b.
Matrix4* matrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b);
Matrix4* matrixScaling(Matrix4* out, float x, float y, float z);
Matrix4* matrixTranslation(Matrix4* out, float x, float y, float z);
Matrix4* matrixRotationX(Matrix4* out, float angle);
Matrix4* matrixRotationY(Matrix4* out, float angle);
// Right-handed perspective, depth 0..1.
Matrix4* matrixPerspectiveFovRH(Matrix4* out, float fovY, float aspect, float zNear, float zFar);

} // namespace d3dx
