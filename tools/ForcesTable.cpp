/*
 * Keeps one model and one solver for a linkage that moves between calls: Read copies the joint
 * positions, solves the row into reused buffers and counts missing forces by reason, and the
 * reporting methods turn that state into text.
 */
#include "tools/ForcesTable.h"

#include <cstdlib>

#include "linkage/model/ExactNumber.h"

TForcesTable::TForcesTable(TLinkage& Linkage, const TForceSettings& Settings)
    : Linkage_(Linkage), Model_(Linkage), Solver_(Linkage, Model_, Settings) {
    if (!Model_.Cranks().empty()) Crank_ = Linkage_.Rods[Model_.Cranks().front().Rod].get();
    for (const TForcePin& p : Solver_.Pins()) Pins_.push_back(p.Joint);
    Positions_ = Model_.Positions();
    Motions_.resize(Model_.PointCount());
}

long long TForcesTable::OneTurn() const {
    if (!Crank_ || Crank_->Force->StepDegrees == 0) return 0;
    // Widened before abs, since the smallest int has no positive counterpart in int.
    const long long step = std::abs(static_cast<long long>(Crank_->Force->StepDegrees));
    // Rounding up lets the last step pass 360: a step of 7 gives 366 / 7 = 52, which covers 364
    // degrees.
    return (360 + step - 1) / step;
}

void TForcesTable::Read() {
    // Refreshes the first JointCount entries, in the order of the Connections list.
    for (size_t j = 0; j < Model_.JointCount(); ++j)
        Positions_[j] = Linkage_.Connections.Objects(static_cast<int>(j))->Position;
    const TRod* angle = Crank_ ? Crank_ : Linkage_.Rods.empty() ? nullptr : Linkage_.Rods[0].get();
    const extended theta = angle ? angle->Angle : 0;
    // The solve works out the rods' turning it needs, and reuses the row's vectors.
    Model_.Differentiate(Positions_, Motions_);
    Solver_.Solve(theta, Positions_, Motions_, Forces_);
    Angle_ = angle ? std::optional(RadiansToDegrees(angle->Angle)) : std::nullopt;
    // The map sorts by reason, which gives NotAvailable its text order.
    if (!Forces_.Available) ++Missing_[Forces_.Reason];
}

std::string TForcesTable::Disagreement(long long Row) const {
    if (!Forces_.Available || !(Forces_.Disagreement > kVirtualWorkTolerance)) return {};
    return "step " + std::to_string(Row) + ": the torque " + ExactText(Forces_.Torque) +
           " N m disagrees with virtual work (" + ExactText(Forces_.VirtualWorkTorque) + " N m) by " +
           ExactText(Forces_.Disagreement);
}

std::vector<std::string> TForcesTable::NotAvailable() const {
    std::vector<std::string> lines;
    for (const auto& [reason, rows] : Missing_)
        lines.push_back("forces not available at " + std::to_string(rows) + " row" + (rows == 1 ? "" : "s") + ": " +
                        reason);
    return lines;
}
