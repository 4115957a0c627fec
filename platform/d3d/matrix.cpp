/*
 * Multiplies 4x4 matrices row by column into a separate local, so the result may safely be
 * assigned to either operand.
 */
#include "platform/d3d/render_state.h"

namespace d3d {

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix product;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[row][k] * b.m[k][column];
            product.m[row][column] = sum;
        }
    return product;
}

} // namespace d3d
