/*
 * Builds 4x4 transforms laid out for row vectors, with translation in the last row. Each function
 * overwrites all of out and returns that pointer, so a call can serve as an argument to another.
 */
#include "platform/d3dx/matrix.h"
#include <cmath>

namespace d3dx {

Matrix4* matrixIdentity(Matrix4* out) {
    *out = Matrix4::identity();
    return out;
}

Matrix4* matrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b) {
    *out = *a * *b;
    return out;
}

Matrix4* matrixScaling(Matrix4* out, float x, float y, float z) {
    matrixIdentity(out);
    out->m[0][0] = x;
    out->m[1][1] = y;
    out->m[2][2] = z;
    return out;
}

Matrix4* matrixTranslation(Matrix4* out, float x, float y, float z) {
    matrixIdentity(out);
    out->m[3] = {x, y, z, 1};
    return out;
}

Matrix4* matrixRotationX(Matrix4* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    matrixIdentity(out);
    out->m[1][1] = c;
    out->m[1][2] = s;
    out->m[2][1] = -s;
    out->m[2][2] = c;
    return out;
}

Matrix4* matrixRotationY(Matrix4* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    matrixIdentity(out);
    out->m[0][0] = c;
    // Angles are in radians; a quarter turn takes +z to +x and +x to -z.
    out->m[0][2] = -s;
    out->m[2][0] = s;
    out->m[2][2] = c;
    return out;
}

Matrix4* matrixPerspectiveFovRH(Matrix4* out, float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1 / std::tan(fovY / 2), xScale = yScale / aspect;
    out->m = {};
    out->m[0][0] = xScale;
    out->m[1][1] = yScale;
    // zNear and zFar must differ. With 1 and 2, this and m[3][2] are both -2: z = -1 gives depth
    // 0, z = -2 gives 2 / 2 = 1.
    out->m[2][2] = zFar / (zNear - zFar);
    // Makes w equal -z, positive for points ahead, since the view looks down -z.
    out->m[2][3] = -1;
    out->m[3][2] = zNear * zFar / (zNear - zFar);
    return out;
}

} // namespace d3dx
