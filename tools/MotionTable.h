// The rows of a table of the motion, as stmtool path and analyze write them and the Python module hands
// them out: for the linkage as it stands, the crank's angle in degrees and, for each joint listed, its
// position (path) or its position, velocity and acceleration (analyze). Qt-free.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "linkage/model/Linkage.h"
#include "motion/Kinematics.h"

/// The joints a table lists without names: every traced joint, in name order.
std::vector<TJointIndex> TracedJoints(const TLinkage& Linkage);
/// The linkage's joints for a message saying which there are: "A, B, C" in name order, in UTF-8; "none"
/// without joints.
std::string JointListText(const TLinkage& Linkage);

/// What a table lists for each joint.
enum class TTableColumns {
    Positions,  ///< x, y
    Motions,    ///< x, y, vx, vy, ax, ay: the derivatives with respect to the driving crank's angle in radians
};

/// One row of a table at a time, read from the linkage as it stands. The linkage's shape must stay as it
/// was when the table was made (the motion's own moves keep it): the motions' model is made once.
class TMotionTable {
public:
    /// A table of Joints (indices into Linkage.Connections) with Columns.
    TMotionTable(TLinkage& Linkage, std::vector<TJointIndex> Joints, TTableColumns Columns);

    /// The joints listed, by index into the linkage's joint list.
    const std::vector<TJointIndex>& Joints() const { return Joints_; }
    /// The suffixes of each joint's columns: "_x", "_y" (and "_vx", "_vy", "_ax", "_ay").
    const std::vector<std::string>& Suffixes() const;
    /// Values in a row: the joints times their suffixes.
    size_t Width() const { return Joints_.size() * Suffixes().size(); }
    /// The turns analyze makes by default: one turn of the driving crank, 360 over its step rounded up; 0
    /// without a crank that steps.
    long long OneTurn() const;

    /// Reads the row of the linkage as it stands into Angle, Values and Known.
    void Read();
    /// The row read last: the angle (rod 0's, or for Motions the driving crank's, in degrees; none without a
    /// rod), and Width() values, joint by joint, with Known 0 where one is not available.
    const std::optional<extended>& Angle() const { return Angle_; }
    std::span<const extended> Values() const { return Values_; }
    std::span<const uint8_t> Known() const { return Known_; }
    /// Appends the row read last as a CSV row's fields after the step: the angle (nothing without one),
    /// then each value after a comma as show writes it (FormatExact), an unknown one as nothing.
    void AppendTo(std::string& Out) const;

private:
    TLinkage& Linkage_;
    std::vector<TJointIndex> Joints_;
    TTableColumns Columns_;
    std::optional<TKinematicModel> Model_;
    const TRod* Crank_ = nullptr;
    std::vector<TFloatPoint> Positions_;
    std::vector<TJointMotion> Motions_;
    std::optional<extended> Angle_;
    std::vector<extended> Values_;
    std::vector<uint8_t> Known_;
};
