#include "synthesis/PathError.h"

// Two versions, picked when the program starts: AVX2 handles four doubles at a time, the baseline two.
// Each element's arithmetic is the same in both, so the results are too.
__attribute__((target_clones("avx2", "default"))) void SquaredSegmentDistances(
    double Tx, double Ty, const double* __restrict X, const double* __restrict Y, const double* __restrict DX,
    const double* __restrict DY, const double* __restrict Inv, size_t S, double* __restrict Out) {
    for (size_t k = 0; k < S; ++k) {
        const double ex = Tx - X[k], ey = Ty - Y[k];
        double t = (ex * DX[k] + ey * DY[k]) * Inv[k];
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const double fx = ex - t * DX[k], fy = ey - t * DY[k];
        Out[k] = fx * fx + fy * fy;
    }
}
