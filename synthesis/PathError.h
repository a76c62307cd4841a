// How far a set of target points lies from a path given as a polyline: the error both the search
// (in double, on the sampled coupler curve) and the check (in extended, on the positions the general
// motion visits) measure, so that the error a candidate reports is the one its own motion confirms.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

template <class T>
struct TPlanePoint {
    T X = 0;
    T Y = 0;
};

/// How the targets must lie along the path.
enum class TTargetOrder : unsigned char {
    Any,        ///< each target to its nearest point of the path
    Forward,    ///< in the targets' order along the path's own direction
    EitherWay,  ///< in the targets' order one way or the other along the path
};

/// What the error of a placement of the targets is made of.
enum class TErrorMeasure : unsigned char {
    MaxDistance,   ///< the largest distance from a target to its place (reported squared)
    SumOfSquares,  ///< the sum of the squared distances, the measure the literature compares
};

/// Out[k]: the squared distance from (Tx, Ty) to the segment from (X[k], Y[k]) along (DX[k], DY[k]), Inv[k]
/// the inverse of its squared length (0 for a segment of no length).
template <class T>
inline void SquaredSegmentDistances(T Tx, T Ty, const T* __restrict X, const T* __restrict Y, const T* __restrict DX,
                                    const T* __restrict DY, const T* __restrict Inv, size_t S, T* __restrict Out) {
    for (size_t k = 0; k < S; ++k) {
        const T ex = Tx - X[k], ey = Ty - Y[k];
        T t = (ex * DX[k] + ey * DY[k]) * Inv[k];
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const T fx = ex - t * DX[k], fy = ey - t * DY[k];
        Out[k] = fx * fx + fy * fy;
    }
}
/// The same in double, the search's inner loop: compiled for the processor's widest vectors
/// (synthesis/PathError.cpp).
void SquaredSegmentDistances(double Tx, double Ty, const double* X, const double* Y, const double* DX, const double* DY,
                             const double* Inv, size_t S, double* Out);

/// The error of a path against targets: the largest distance from a target to the path (or, by Measure,
/// the sum of the squared distances). With an order, each target i sits on a segment k_i of the path, the
/// k_i following one another in the path's direction (a target may share its segment with the next),
/// and the error is that of the best such placement: each target is measured against the part of the path between the
/// places of the targets before and after it. On a closed path the first target in the order sits at
/// a point of the path locally nearest to it (one of the few places where its distance has a minimum)
/// and the others follow it within one round; on an open path every placement counts.
///
/// One object per thread: it keeps its scratch memory between calls.
template <class T>
class TPathError {
public:
    /// How the distances make the error; the largest by default.
    TErrorMeasure Measure = TErrorMeasure::MaxDistance;

    /// The squared error of the polyline Path (Closed: with a segment from its last point back to its
    /// first) against Targets: the square of the largest distance, or the sum of the squares. When the error certainly
    /// exceeds Cutoff the result may be any value above Cutoff (the work stops there). With EitherWay, Reversed tells
    /// whether the targets lie against the path's direction.
    T Squared(std::span<const TPlanePoint<T>> Path, bool Closed, std::span<const TPlanePoint<T>> Targets,
              TTargetOrder Order, T Cutoff = std::numeric_limits<T>::infinity(), bool* Reversed = nullptr) {
        PathX_.resize(Path.size()), PathY_.resize(Path.size());
        for (size_t k = 0; k < Path.size(); ++k) PathX_[k] = Path[k].X, PathY_[k] = Path[k].Y;
        return Squared(PathX_.data(), PathY_.data(), Path.size(), Closed, Targets, Order, Cutoff, Reversed);
    }
    /// The same for the path's points given as arrays of N coordinates.
    T Squared(const T* PathX, const T* PathY, size_t N, bool Closed, std::span<const TPlanePoint<T>> Targets,
              TTargetOrder Order, T Cutoff = std::numeric_limits<T>::infinity(), bool* Reversed = nullptr) {
        if (Reversed) *Reversed = false;
        const size_t m = Targets.size();
        if (m == 0 || N == 0) return m == 0 ? 0 : std::numeric_limits<T>::infinity();
        const size_t s = segments(PathX, PathY, N, Closed);
        distances(Targets, s);
        return Place(m, s, Closed, Order, Cutoff, Reversed);
    }

