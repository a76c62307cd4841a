#include "synthesis/PathError.h"

// Two versions, picked when the program starts: AVX2 handles four doubles at a time, the baseline two. Both
// are the header's loop, inlined here and vectorised for each target; each element's arithmetic is the same
// in both, so the results are too.
__attribute__((target_clones("avx2", "default"))) void SquaredSegmentDistances(double Tx, double Ty, const double* X,
                                                                               const double* Y, const double* DX,
                                                                               const double* DY, const double* Inv,
                                                                               size_t S, double* Out) {
    SquaredSegmentDistances<double>(Tx, Ty, X, Y, DX, DY, Inv, S, Out);
}
