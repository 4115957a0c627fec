#pragma once
#include <array>

// The one 4x4 matrix of the model, the device and the preview, in row-vector convention: a point is
// a row vector multiplied from the left (p x M), row 4 holds the translation, and a x b applies a
// first. Sixteen floats row after row, as the device hands them to the shader.
struct Matrix4 {
    std::array<std::array<float, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

    static Matrix4 identity() { return {}; }

    friend Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
        Matrix4 product;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += a.m[row][k] * b.m[k][column];
                product.m[row][column] = sum;
            }
        return product;
    }
    friend bool operator==(const Matrix4&, const Matrix4&) = default;
};
static_assert(sizeof(Matrix4) == 16 * sizeof(float));
