/*
 * Turns the current state of a linkage into one row of numbers, and that row into CSV fields. The
 * constructor sizes the row buffers once and, for Motions, builds the kinematic model; whether
 * that model exists then selects the path in Read and OneTurn. Read overwrites the same buffers
 * each time, so it must be called after each step and before AppendTo or the accessors.
 */
#include "tools/MotionTable.h"

#include <cstdlib>

#include "linkage/model/ExactNumber.h"

std::vector<TJointIndex> TracedJoints(const TLinkage& Linkage) {
    std::vector<TJointIndex> joints;
    for (int i = 0; i < Linkage.Connections.Count(); ++i)
        if (Linkage.Connections.Objects(i)->Kind == JointKind::Traced) joints.push_back(static_cast<TJointIndex>(i));
    return joints;
}

std::string JointListText(const TLinkage& Linkage) {
    std::string known;
    for (int i = 0; i < Linkage.Connections.Count(); ++i)
        known += (i ? ", " : "") + Latin1ToUtf8(Linkage.Connections.Strings(i));
    return known.empty() ? "none" : known;
}

TMotionTable::TMotionTable(TLinkage& Linkage, std::vector<TJointIndex> Joints, TTableColumns Columns)
    : Linkage_(Linkage), Joints_(std::move(Joints)), Columns_(Columns) {
    // Width needs Joints_ and Columns_, which are already set here: 3 joints give 6 values for
    // Positions and 18 for Motions.
    Values_.resize(Width());
    Known_.resize(Width());
    if (Columns_ != TTableColumns::Motions) return;
    // The motion's shape stays as the run goes: one model serves every row.
    Model_.emplace(Linkage_);
    // Points into the linkage's own rods and stays null without a crank; with several cranks the
    // first one is used.
    if (!Model_->Cranks().empty()) Crank_ = Linkage_.Rods[Model_->Cranks().front().Rod].get();
    Positions_ = Model_->Positions();
    Motions_.resize(Model_->PointCount());
}

const std::vector<std::string>& TMotionTable::Suffixes() const {
    static const std::vector<std::string> positions{"_x", "_y"};
    static const std::vector<std::string> motions{"_x", "_y", "_vx", "_vy", "_ax", "_ay"};
    return Columns_ == TTableColumns::Motions ? motions : positions;
}

long long TMotionTable::OneTurn() const {
    const TRod* crank = Crank_;
    // A Positions table keeps no model, so one is built just for this call to find the crank.
    if (!Model_) {
        const TKinematicModel model(Linkage_);
        if (!model.Cranks().empty()) crank = Linkage_.Rods[model.Cranks().front().Rod].get();
    }
    if (!crank || crank->Force->StepDegrees == 0) return 0;
    const long long step = std::abs(static_cast<long long>(crank->Force->StepDegrees));
    // Rounds up so that the turn is completed: a step of 7 gives 366 / 7 = 52 turns, which cover
    // 364 degrees. A step of 0 has returned above, before it could divide.
    return (360 + step - 1) / step;
}

void TMotionTable::Read() {
    size_t k = 0;
    // Fills the row from left to right, so the calls below must keep the order of Suffixes.
    const auto put = [&](extended V, bool IsKnown) {
        Values_[k] = V;
        Known_[k] = IsKnown;
        ++k;
    };
    if (!Model_) {
        Angle_ = Linkage_.Rods.empty() ? std::nullopt : std::optional(RadiansToDegrees(Linkage_.Rods[0]->Angle));
        for (const TJointIndex j : Joints_) {
            const TFloatPoint p = Linkage_.Connections.Objects(static_cast<int>(j))->Position;
            put(p.X, true);
            put(p.Y, true);
        }
        return;
    }
    // Every joint is refreshed, not just the listed ones, because Differentiate works on the whole
    // position array.
    for (size_t j = 0; j < Model_->JointCount(); ++j)
        Positions_[j] = Linkage_.Connections.Objects(static_cast<int>(j))->Position;
    const TRod* angle = Crank_ ? Crank_ : Linkage_.Rods.empty() ? nullptr : Linkage_.Rods[0].get();
    Model_->Differentiate(Positions_, Motions_);
    Angle_ = angle ? std::optional(RadiansToDegrees(angle->Angle)) : std::nullopt;
    for (const TJointIndex j : Joints_) {
        const TJointMotion& m = Motions_[j];
        put(Positions_[j].X, true);
        put(Positions_[j].Y, true);
        // One flag covers all four derivatives of a joint, while its position is always known.
        for (const extended v : {m.Velocity.X, m.Velocity.Y, m.Acceleration.X, m.Acceleration.Y}) put(v, m.Known);
    }
}

void TMotionTable::AppendTo(std::string& Out) const {
    char buffer[64];
    if (Angle_) Out.append(FormatExact(*Angle_, buffer));
    for (size_t i = 0; i < Values_.size(); ++i) {
        // The comma comes even before an unknown value, so later columns keep their place: an
        // unknown between two known values leaves ",,".
        Out += ',';
        if (Known_[i]) Out.append(FormatExact(Values_[i], buffer));
    }
}
