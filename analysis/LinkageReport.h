// The linkage report: what a linkage is (its degrees of freedom, its four-bar loops and their Grashof
// classes) and what one sweep of its crank shows (the transmission angle at every dyad between two moving
// links, the limit positions, the rockers' swings, the sliders' strokes, a crank-rocker's or a
// slider-crank's time ratio).
//
// The report is worked out from a TReportInput, plain numbers copied from the linkage, so that a long sweep
// can run on another thread while the linkage shown goes on moving.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/FourBarAnalysis.h"
#include "analysis/Sweep.h"
#include "dynamics/Kinetostatics.h"
#include "linkage/model/ExactNumber.h"
#include "motion/AssemblyCheck.h"

class TLinkage;

/// The names and joints of a linkage, as the report counts and names them.
struct TLinkageTopology {
    std::vector<std::string> JointNames;  ///< by joint index
    TRodJoints RodJoints;                 ///< which joints are fixed, and the rods' joints, for Gruebler's count
    struct TRodInfo {
        std::string Name;
        bool Crank = false;  ///< a crank of the motion
    };
    std::vector<TRodInfo> Rods;

    explicit TLinkageTopology(const TLinkage& Linkage);
    TLinkageTopology() = default;
};

/// What the report is made from: the motion's model and the names, both copied from the linkage, and the
/// forces problem when the linkage has masses or loads (null otherwise).
struct TReportInput {
    TKinematicModel Model;
    TLinkageTopology Topology;
    std::shared_ptr<TKinetostatics> Forces;
    explicit TReportInput(TLinkage& Linkage);
};

/// The forces over the sweep, at its whole-degree samples: the driver torque's peak (the largest in size,
/// with its sign) and RMS, each reported pin's largest force, the peak input power, and where (crank angles,
/// degrees 0..360).
struct TForcesReport {
    std::string NotAvailable;  ///< why there are no forces at all, or empty
    size_t Samples = 0;        ///< the samples with forces
    size_t Unavailable = 0;    ///< the samples without (limit positions)
    size_t Disagreements = 0;  ///< samples whose torque disagrees with virtual work by more than 1e-9
    extended PeakTorque = 0, PeakTorqueAt = 0, RmsTorque = 0;
    extended PeakPower = 0, PeakPowerAt = 0;
    struct TPinPeak {
        TJointIndex Joint = 0;
        uint32_t Rod = 0;
        extended Peak = 0, At = 0;  ///< N, the magnitude; the crank angle
    };
    std::vector<TPinPeak> Pins;
    /// Each slider's largest force normal to its guide (in size, with its sign along the guide's normal).
    struct TSliderPeak {
        TJointIndex Joint = 0;
        uint32_t Guide = 0;
        extended Peak = 0, At = 0;  ///< N; the crank angle
    };
    std::vector<TSliderPeak> Sliders;
};

/// A four-bar loop: two fixed joints, a crank about one of them, and an RRR dyad whose joint is held by the
/// coupler to the crank's pin and by the rocker to the other fixed joint.
struct TFourBarLoop {
    std::array<uint32_t, 3> Rods{};  ///< the crank, the coupler and the rocker
    TFourBarLengths Lengths;
    TGrashofClass Class = TGrashofClass::Degenerate;
    TJointIndex Joint = 0;  ///< the dyad's joint, where coupler and rocker meet
};

/// The transmission angle at a dyad's joint, degrees: at an RRR dyad between two moving links, the angle
/// between its two rods; at an RRP dyad, between its rod and the normal to its guide.
struct TTransmission {
    TJointIndex Joint = 0;
    extended Now = 0;
    /// Over the sweep, when there was one: the smallest and largest, the crank angles (degrees, 0..360) where
    /// they occur, and the largest deviation from 90.
    bool Swept = false;
    extended Min = 0, MinAt = 0, Max = 0, MaxAt = 0, Worst = 0;
    /// The angle came within kTransmissionWarning of 0 or 180 over the sweep.
    bool Warning = false;
};