    /// D[i * S + k], the squared distance from target i to segment k, as Squared last computed it; the
    /// check replaces some by the distances to the curve between the segment's ends.
    std::vector<T>& Distances() { return D_; }

    /// The error of the M targets over the S segments of Distances(), as Squared gives it.
    T Place(size_t M, size_t S, bool Closed, TTargetOrder Order, T Cutoff = std::numeric_limits<T>::infinity(),
            bool* Reversed = nullptr) {
        if (Reversed) *Reversed = false;
        const bool sum = Measure == TErrorMeasure::SumOfSquares;
        // Each target's nearest distance bounds the error from below, in any order.
        T low = 0;
        for (size_t i = 0; i < M; ++i) {
            const T* row = &D_[i * S];
            const T nearest = *std::min_element(row, row + S);
            low = sum ? low + nearest : std::max(low, nearest);
            if (low > Cutoff) return low;
        }
        if (Order == TTargetOrder::Any) return low;
        const T inf = std::numeric_limits<T>::infinity();
        T best = placed(false, Closed, M, S, inf);
        if (Order == TTargetOrder::EitherWay && best > low) {
            const T back = placed(true, Closed, M, S, best);
            if (back < best) {
                best = back;
                if (Reversed) *Reversed = true;
            }
        }
        return best;
    }

private:
    // The segments from point k to point k + 1 (on a closed path also from the last to the first);
    // a single point is a segment of length zero.
    size_t segments(const T* PathX, const T* PathY, size_t N, bool Closed) {
        const size_t s = N == 1 ? 1 : (Closed ? N : N - 1);
        X_.resize(s), Y_.resize(s), DX_.resize(s), DY_.resize(s), Inv_.resize(s);
        for (size_t k = 0; k < s; ++k) {
            const size_t next = N == 1 ? 0 : (k + 1 == N ? 0 : k + 1);
            X_[k] = PathX[k], Y_[k] = PathY[k];
            DX_[k] = PathX[next] - PathX[k], DY_[k] = PathY[next] - PathY[k];
        }
        for (size_t k = 0; k < s; ++k) {
            const T length2 = DX_[k] * DX_[k] + DY_[k] * DY_[k];
            Inv_[k] = length2 > 0 ? 1 / length2 : 0;
        }
        return s;
    }

    // D_[i * S + k]: the squared distance from target i to segment k.
    void distances(std::span<const TPlanePoint<T>> Targets, size_t S) {
        D_.resize(Targets.size() * S);
        for (size_t i = 0; i < Targets.size(); ++i)
            SquaredSegmentDistances(Targets[i].X, Targets[i].Y, X_.data(), Y_.data(), DX_.data(), DY_.data(),
                                    Inv_.data(), S, &D_[i * S]);
    }

