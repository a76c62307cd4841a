// Linkages built from nothing with the editor's operations, as the window's gestures and panel make
// them: they save as the same linkage written in JSON and packed does, and move as it moves; Jansen's leg
// typed into the panel is the sample file, byte for byte, and walks as it does.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/LinkageCells.h"
#include "linkage/editing/LinkageEditor.h"
#include "linkage/model/ExactNumber.h"
#include "motion/Motion.h"
#include "tests/linkage/LinkageSnapshot.h"
#include "tools/JsonReader.h"
#include "tools/LinkageFromJson.h"

namespace {
/// Every joint's place, by list order.
std::vector<TFloatPoint> places(const TLinkage& L) {
    std::vector<TFloatPoint> p;
    for (int i = 0; i < L.Connections.Count(); ++i) p.push_back(L.Connections.Objects(i)->Position);
    return p;
}

/// The record made, or a failure that says why there is none.
void done(const TEditResult& R) {
    ASSERT_EQ(R.Refusal, "");
    ASSERT_TRUE(R.Record);
}
}  // namespace

// "New linkage", two fixed joints, a rod from each to new joints, the coupler, the first rod a crank and
// the coupler's end traced: the crank-rocker the JSON below describes.
TEST(LinkageBuild, CrankRockerEqualsTheOnePackMakes) {
    TLinkage built;
    TLinkageContent fresh = NewLinkageContent();
    SwapContent(built, fresh);
    TLinkageEditor E(built);
    done(E.AddJoint(true, {100, 350}));
    done(E.AddJoint(true, {250, 350}));
    done(E.AddRodToNewJoint("J1", {100, 315}));
    done(E.AddRodToNewJoint("J3", {250, 300}));
    done(E.AddRod("J2", "J4"));
    done(E.SetRodKind(0, TRodKind::Crank));
    done(E.SetJointTraced("J4", true));

    const std::string json = R"({"joints": [
        {"name": "J1", "x": 100, "y": 350, "kind": 0, "color": )" +
                             std::to_string(kNewFixedJointColor) + R"(},
        {"name": "J2", "x": 250, "y": 350, "kind": 0, "color": )" +
                             std::to_string(kNewFixedJointColor) + R"(},
        {"name": "J3", "x": 100, "y": 315, "kind": 1, "color": )" +
                             std::to_string(kNewMovingJointColor) + R"(},
        {"name": "J4", "x": 250, "y": 300, "kind": 2, "color": )" +
                             std::to_string(kNewMovingJointColor) + R"(}],
      "rods": [
        {"name": "R1", "connections": ["J1", "J3"], "color": )" +
                             std::to_string(kRodPalette[0]) + R"(,
         "drive": {"kind": 1, "step": 1, "magnitude": 1}},
        {"name": "R2", "connections": ["J3", "J4"], "color": )" +
                             std::to_string(kRodPalette[1]) + R"(},
        {"name": "R3", "connections": ["J2", "J4"], "color": )" +
                             std::to_string(kRodPalette[2]) + R"(}],
      "motion": {"type": "general", "onBind": "reverse"}})";
    TJsonTextSource source(json);
    std::unique_ptr<TLinkage> packed = ReadLinkageJson(source);
    ASSERT_EQ(SavedBytes(built), SavedBytes(*packed));
    for (int i = 0; i < 360; ++i) {
        const TStepResult a = StepLinkage(built, {}), b = StepLinkage(*packed, {});
        ASSERT_EQ(a.Outcome, TStepResult::TOutcome::Moved) << "step " << i;
        ASSERT_EQ(b.Outcome, a.Outcome) << "step " << i;
        ASSERT_TRUE(places(built) == places(*packed)) << "step " << i;
    }
    EXPECT_EQ(SavedBytes(built), SavedBytes(*packed));
    EXPECT_EQ(LinkageSnapshot(built), LinkageSnapshot(*packed));
    EXPECT_EQ(built.FindConnection("J4")->Trace.size(), 360u);
}

// Jansen's leg typed into the panel: joints added, their places typed as the sample computes them from
// Jansen's lengths, named, kinds and colours set; rods added between them, named, coloured, the crank
// made; every length typed in. It is the sample file byte for byte and walks as the file does.
TEST(LinkageBuild, JansensLegTypedInIsTheSample) {
    TLinkage sample;
    ASSERT_TRUE(sample.LoadFromFile(std::string(MORVANE_SAMPLES_DIR) + "/Jansen.stm"));
    TLinkage built;
    TLinkageContent fresh = NewLinkageContent();
    SwapContent(built, fresh);
    TLinkageEditor E(built);
    for (int i = 0; i < sample.Connections.Count(); ++i) {
        const TConnection& c = *sample.Connections.Objects(i);
        TEditResult added = E.AddJoint(c.Kind == JointKind::Fixed, {0, 0});
        done(added);
        const std::string name = added.Joint;
        done(SetJointCell(E, name, TJointColumn::X, JointCellText(c, TJointColumn::X)));
        done(SetJointCell(E, name, TJointColumn::Y, JointCellText(c, TJointColumn::Y)));
        done(SetJointCell(E, name, TJointColumn::Name, c.Name));
        if (c.Kind == JointKind::Traced) done(SetJointCell(E, c.Name, TJointColumn::Traced, "yes"));
        const TEditResult colour = SetJointCell(E, c.Name, TJointColumn::Color, JointCellText(c, TJointColumn::Color));
        ASSERT_EQ(colour.Refusal, "");
    }
    for (size_t r = 0; r < sample.Rods.size(); ++r) {
        const TRod& rod = *sample.Rods[r];
        ASSERT_EQ(rod.Connections.size(), 2u);
        done(E.AddRod(rod.Connections[0].view(), rod.Connections[1].view()));
        done(SetRodCell(E, r, TRodColumn::Name, rod.Name));
        if (RodKindOf(rod) != TRodKind::Plain)
            done(SetRodCell(E, r, TRodColumn::Kind, RodCellText(rod, TRodColumn::Kind)));
        ASSERT_EQ(SetRodCell(E, r, TRodColumn::Color, RodCellText(rod, TRodColumn::Color)).Refusal, "");
    }
    // The lengths, typed: each is what the places give already, so none moves a joint.
    for (size_t r = 0; r < sample.Rods.size(); ++r) {
        const TEditResult typed =
            SetRodCell(E, r, TRodColumn::Length, RodCellText(*sample.Rods[r], TRodColumn::Length));
        ASSERT_EQ(typed.Refusal, "");
        EXPECT_EQ(RodCellText(*built.Rods[r], TRodColumn::Length), RodCellText(*sample.Rods[r], TRodColumn::Length));
    }
    ASSERT_EQ(E.SetBindPolicy(sample.BindPolicy).Refusal, "");
    ASSERT_EQ(SavedBytes(built), SavedBytes(sample));
    for (int i = 0; i < 360; ++i) {
        StepLinkage(built, {});
        StepLinkage(sample, {});
        const std::vector<TFloatPoint> a = places(built), b = places(sample);
        for (size_t j = 0; j < a.size(); ++j) {
            ASSERT_NEAR(a[j].X, b[j].X, 1e-9L) << "step " << i << " joint " << j;
            ASSERT_NEAR(a[j].Y, b[j].Y, 1e-9L) << "step " << i << " joint " << j;
        }
    }
}