/// A transmission angle this close to 0 or 180 degrees transmits badly: the report warns.
inline constexpr extended kTransmissionWarning = 40;

struct TLimitReport {
    TJointIndex Joint = 0;  ///< the joint whose dyad binds beyond it
    extended Angle = 0;     ///< the crank angle, degrees 0..360
};

/// A rocker's swing, degrees: From its smallest angle (0..360) to its largest (From plus the swing, which
/// may pass 360).
struct TSwing {
    uint32_t Rod = 0;
    extended Min = 0, Max = 0;
};

struct TStroke {
    TJointIndex Joint = 0;
    extended Length = 0;  ///< model units along the guide
};

struct TLinkageReport {
    std::vector<std::string> JointNames, RodNames;  ///< to name what the report refers to by index

    /// Gruebler's count (GrueblerCount): 3 (links - 1) - 2 joints, the links counting the ground once, the
    /// joints one-degree ones (a pin joining k links counts k - 1, a slide 1).
    int DegreesOfFreedom = 0;
    int Links = 0;
    int Joints = 0;

    /// The sweep: whether there was one, a full turn or the rocking range From..To (crank angles, degrees:
    /// From in 0..360, To = From + the range), or why not.
    bool Swept = false;
    bool FullTurn = false;
    extended From = 0, To = 0;
    std::string NotSwept;

    std::vector<TFourBarLoop> Loops;
    std::vector<TTransmission> Transmission;
    std::vector<TLimitReport> Limits;
    std::vector<TSwing> Swings;
    std::vector<TStroke> Strokes;
    /// The first crank-rocker loop's time ratio (forward stroke over return stroke, the larger over the
    /// smaller), when the sweep was a full turn; without one, the first slider-crank's (its slider on a still
    /// guide, its rod to the pin of a crank about a still pivot), worked out from its lengths and offset: 1
    /// for an in-line one.
    std::optional<extended> TimeRatio;
    std::optional<size_t> TimeRatioLoop;         ///< the loop it is of
    std::optional<TJointIndex> TimeRatioSlider;  ///< or the slider it is of
    std::optional<uint32_t> TimeRatioCrank;      ///< and that slider's crank (a rod's index)
    /// The forces, when the linkage has masses or loads.
    std::optional<TForcesReport> Forces;
};

/// Every four-bar loop of the model: each RRR dyad held to the pin of a crank about a still pivot and to a
/// still joint, in the order of the model's steps.
std::vector<TFourBarLoop> FourBarLoops(const TKinematicModel& Model);

/// The report of the linkage Input was made from. Throws TSweepCancelled when Control says so.
TLinkageReport MakeLinkageReport(const TReportInput& Input, const TSweepControl& Control = {});

/// One thing the report says, and its details: "C" with "now 82.8°", "min ...".
struct TReportEntry {
    std::string Text;
    std::vector<std::string> Details;
};
/// One part of the report as text: a heading and its entries.
struct TReportSection {
    std::string Title;
    std::vector<TReportEntry> Entries;
};
/// The report as readable text in UTF-8, part by part (names' Latin-1 bytes as their characters, numbers to
/// Digits significant digits, every digit with kExactDigits: DisplayText). Angles read as ranges do
/// (ReadableDegreeRange): a crank rocking across 0 from -58.41 to 58.41 degrees, its crank angles in that
/// frame; a rocker's swing alike. The window lists them, stmtool prints them. A part of more than MaxEntries
/// entries gives its first MaxEntries and then "... and N more".
std::vector<TReportSection> ReportSections(const TLinkageReport& Report, size_t MaxEntries = SIZE_MAX,
                                           int Digits = kExactDigits);

/// The shortest decimal that reads back as V: ExactText, under the name the report's users know.
inline std::string ExactNumber(extended V) { return ExactText(V); }
