// The rows of a forces table, as stmtool forces writes them and the Python module hands them out: for the
// linkage as it stands, the driving angle, the first crank's torque and every reported pin's force, or why
// they are not available. Qt-free.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dynamics/Kinetostatics.h"
#include "linkage/model/Linkage.h"
#include "motion/Kinematics.h"

/// One row of forces at a time, read from the linkage as it stands. The linkage's shape must stay as it was
/// when the table was made (the motion's own moves keep it): one model and one forces problem serve every row.
class TForcesTable {
public:
    /// Under Linkage's masses, gravity, speed and loads, with Settings' speed and gravity in place of its own.
    TForcesTable(TLinkage& Linkage, const TForceSettings& Settings);

    /// The turns a table makes by default: one turn of the first crank, 360 over its step rounded up; 0
    /// without a crank that steps.
    long long OneTurn() const;
    /// The joints reported, in column order (joint order), by index into the linkage's joint list.
    const std::vector<TJointIndex>& Pins() const { return Pins_; }
    /// The joints that slide on a guide, whose force normal to the guide Forces().SliderNormals gives.
    const std::vector<TForceSlider>& Sliders() const { return Solver_.Sliders(); }

    /// Works out the row of the linkage as it stands.
    void Read();
    /// The row read last: the driving angle in degrees (the first crank's, else rod 0's; none without rods)
    /// and the forces (Forces().Available false, with the reason, where they are not available).
    const std::optional<extended>& Angle() const { return Angle_; }
    const TPoseForces& Forces() const { return Forces_; }
    /// For the row read last, when its torque disagrees with virtual work by more than
    /// kVirtualWorkTolerance, the note that says so ("step 4: the torque ... disagrees with virtual work ...");
    /// else empty.
    std::string Disagreement(long long Row) const;
    /// Every reason the rows read so far gave for forces not available, with how many rows gave it, in text
    /// order: "forces not available at 2 rows: ...".
    std::vector<std::string> NotAvailable() const;

private:
    TLinkage& Linkage_;
    TKinematicModel Model_;
    TKinetostatics Solver_;
    const TRod* Crank_ = nullptr;
    std::vector<TJointIndex> Pins_;
    std::vector<TFloatPoint> Positions_;
    std::vector<TJointMotion> Motions_;
    std::optional<extended> Angle_;
    TPoseForces Forces_;
    std::map<std::string, long long> Missing_;
};
