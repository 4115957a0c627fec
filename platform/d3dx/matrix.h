#pragma once

namespace d3dx {

// 4x4 matrix in row-vector convention: a point p becomes p x M, translation is in row 4, and A x B
// applies A first.
struct Matrix {
    float m[4][4] = {};
};

Matrix* matrixIdentity(Matrix* out);
// out = a x b; out may be a or b.
Matrix* matrixMultiply(Matrix* out, const Matrix* a, const Matrix* b);
Matrix* matrixScaling(Matrix* out, float x, float y, float z);
Matrix* matrixTranslation(Matrix* out, float x, float y, float z);
Matrix* matrixRotationX(Matrix* out, float angle);
Matrix* matrixRotationY(Matrix* out, float angle);
// Right-handed perspective, depth 0..1.
Matrix* matrixPerspectiveFovRH(Matrix* out, float fovY, float aspect, float zNear, float zFar);

} // namespace d3dx
