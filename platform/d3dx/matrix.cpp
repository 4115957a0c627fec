#include "platform/d3dx/matrix.h"
#include <cmath>

namespace d3dx {

Matrix* matrixIdentity(Matrix* out) {
    *out = Matrix{};
    for (int i = 0; i < 4; ++i)
        out->m[i][i] = 1;
    return out;
}

Matrix* matrixMultiply(Matrix* out, const Matrix* a, const Matrix* b) {
    Matrix product;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                product.m[r][c] += a->m[r][k] * b->m[k][c];
    *out = product;
    return out;
}

Matrix* matrixScaling(Matrix* out, float x, float y, float z) {
    matrixIdentity(out);
    out->m[0][0] = x;
    out->m[1][1] = y;
    out->m[2][2] = z;
    return out;
}

Matrix* matrixTranslation(Matrix* out, float x, float y, float z) {
    matrixIdentity(out);
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
    return out;
}

Matrix* matrixRotationX(Matrix* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    matrixIdentity(out);
    out->m[1][1] = c;
    out->m[1][2] = s;
    out->m[2][1] = -s;
    out->m[2][2] = c;
    return out;
}

Matrix* matrixRotationY(Matrix* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    matrixIdentity(out);
    out->m[0][0] = c;
    out->m[0][2] = -s;
    out->m[2][0] = s;
    out->m[2][2] = c;
    return out;
}

Matrix* matrixPerspectiveFovRH(Matrix* out, float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1 / std::tan(fovY / 2), xScale = yScale / aspect;
    *out = Matrix{};
    out->m[0][0] = xScale;
    out->m[1][1] = yScale;
    out->m[2][2] = zFar / (zNear - zFar);
    out->m[2][3] = -1;
    out->m[3][2] = zNear * zFar / (zNear - zFar);
    return out;
}

} // namespace d3dx