    // The best ordered placement's squared error, the targets taken backwards when Back, or a value of
    // at least Bound when none beats Bound.
    T placed(bool Back, bool Closed, size_t M, size_t S, T Bound) {
        const T inf = std::numeric_limits<T>::infinity();
        const bool sum = Measure == TErrorMeasure::SumOfSquares;
        // The error of a placement so far (Run) with one more target at distance Next.
        auto join = [sum](T Run, T Next) { return sum ? Run + Next : std::max(Run, Next); };
        auto row = [&](size_t i) { return &D_[(Back ? M - 1 - i : i) * S]; };
        F_.resize(S);
        if (!Closed) {
            std::copy(row(0), row(0) + S, F_.begin());
            for (size_t i = 1; i < M; ++i) {
                const T* r = row(i);
                T run = inf;
                for (size_t k = 0; k < S; ++k) {
                    run = std::min(run, F_[k]);
                    F_[k] = join(run, r[k]);
                }
            }
            return *std::min_element(F_.begin(), F_.end());
        }
        // The first target's anchors: its nearest segment and every segment where its distance has a
        // local minimum (entered from above, left level or upwards), cyclically.
        const T* first = row(0);
        const size_t nearest = static_cast<size_t>(std::min_element(first, first + S) - first);
        T best = Bound;
        auto tryAnchor = [&](size_t Anchor) {
            if (!(first[Anchor] < best)) return;
            // F_[j]: the best placement so far with the latest target on segment Anchor + j.
            std::fill(F_.begin(), F_.end(), inf);
            F_[0] = first[Anchor];
            for (size_t i = 1; i < M; ++i) {
                const T* r = row(i);
                T run = inf, low = inf;
                for (size_t j = 0; j < S; ++j) {
                    run = std::min(run, F_[j]);
                    const size_t k = Anchor + j < S ? Anchor + j : Anchor + j - S;
                    F_[j] = join(run, r[k]);
                    low = std::min(low, F_[j]);
                }
                if (!(low < best)) return;
            }
            best = std::min(best, *std::min_element(F_.begin(), F_.end()));
        };
        tryAnchor(nearest);
        if (S >= 3)
            for (size_t k = 0; k < S; ++k) {
                const T before = first[k == 0 ? S - 1 : k - 1], after = first[k + 1 == S ? 0 : k + 1];
                if (k != nearest && first[k] < before && first[k] <= after) tryAnchor(k);
            }
        return best;
    }

    std::vector<T> PathX_, PathY_;
    std::vector<T> X_, Y_, DX_, DY_, Inv_;
    std::vector<T> D_;
    std::vector<T> F_;
};

