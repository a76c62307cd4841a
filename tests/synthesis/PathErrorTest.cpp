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

TEST(PathErrorTest, CutoffGivesAValueAboveIt) {
    TPathError<double> e;
    const std::vector<P> far{{5, 5}, {0.5, 0}};
    const double full = e.Squared(kSquare, true, far, TTargetOrder::Forward);
    EXPECT_GT(e.Squared(kSquare, true, far, TTargetOrder::Forward, 1.0), 1.0);
    // Below the true error, the cutoff changes nothing.
    EXPECT_DOUBLE_EQ(e.Squared(kSquare, true, far, TTargetOrder::Forward, 2 * full), full);
}

}  // namespace
