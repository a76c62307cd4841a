// The status line's check: degrees of freedom by Gruebler's count and the joints the general motion never
// places, for a table of small linkages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "motion/AssemblyCheck.h"
#include "motion/GeneralMotion.h"
#include "motion/Motion.h"
#include "samples/GeneralSamples.h"

namespace {
struct JointSpec {
    const char* Name;
    extended X, Y;
    bool Fixed;
};
struct RodSpec {
    // For a guide the first two names carry the rod, and each later one slides along it.
    std::vector<const char*> Names;
    uint8_t Drive = DriveKind::None;
};

// Builds a general linkage from the two tables. The rods are named R0, R1 and so on in order and
// get no ends of their own: only the joints have places. A name that no joint has, such as Q in a
// case below, is handed on as it is.
std::unique_ptr<TLinkage> build(std::initializer_list<JointSpec> Joints, std::initializer_list<RodSpec> Rods) {
    auto L = std::make_unique<TLinkage>();
    L->MotionType = TMotionType::General;
    for (const JointSpec& j : Joints)
        L->AddConnection(j.Name, {j.X, j.Y}, j.Fixed ? JointKind::Fixed : JointKind::Moving, clRed);
    int n = 0;
    for (const RodSpec& r : Rods) {
        std::vector<TShortName> names(r.Names.begin(), r.Names.end());
        const TForce drive = r.Drive == DriveKind::Crank ? CrankDrive(1) : TForce{r.Drive, 0, 0};
        L->AddRod("R" + std::to_string(n++), {}, {}, names, clBlue, 8, drive);
    }
    return L;
}

constexpr uint8_t kCrank = DriveKind::Crank;
constexpr uint8_t kGuide = DriveKind::Guide;

// A crank-rocker: crank A-B, coupler B-C, rocker D-C.
const std::initializer_list<JointSpec> kFourBar = {
    {"A", 100, 350, true}, {"B", 100, 315, false}, {"C", 250, 300, false}, {"D", 250, 350, true}};
}  // namespace