/// The segments of a polyline in a uniform grid of about one cell a segment, so that the segments near a
/// point are found without measuring them all: building costs O(S), and finding those near a point on or
/// close to the path a few cells' work, whatever S.
template <class T>
class TSegmentGrid {
public:
    /// The segments from point k to point k + 1 (Closed: also from the last back to the first).
    void Build(std::span<const TPlanePoint<T>> Path, bool Closed) {
        Path_.assign(Path.begin(), Path.end());
        const size_t n = Path_.size();
        Segments_ = n < 2 ? 0 : (Closed ? n : n - 1);
        if (Segments_ == 0) return;
        Low_ = High_ = Path_[0];
        for (const TPlanePoint<T>& p : Path_) {
            Low_.X = std::min(Low_.X, p.X), Low_.Y = std::min(Low_.Y, p.Y);
            High_.X = std::max(High_.X, p.X), High_.Y = std::max(High_.Y, p.Y);
        }
        const T side = std::max({High_.X - Low_.X, High_.Y - Low_.Y, T(1e-30)});
        const size_t across = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(Segments_))));
        Cell_ = side / static_cast<T>(across);
        Nx_ = static_cast<size_t>((High_.X - Low_.X) / Cell_) + 1,
        Ny_ = static_cast<size_t>((High_.Y - Low_.Y) / Cell_) + 1;
        // Counting sort of the segments into the cells their boxes cover.
        Start_.assign(Nx_ * Ny_ + 1, 0);
        forEachCell([&](size_t Cell, size_t) { ++Start_[Cell + 1]; });
        for (size_t c = 0; c < Nx_ * Ny_; ++c) Start_[c + 1] += Start_[c];
        Items_.resize(Start_.back());
        std::vector<size_t> fill(Start_.begin(), Start_.end() - 1);
        forEachCell([&](size_t Cell, size_t Segment) { Items_[fill[Cell]++] = Segment; });
        Seen_.assign(Segments_, 0);
        Stamp_ = 0;
    }

    size_t Segments() const { return Segments_; }

    /// The squared distance from P to segment K.
    T Distance2(TPlanePoint<T> P, size_t K) const {
        const TPlanePoint<T> a = Path_[K], b = Path_[K + 1 == Path_.size() ? 0 : K + 1];
        const T dx = b.X - a.X, dy = b.Y - a.Y, length2 = dx * dx + dy * dy;
        T t = length2 > 0 ? ((P.X - a.X) * dx + (P.Y - a.Y) * dy) / length2 : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const T fx = P.X - a.X - t * dx, fy = P.Y - a.Y - t * dy;
        return fx * fx + fy * fy;
    }

    /// Every segment within Extra of the nearest one's distance from P, as (squared distance, index), and
    /// the nearest's squared distance.
    T Near(TPlanePoint<T> P, T Extra, std::vector<std::pair<T, size_t>>& Out) {
        Out.clear();
        if (Segments_ == 0) return std::numeric_limits<T>::infinity();
        if (++Stamp_ == 0) std::fill(Seen_.begin(), Seen_.end(), 0), Stamp_ = 1;
        const long cx = clampCell((P.X - Low_.X) / Cell_, Nx_), cy = clampCell((P.Y - Low_.Y) / Cell_, Ny_);
        T best = std::numeric_limits<T>::infinity();
        const long rings = static_cast<long>(std::max(Nx_, Ny_));
        for (long r = 0; r <= rings; ++r) {
            // Cells r rings out are at least (r - 1) cells away: once that passes the reach, nothing is left.
            if (r > 0 && static_cast<T>(r - 1) * Cell_ > std::sqrt(best) + Extra) break;
            for (long y = cy - r; y <= cy + r; ++y) {
                if (y < 0 || y >= static_cast<long>(Ny_)) continue;
                const bool edge = y == cy - r || y == cy + r;
                for (long x = cx - r; x <= cx + r; x += edge ? 1 : 2 * r) {
                    if (x >= 0 && x < static_cast<long>(Nx_)) {
                        const size_t cell = static_cast<size_t>(y) * Nx_ + static_cast<size_t>(x);
                        for (size_t i = Start_[cell]; i < Start_[cell + 1]; ++i) {
                            const size_t k = Items_[i];
                            if (Seen_[k] == Stamp_) continue;
                            Seen_[k] = Stamp_;
                            const T d2 = Distance2(P, k);
                            best = std::min(best, d2);
                            Out.push_back({d2, k});
                        }
                    }
                    if (r == 0) break;
                }
            }
        }
        const T reach = std::sqrt(best) + Extra;
        std::erase_if(Out, [&](const auto& E) { return E.first > reach * reach; });
        return best;
    }

private:
    static long clampCell(T V, size_t N) {
        if (!(V > 0)) return 0;
        return static_cast<long>(std::min(static_cast<T>(N - 1), std::floor(V)));
    }
    template <class F>
    void forEachCell(F&& Visit) const {
        for (size_t k = 0; k < Segments_; ++k) {
            const TPlanePoint<T> a = Path_[k], b = Path_[k + 1 == Path_.size() ? 0 : k + 1];
            const size_t x0 = static_cast<size_t>(clampCell((std::min(a.X, b.X) - Low_.X) / Cell_, Nx_));
            const size_t x1 = static_cast<size_t>(clampCell((std::max(a.X, b.X) - Low_.X) / Cell_, Nx_));
            const size_t y0 = static_cast<size_t>(clampCell((std::min(a.Y, b.Y) - Low_.Y) / Cell_, Ny_));
            const size_t y1 = static_cast<size_t>(clampCell((std::max(a.Y, b.Y) - Low_.Y) / Cell_, Ny_));
            for (size_t y = y0; y <= y1; ++y)
                for (size_t x = x0; x <= x1; ++x) Visit(y * Nx_ + x, k);
        }
    }

    std::vector<TPlanePoint<T>> Path_;
    size_t Segments_ = 0, Nx_ = 0, Ny_ = 0;
    TPlanePoint<T> Low_, High_;
    T Cell_ = 1;
    std::vector<size_t> Start_, Items_;
    std::vector<unsigned> Seen_;
    unsigned Stamp_ = 0;
};
