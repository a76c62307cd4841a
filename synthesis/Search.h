// The search's building blocks: a small random generator whose stream is the same on every platform,
// differential evolution for the global stage and Nelder-Mead for the local polish. Both minimise an
// objective f(x, cutoff) over a box; both stop when asked (Stop() true), checked every generation or
// every few evaluations.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

/// xoshiro256** seeded through splitmix64: fast, and its stream is fixed by the algorithm alone (the
/// standard distributions are not the same in every library).
class TRandom {
public:
    TRandom(uint64_t Seed, uint64_t Stream) {
        uint64_t s = Seed ^ (0x9E3779B97F4A7C15ULL * (Stream + 1));
        for (uint64_t& v : State_) v = splitmix(s);
    }
    uint64_t Next() {
        const uint64_t result = rotl(State_[1] * 5, 7) * 9;
        const uint64_t t = State_[1] << 17;
        State_[2] ^= State_[0];
        State_[3] ^= State_[1];
        State_[1] ^= State_[2];
        State_[0] ^= State_[3];
        State_[2] ^= t;
        State_[3] = rotl(State_[3], 45);
        return result;
    }
    /// Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Uniform(double Low, double High) { return Low + (High - Low) * Unit(); }
    /// Uniform in [0, N).
    size_t Below(size_t N) { return static_cast<size_t>(Unit() * static_cast<double>(N)); }

private:
    static uint64_t rotl(uint64_t X, int K) { return (X << K) | (X >> (64 - K)); }
    static uint64_t splitmix(uint64_t& S) {
        uint64_t z = (S += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    uint64_t State_[4];
};

struct TSearchBox {
    std::vector<double> Low, High;
    size_t Dims() const { return Low.size(); }
};

struct TDifferentialEvolution {
    size_t Population = 40;
    double CrossOver = 0.9;
    double FLow = 0.4, FHigh = 0.9;  ///< each trial's scale factor drawn from [FLow, FHigh)
    double PBest = 0.15;             ///< the best this fraction of the population guides the trials
    size_t StallGenerations = 60;    ///< stop when the best has not improved by Stall for this long
    double Stall = 1e-9;
    double Target = 0;  ///< stop once the best is at or below this
    long long MaxEvaluations = 20000;
};

struct TSearchPoint {
    std::vector<double> X;
    double Value = 0;
};

/// DE/current-to-pbest/1/bin: trial = x + F (pbest - x) + F (r1 - r2), crossed with x, each coordinate
/// that leaves the box put half way between x and the bound it crossed. Init fills a starting point.
/// Returns the best point; Evaluations counts every objective call.
template <class Objective, class Init, class Stop>
TSearchPoint DifferentialEvolution(const TSearchBox& Box, const TDifferentialEvolution& S, TRandom& Random,
                                   Objective&& F, Init&& InitPoint, Stop&& Stopped, long long& Evaluations) {
    const size_t n = Box.Dims(), np = S.Population;
    std::vector<TSearchPoint> pop(np);
    long long used = 0;
    for (TSearchPoint& p : pop) {
        p.X.resize(n);
        InitPoint(p.X.data());
        p.Value = F(p.X.data(), std::numeric_limits<double>::infinity());
        ++used;
    }
    std::vector<size_t> rank(np);
    std::vector<double> trial(n);
    double best = std::numeric_limits<double>::infinity();
    size_t stalled = 0;
    while (used < S.MaxEvaluations && stalled < S.StallGenerations && best > S.Target && !Stopped()) {
        std::iota(rank.begin(), rank.end(), size_t{0});
        std::stable_sort(rank.begin(), rank.end(), [&](size_t A, size_t B) { return pop[A].Value < pop[B].Value; });
        const double generationBest = pop[rank[0]].Value;
        if (!std::isfinite(best) || generationBest < best - S.Stall * std::max(1.0, std::fabs(best))) {
            best = generationBest;
            stalled = 0;
        } else {
            ++stalled;
        }
        const size_t top = std::max<size_t>(1, static_cast<size_t>(S.PBest * static_cast<double>(np)));
        for (size_t i = 0; i < np && used < S.MaxEvaluations; ++i) {
            const std::vector<double>& x = pop[i].X;
            const std::vector<double>& guide = pop[rank[Random.Below(top)]].X;
            size_t r1, r2;
            do r1 = Random.Below(np);
            while (r1 == i);
            do r2 = Random.Below(np);
            while (r2 == i || r2 == r1);
            const double f = Random.Uniform(S.FLow, S.FHigh);
            const size_t forced = Random.Below(n);
            for (size_t j = 0; j < n; ++j) {
                if (j == forced || Random.Unit() < S.CrossOver) {
                    double v = x[j] + f * (guide[j] - x[j]) + f * (pop[r1].X[j] - pop[r2].X[j]);
                    if (v < Box.Low[j]) v = (x[j] + Box.Low[j]) / 2;
                    if (v > Box.High[j]) v = (x[j] + Box.High[j]) / 2;
                    trial[j] = v;
                } else {
                    trial[j] = x[j];
                }
            }
            const double value = F(trial.data(), pop[i].Value);
            ++used;
            if (value <= pop[i].Value) {
                pop[i].X = trial;
                pop[i].Value = value;
            }
        }
    }
    Evaluations += used;
    const auto winner =
        std::min_element(pop.begin(), pop.end(), [](const auto& A, const auto& B) { return A.Value < B.Value; });
    return *winner;
}

/// Nelder-Mead from Start over the first Dims coordinates (the others kept), the simplex's first steps
/// Step[j], every vertex clamped to the box; restarted from its best with a fresh simplex while that
/// still gains, up to MaxEvaluations in all or until the best is at or below Target. A trial point is
/// evaluated with the cutoff above which only its being worse matters.
template <class Objective, class Stop>
void NelderMead(const TSearchBox& Box, size_t Dims, const std::vector<double>& Step, TSearchPoint& Start,
                long long MaxEvaluations, double Target, Objective&& F, Stop&& Stopped, long long& Evaluations) {
    const size_t n = Dims;
    long long used = 0;
    auto clamp = [&](std::vector<double>& X) {
        for (size_t j = 0; j < n; ++j) X[j] = std::clamp(X[j], Box.Low[j], Box.High[j]);
    };
    auto eval = [&](std::vector<double>& X, double Cutoff = std::numeric_limits<double>::infinity()) {
        clamp(X);
        ++used;
        return F(X.data(), Cutoff);
    };
    for (double scale = 1; used < MaxEvaluations && Start.Value > Target && !Stopped(); scale *= 0.5) {
        const double startValue = Start.Value;
        std::vector<TSearchPoint> s(n + 1, Start);
        for (size_t j = 0; j < n; ++j) {
            double step = Step[j] * scale;
            if (s[j + 1].X[j] + step > Box.High[j]) step = -step;
            s[j + 1].X[j] += step;
            s[j + 1].Value = eval(s[j + 1].X);
        }
        std::vector<double> centre(Start.X.size()), r, e, c;
        for (size_t iteration = 0; used < MaxEvaluations; ++iteration) {
            if ((iteration & 15) == 0 && Stopped()) break;
            std::stable_sort(s.begin(), s.end(), [](const auto& A, const auto& B) { return A.Value < B.Value; });
            double spread = 0;
            for (size_t v = 1; v <= n; ++v)
                for (size_t j = 0; j < n; ++j) spread = std::max(spread, std::fabs(s[v].X[j] - s[0].X[j]));
            if (spread < 1e-10 || s[n].Value - s[0].Value <= 1e-14 * std::fabs(s[0].Value) || s[0].Value <= Target)
                break;
            centre = s[0].X;
            for (size_t j = 0; j < n; ++j) {
                double sum = 0;
                for (size_t v = 0; v < n; ++v) sum += s[v].X[j];
                centre[j] = sum / static_cast<double>(n);
            }
            auto toward = [&](double T, std::vector<double>& Out) {
                Out = s[n].X;
                for (size_t j = 0; j < n; ++j) Out[j] = centre[j] + T * (s[n].X[j] - centre[j]);
            };
            toward(-1, r);
            const double fr = eval(r, s[n].Value);
            if (fr < s[0].Value) {
                toward(-2, e);
                const double fe = eval(e, fr);
                if (fe < fr) {
                    s[n].X = e, s[n].Value = fe;
                } else {
                    s[n].X = r, s[n].Value = fr;
                }
                continue;
            }
            if (fr < s[n - 1].Value) {
                s[n].X = r, s[n].Value = fr;
                continue;
            }
            toward(fr < s[n].Value ? -0.5 : 0.5, c);
            const double fc = eval(c, std::min(fr, s[n].Value));
            if (fc < std::min(fr, s[n].Value)) {
                s[n].X = c, s[n].Value = fc;
                continue;
            }
            for (size_t v = 1; v <= n; ++v) {
                for (size_t j = 0; j < n; ++j) s[v].X[j] = s[0].X[j] + 0.5 * (s[v].X[j] - s[0].X[j]);
                s[v].Value = eval(s[v].X);
            }
        }
        const auto best =
            std::min_element(s.begin(), s.end(), [](const auto& A, const auto& B) { return A.Value < B.Value; });
        if (best->Value < Start.Value) Start = *best;
        if (!(Start.Value < startValue * (1 - 1e-6))) break;
    }
    Evaluations += used;
}