TEST(AssemblyCheck, FreedomAndNeverPlacedJoints) {
    // Mobility holds the links, the pins and sliders, and the freedom, which is 3 * (links - 1) -
    // 2 * (pins and sliders). The ground is one of the links, so a linkage without rods still has
    // 1. NeverPlaced is compared in order, and Make runs only when its case does.
    struct Case {
        const char* Name;
        std::function<std::unique_ptr<TLinkage>()> Make;
        TMobility Mobility;
        std::vector<std::string> NeverPlaced;
        std::string Status = {};  ///< the whole status line, where the case checks it
    };
    const Case cases[] = {
        {"empty",
         [] { return build({}, {}); },
         {1, 0, 0},
         {},
         "0 degrees of freedom (1 link, 0 pins and sliders). "
         "Every moving joint is placed by the motion"},
        {"crank-rocker",
         [] {
             // Four links with one pin at each of A, B, C and D: 3 * 3 - 2 * 4 = 1. The crank
             // places B, and then C has rods to two placed joints, B and D.
             return build(kFourBar, {{{"A", "B"}, kCrank}, {{"B", "C"}}, {{"D", "C"}}});
         },
         {4, 4, 1},
         {},
         "1 degree of freedom (4 links, 4 pins and sliders). Every moving joint is placed by the motion"},
        {"four-bar without a crank",
         [] {
             // The count takes no notice of drives, so it stays 1. Without a crank B is not
             // placed, and C, left with only D to go by, is not either.
             return build(kFourBar, {{{"A", "B"}}, {{"B", "C"}}, {{"D", "C"}}});
         },
         {4, 4, 1},
         {"B", "C"},
         "1 degree of freedom (4 links, 4 pins and sliders). No rod is a crank. B and C are never placed: each "
         "needs two rods to placed joints, or a rod to a placed joint and a guide"},
        {"five-bar with one crank: two degrees, two joints unplaced",
         [] {
             // 3 * 4 - 2 * 5 = 2. The crank places B, but C has only B, and D only E, as a placed
             // neighbour: each waits for the other.
             return build({{"A", 0, 0, true},
                           {"B", 0, 10, false},
                           {"C", 20, 20, false},
                           {"D", 40, 10, false},
                           {"E", 40, 0, true}},
                          {{{"A", "B"}, kCrank}, {{"B", "C"}}, {{"C", "D"}}, {{"D", "E"}}});
         },
         {5, 5, 2},
         {"C", "D"},
         "2 degrees of freedom (5 links, 5 pins and sliders). C and D are never placed: each needs two rods to placed "
         "joints, or a rod to a placed joint and a guide"},
        {"triangle: a structure",
         [] {
             return build({{"A", 0, 0, true}, {"B", 30, 0, true}, {"C", 10, 20, false}}, {{{"A", "C"}}, {{"B", "C"}}});
         },
         {3, 3, 0},
         {},
         "0 degrees of freedom: a structure, it cannot move. Every moving joint is placed by the motion"},
        {"over-constrained: a four-bar braced",
         [] {
             // Three bodies meet at A and three at C, which makes two pins at each: 2 + 1 + 2 + 1
             // = 6, and 3 * 4 - 2 * 6 = 0.
             return build(kFourBar, {{{"A", "B"}, kCrank}, {{"B", "C"}}, {{"D", "C"}}, {{"A", "C"}}});
         },
         {5, 6, 0},
         {},
         "0 degrees of freedom: a structure, it cannot move. Every moving joint is placed by the motion"},
        {"over-constrained: a four-bar braced twice",
         [] {
             return build(kFourBar, {{{"A", "B"}, kCrank}, {{"B", "C"}}, {{"D", "C"}}, {{"A", "C"}}, {{"B", "D"}}});
         },
         {6, 8, -1},
         {},
         "-1 degrees of freedom: over-constrained by 1. Every moving joint is placed by the motion"},
        {"a bar between two base pivots is part of the ground",
         [] {
             // The bar shares both its joints with the ground. Bodies that share two joints cannot
             // turn against each other, so they count as one.
             return build({{"A", 0, 0, true}, {"B", 30, 0, true}}, {{{"A", "B"}}});
         },
         {1, 0, 0},
         {}},
        {"crank-slider: the slide takes one degree",
         [] {
             // Both joints that carry the guide are fixed, so it merges with the ground, and the
             // block at C is the fourth link. C counts twice, once for the pin between coupler and
             // block and once for the slide; with A and B that makes 4.
             return build({{"A", 0, 0, true},
                           {"B", 0, 10, false},
                           {"C", 40, 0, false},
                           {"G1", -50, 0, true},
                           {"G2", 100, 0, true}},
                          {{{"A", "B"}, kCrank}, {{"B", "C"}}, {{"G1", "G2", "C"}, kGuide}});
         },
         {4, 4, 1},
         {}},
        {"a block free on a moving guide",
         [] {
             // The guide turns about A and the block slides along it, one degree each: 3 * 2 - 2 *
             // 2 = 2. No crank drives the rod, so B is not placed, nor is C, which slides on it.
             return build({{"A", 0, 0, true}, {"B", 0, 10, false}, {"C", 0, 5, false}}, {{{"A", "B", "C"}, kGuide}});
         },
         {3, 2, 2},
         {"B", "C"}},
        {"a lone moving joint adds nothing and is never placed",
         [] {
             return build({{"A", 0, 0, true}, {"J", 5, 5, false}}, {});
         },
         {1, 0, 0},
         {"J"},
         "0 degrees of freedom (1 link, 0 pins and sliders). No rod is a crank. J is never placed: it needs two rods "
         "to placed joints, or a rod to a placed joint and a guide"},
        {"a rod on one joint turns about it",
         [] {
             // No joint is called Q, so the rod is left with A. One shared joint does not merge it
             // with the ground: two links and one pin give 3 - 2 = 1.
             return build({{"A", 0, 0, true}}, {{{"A", "Q"}}});
         },
         {2, 1, 1},
         {}},
        {"more than six never placed: five named and the count",
         [] {
             // Only A joins two bodies, so 3 * 4 - 2 * 1 = 10: three degrees for each of the three
             // loose rods and one for the crank.
             return build({{"A", 0, 0, true},
                           {"B", 0, 10, false},
                           {"P1", 1, 1, false},
                           {"P2", 2, 1, false},
                           {"P3", 3, 1, false},
                           {"P4", 4, 1, false},
                           {"P5", 5, 1, false},
                           {"P6", 6, 1, false},
                           {"P7", 7, 1, false}},
                          {{{"A", "B"}, kCrank}, {{"P1", "P2"}}, {{"P3", "P4"}}, {{"P5", "P6", "P7"}}});
         },
         {5, 1, 10},
         {"P1", "P2", "P3", "P4", "P5", "P6", "P7"},
         "10 degrees of freedom (5 links, 1 pin or slider). P1, P2, P3, P4, P5 and 2 more are never placed: each "
         "needs two rods to placed joints, or a rod to a placed joint and a guide"},
        {"a thin rod along the coupler is one body with it",
         [] { return MakeWattLinkage(); },
         {6, 7, 1},
         {},
         "1 degree of freedom (6 links, 7 pins and sliders). Every moving joint is placed by the motion"},
        {"a rod pinned to two rods that are one body joins that body",
         [] {
             // P-Q shares one joint with each of the two longer rods, and two only once those have
             // merged through B and C. So merging has to go on until nothing changes.
             return build({{"A", 100, 350, true},
                           {"B", 100, 315, false},
                           {"C", 250, 300, false},
                           {"D", 250, 350, true},
                           {"P", 175, 307.5L, false},
                           {"Q", 325, 292.5L, false}},
                          {{{"A", "B"}, kCrank}, {{"B", "C", "P"}}, {{"B", "C", "Q"}}, {{"P", "Q"}}, {{"D", "C"}}});
         },
         {4, 4, 1},
         {}},
        {"two rods that are one body on two base pivots are part of the ground",
         [] {
             // Each rod alone shares one joint with the ground. Merged through P and Q they hold
             // both A and D, and so join it.
             return build({{"A", 0, 0, true}, {"P", 10, 0, false}, {"Q", 20, 0, false}, {"D", 30, 0, true}},
                          {{{"A", "P", "Q"}}, {{"P", "Q", "D"}}});
         },
         {1, 0, 0},
         {}},
        {"a name a rod gives twice counts once",
         [] {
             return build(kFourBar, {{{"A", "B"}, kCrank}, {{"B", "C", "B"}}, {{"D", "C"}}});
         },
         {4, 4, 1},
         {}},
        {"Jansen's leg", [] { return MakeJansenLeg(); }, {12, 16, 1}, {}},
        {"the slider sample", [] { return MakeCrankSlider(); }, {4, 4, 1}, {}},
        {"the built-in linkage, four-bar stages",
         [] { return MakeDefaultLinkage(); },
         {4, 4, 1},
         {},
         "1 degree of freedom (4 links, 4 pins and sliders). The four-bar stages place the joints of rods 0 to 2 by "
         "their own rules"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto L = c.Make();
        const TAssemblyCheck check = CheckAssembly(*L);
        EXPECT_EQ(check.Mobility, c.Mobility);
        std::vector<std::string> names;
        for (const TConnection* j : check.NeverPlaced) names.push_back(j->Name);
        EXPECT_EQ(names, c.NeverPlaced);
        if (!c.Status.empty()) {
            EXPECT_EQ(check.StatusLine(), c.Status);
        }
        // Asks about every joint, so that one wrongly reported as never placed is caught as well
        // as one left out.
        for (int i = 0; i < L->Connections.Count(); ++i) {
            const TConnection* j = L->Connections.Objects(i);
            const bool listed = std::find(names.begin(), names.end(), j->Name) != names.end();
            EXPECT_EQ(check.IsNeverPlaced(j), listed) << j->Name;
        }
        EXPECT_EQ(check.ShapeVersion, L->ShapeVersion());
        // The plan the check made is the one the next step uses.
        ASSERT_TRUE(c.Name == std::string("the built-in linkage, four-bar stages") || KeptGeneralMotion(*L));
    }
}

TEST(AssemblyCheck, NeverPlacedTextNamesAtMostSix) {
    EXPECT_EQ(NeverPlacedText({}, 0), "");
    const std::string why = " needs two rods to placed joints, or a rod to a placed joint and a guide";
    EXPECT_EQ(NeverPlacedText({"J7"}, 1), "J7 is never placed: it" + why);
    EXPECT_EQ(NeverPlacedText({"J7", "J8"}, 2), "J7 and J8 are never placed: each" + why);
    EXPECT_EQ(NeverPlacedText({"A", "B", "C", "D", "E", "F"}, 6), "A, B, C, D, E and F are never placed: each" + why);
    // The count is given apart from the list, which may be shorter: five names are shown and
    // 100000 - 5 = 99995 remain.
    EXPECT_EQ(NeverPlacedText({"A", "B", "C", "D", "E", "F"}, 100000),
              "A, B, C, D, E and 99995 more are never placed: each" + why);
}

// The count against the merge rule applied the slow way: bodies (the ground holding every fixed joint)
// merged two at a time while any two share two joints, on small random linkages with guides among them.
TEST(AssemblyCheck, GrueblerCountMergesAsThePlainRuleDoes) {
    // The fixed seed repeats the same trials on each run. Another standard library may shuffle
    // differently from the same numbers, and so try other linkages.
    std::mt19937 random(7);
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        const int joints = 1 + static_cast<int>(random() % 8), rodCount = static_cast<int>(random() % 9);
        TRodJoints R;
        for (int j = 0; j < joints; ++j) R.Fixed.push_back(random() % 3 == 0);
        for (int r = 0; r < rodCount; ++r) {
            std::vector<TJointIndex> all(static_cast<size_t>(joints));
            std::iota(all.begin(), all.end(), 0);
            std::shuffle(all.begin(), all.end(), random);
            // A rod takes the first 0 to 4 of the shuffled joints, so it names none twice. Rods on
            // no joint or on a single one are tried too.
            const size_t size = std::min<size_t>(all.size(), random() % 5);
            const bool guide = size > 2 && random() % 3 == 0;
            TRodJoints::TRange range;
            range.Begin = static_cast<uint32_t>(R.Joints.size());
            R.Joints.insert(R.Joints.end(), all.begin(), all.begin() + static_cast<ptrdiff_t>(size));
            range.End = static_cast<uint32_t>(R.Joints.size());
            // The joints from Slide to End are the sliding ones; a plain rod has Slide at its End
            // and so has none.
            range.Slide = guide ? range.Begin + 2 : range.End;
            R.Rods.push_back(range);
        }
        // The plain rule: body 0 the ground, then one body per rod on a joint.
        std::vector<std::set<TJointIndex>> bodies(1);
        for (int j = 0; j < joints; ++j)
            if (R.Fixed[static_cast<size_t>(j)]) bodies[0].insert(static_cast<TJointIndex>(j));
        // The body of a guide holds only its first two joints: what slides along it is not fixed
        // to it, and must not count as shared when bodies merge. A rod without joints makes no
        // body.
        for (const auto& rod : R.Rods)
            if (rod.Begin < rod.Slide) bodies.emplace_back(R.Joints.begin() + rod.Begin, R.Joints.begin() + rod.Slide);
        // After each merge the search starts afresh, because the erase has moved later bodies down
        // and the grown body may now share two joints with one already passed over. Each merge
        // removes a body, so the loop ends.
        for (bool merged = true; merged;) {
            merged = false;
            for (size_t a = 0; a < bodies.size() && !merged; ++a)
                for (size_t b = a + 1; b < bodies.size() && !merged; ++b) {
                    size_t shared = 0;
                    for (const TJointIndex j : bodies[b]) shared += bodies[a].count(j);
                    if (shared < 2) continue;
                    bodies[a].insert(bodies[b].begin(), bodies[b].end());
                    bodies.erase(bodies.begin() + static_cast<ptrdiff_t>(b));
                    merged = true;
                }
        }
        TMobility expected;
        expected.Links = static_cast<int64_t>(bodies.size());
        std::vector<int64_t> slides(static_cast<size_t>(joints), 0);
        // Each sliding joint has a block of its own on each guide it slides along, and each block
        // is one more link.
        for (const auto& rod : R.Rods)
            for (uint32_t k = rod.Slide; k < rod.End; ++k) ++slides[R.Joints[k]], ++expected.Links;
        for (int j = 0; j < joints; ++j) {
            // The k bodies that meet at a joint, blocks included, are held by k - 1 pins, and each
            // block adds its slide. C of the crank-slider has the coupler and one block: 2 - 1 + 1
            // = 2. A joint on no body adds nothing, where k - 1 would take one away.
            int64_t k = slides[static_cast<size_t>(j)];
            for (const auto& body : bodies) k += body.count(static_cast<TJointIndex>(j));
            if (k > 0) expected.Joints += k - 1 + slides[static_cast<size_t>(j)];
        }
        expected.Freedom = 3 * (expected.Links - 1) - 2 * expected.Joints;
        EXPECT_EQ(GrueblerCount(R), expected);
    }
}
