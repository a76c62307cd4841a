#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "synthesis/PathError.h"

namespace {

using P = TPlanePoint<double>;

// The unit square's corners, anticlockwise in y-up axes: a closed path of four segments.
const std::vector<P> kSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

double error(const std::vector<P>& Path, bool Closed, const std::vector<P>& Targets, TTargetOrder Order,
             bool* Reversed = nullptr) {
    TPathError<double> e;
    return std::sqrt(e.Squared(Path, Closed, Targets, Order, std::numeric_limits<double>::infinity(), Reversed));
}

TEST(PathErrorTest, DistanceToTheNearestSegment) {
    // Inside a segment, beyond its end (to the corner), and on the closing segment of a closed path.
    EXPECT_DOUBLE_EQ(error(kSquare, true, {{0.5, -0.25}}, TTargetOrder::Any), 0.25);
    EXPECT_DOUBLE_EQ(error(kSquare, true, {{2, 2}}, TTargetOrder::Any), std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(error(kSquare, true, {{-0.5, 0.5}}, TTargetOrder::Any), 0.5);
    // Open, the last segment back to the first point is not there.
    EXPECT_DOUBLE_EQ(error(kSquare, false, {{-0.5, 0.5}}, TTargetOrder::Any), std::sqrt(0.5));
    // The largest over the targets.
    EXPECT_DOUBLE_EQ(error(kSquare, true, {{0.5, 0.1}, {0.5, 0.5}, {1.2, 0.5}}, TTargetOrder::Any), 0.5);
    // A single point is a path of no length.
    EXPECT_DOUBLE_EQ(error({{1, 1}}, true, {{4, 5}}, TTargetOrder::Any), 5);
}

TEST(PathErrorTest, OrderAlongAClosedPath) {
    // Targets on the four sides, in the path's order starting anywhere: no error.
    const std::vector<P> inOrder{{1, 0.5}, {0.5, 1}, {0, 0.5}, {0.5, 0}};
    EXPECT_DOUBLE_EQ(error(kSquare, true, inOrder, TTargetOrder::Forward), 0);
    // Against the path's direction: only EitherWay accepts them, and says so.
    const std::vector<P> backwards{{0.5, 0}, {0, 0.5}, {0.5, 1}, {1, 0.5}};
    bool reversed = false;
    EXPECT_DOUBLE_EQ(error(kSquare, true, backwards, TTargetOrder::EitherWay, &reversed), 0);
    EXPECT_TRUE(reversed);
    EXPECT_GT(error(kSquare, true, backwards, TTargetOrder::Forward), 0.4);
    // The second and third swapped: after (0, 0.5) on the left side, (0.5, 1) can only be measured
    // against the left or the bottom side, or (0, 0.5) against the top: 0.5 either way.
    const std::vector<P> swapped{{1, 0.5}, {0, 0.5}, {0.5, 1}, {0.5, 0}};
    EXPECT_NEAR(error(kSquare, true, swapped, TTargetOrder::Forward), 0.5, 1e-15);
    // Any order does not care.
    EXPECT_DOUBLE_EQ(error(kSquare, true, swapped, TTargetOrder::Any), 0);
}

TEST(PathErrorTest, OrderAlongAnOpenPath) {
    // A straight path from (0, 0) to (4, 0) in four segments.
    const std::vector<P> line{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    const std::vector<P> forward{{0.5, 0.1}, {2.5, 0.2}, {3.5, 0.1}};
    EXPECT_NEAR(error(line, false, forward, TTargetOrder::Forward), 0.2, 1e-15);
    const std::vector<P> backward{{3.5, 0.1}, {2.5, 0.2}, {0.5, 0.1}};
    bool reversed = false;
    EXPECT_NEAR(error(line, false, backward, TTargetOrder::EitherWay, &reversed), 0.2, 1e-15);
    EXPECT_TRUE(reversed);
    // Forward only, the first target can be no later along the line than the last: at best both meet
    // the segment from 2 to 3 (or from 1 to 2), and (0.5, 0.1) is 1.5 along and 0.1 across from it.
    EXPECT_NEAR(error(line, false, backward, TTargetOrder::Forward), std::hypot(1.5, 0.1), 1e-15);
}

TEST(PathErrorTest, TheSumOfSquaresOfTheBestPlacement) {
    // The measure of the literature: the sum of each target's squared distance, placed in order or not.
    const struct {
        std::vector<P> Targets;
        TTargetOrder Order;
        double Sum;
    } kCases[] = {
        {{{0.5, -0.25}, {1.5, 0.5}, {0.5, 0.75}}, TTargetOrder::Any, 0.0625 + 0.25 + 0.0625},
        {{{0.5, -0.25}, {1.5, 0.5}, {0.5, 0.75}}, TTargetOrder::Forward, 0.0625 + 0.25 + 0.0625},
        // Swapped: one of them can only be measured against a side that comes later.
        {{{1, 0.5}, {0, 0.5}, {0.5, 1}}, TTargetOrder::Forward, 0.25},
        {{{1, 0.5}, {0, 0.5}, {0.5, 1}}, TTargetOrder::Any, 0},
    };
    for (const auto& c : kCases) {
        TPathError<double> e;
        e.Measure = TErrorMeasure::SumOfSquares;
        EXPECT_NEAR(e.Squared(kSquare, true, c.Targets, c.Order), c.Sum, 1e-15);
    }
}

TEST(PathErrorTest, TheGridFindsTheSegmentsNearAPoint) {
    // A wobbly closed curve of 360 points, and points on it, near it and far from it: the grid gives the
    // nearest segment's distance, and every segment within the reach of it, as measuring them all does.
    std::vector<P> path;
    for (int k = 0; k < 360; ++k) {
        const double a = k * 3.141592653589793 / 180, r = 1 + 0.3 * std::sin(5 * a);
        path.push_back({r * std::cos(a), 0.6 * r * std::sin(a)});
    }
    TSegmentGrid<double> grid;
    grid.Build(path, true);
    ASSERT_EQ(grid.Segments(), 360u);
    std::vector<std::pair<double, size_t>> near;
    for (const P t : {P{1.3, 0}, P{0.2, 0.1}, P{-0.9, -0.4}, P{5, 7}, P{0, 0}}) {
        const double extra = 0.05;
        const double nearest = grid.Near(t, extra, near);
        double brute = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < 360; ++k) brute = std::min(brute, grid.Distance2(t, k));
        EXPECT_DOUBLE_EQ(nearest, brute);
        const double reach = std::sqrt(brute) + extra;
        size_t within = 0;
        for (size_t k = 0; k < 360; ++k) within += grid.Distance2(t, k) <= reach * reach ? 1 : 0;
        EXPECT_EQ(near.size(), within);
    }
}

TEST(PathErrorTest, CutoffGivesAValueAboveIt) {
    TPathError<double> e;
    const std::vector<P> far{{5, 5}, {0.5, 0}};
    const double full = e.Squared(kSquare, true, far, TTargetOrder::Forward);
    EXPECT_GT(e.Squared(kSquare, true, far, TTargetOrder::Forward, 1.0), 1.0);
    // Below the true error, the cutoff changes nothing.
    EXPECT_DOUBLE_EQ(e.Squared(kSquare, true, far, TTargetOrder::Forward, 2 * full), full);
}

}  // namespace
