// stmtool analyze and report on every sample: the CSV's derivatives and the report's JSON are the core's own
// figures, exactly, and a value that is not available leaves its field empty.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <charconv>
#include <string>
#include <vector>

#include "analysis/LinkageReport.h"
#include "dynamics/Kinetostatics.h"
#include "motion/Motion.h"
#include "tests/tools/RunStmtool.h"

namespace {
// Each name is the stem of a file in MORVANE_SAMPLES_DIR; sample() adds the folder and ".stm", so
// "Wiper" becomes ".../Wiper.stm". Both every-sample tests loop over this list, so a new entry
// costs one analyze run of 40 steps and two report runs, and its file must exist or load() fails
// the test.
const char* const kSamples[] = {"Wiper",   "CrankRocker", "ClosingChain",    "DeadPoint",   "Rocking",
                                "Jansen",  "Klann",       "ChebyshevLambda", "Peaucellier", "WattLinkage",
                                "Hoekens", "SixBar",      "CrankSlider"};

QString sample(const char* Name) { return QString(MORVANE_SAMPLES_DIR) + "/" + Name + ".stm"; }

// Reads the file afresh on each call, so a caller may step or edit its linkage without disturbing
// another test. A failed load is recorded by EXPECT_TRUE and does not stop the caller, which still
// gets a linkage and not a null pointer.
std::unique_ptr<TLinkage> load(const char* Name) {
    auto L = std::make_unique<TLinkage>();
    EXPECT_TRUE(L->LoadFromFile(sample(Name).toStdString()));
    return L;
}

// Gives one piece more than there are separators, empty pieces included: "a\r\nb\r\n" split at
// "\r\n" is "a", "b" and "". By must not be empty, or the search would find it at the same place
// for ever. Quotes mean nothing here, so it suits CSV rows whose joint names hold no comma.
std::vector<std::string> split(const std::string& Text, const std::string& By) {
    std::vector<std::string> out;
    size_t at = 0;
    // The condition itself looks for the next separator, and the step jumps past the whole of it,
    // which matters for the two characters of CRLF.
    for (size_t next; (next = Text.find(By, at)) != std::string::npos; at = next + By.size())
        out.push_back(Text.substr(at, next - at));
    // The rest is kept even when it is empty. That is how the tests see a final CRLF (the last
    // piece is "") and an empty last field.
    out.push_back(Text.substr(at));
    return out;
}

// Compares without a tolerance, so the tool has to print enough digits for an extended to come
// back unchanged. An empty field is no number to from_chars and gives false, so a missing value
// cannot pass for 0.
bool exactly(const std::string& Field, extended V) {
    extended read = 0;
    const auto r = std::from_chars(Field.data(), Field.data() + Field.size(), read);
    // The pointer test refuses a field that is a number followed by something else, such as
    // "1.5x", of which from_chars would take just the front.
    return r.ec == std::errc() && r.ptr == Field.data() + Field.size() && read == V;
}
}  // namespace

// Row k holds the joints as k steps of the motion leave them, with the core's derivatives at that position.
TEST(StmtoolAnalyze, EverySampleGivesTheCoresDerivatives) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        // No --joints here, so the traced joints are the ones written.
        const StmtoolResult r = RunStmtool({"analyze", sample(name), "--steps", "40"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        // The output ends in CRLF, so the last piece must be empty; it is checked and dropped
        // before the rows are counted.
        std::vector<std::string> rows = split(r.Out, "\r\n");
        ASSERT_EQ(rows.back(), "");
        rows.pop_back();
        // 42 rows are the header, the start position as step 0, and 40 steps.
        ASSERT_EQ(rows.size(), 42u);
        // The tool ran in a process of its own and left the sample as it was, so this linkage
        // starts where the tool's did and can be stepped along with the rows.
        auto L = load(name);
        // Holds indices into Connections, not names, because kin.Joints below is indexed the same
        // way.
        std::vector<int> traced;
        std::string header = "step,angle_deg";
        // The header and the index list grow in one loop, so the t-th traced joint owns the six
        // columns from 2 + 6 * t in both.
        for (int i = 0; i < L->Connections.Count(); ++i)
            if (L->Connections.Objects(i)->Kind == JointKind::Traced) {
                traced.push_back(i);
                const std::string& n = L->Connections.Strings(i);
                header += "," + n + "_x," + n + "_y," + n + "_vx," + n + "_vy," + n + "_ax," + n + "_ay";
            }
        EXPECT_EQ(rows[0], header);
        TStepOptions options;
        for (size_t k = 0; k <= 40; ++k) {
            // Row 0 is the position as loaded, so the first step comes before row 1. The direction
            // a step returns is handed to the next one: if a step reverses the motion, the steps
            // after it must go on the new way or the rows would drift apart.
            if (k > 0) options.Direction = StepLinkage(*L, options).Direction;
            // Taken after the step, so the derivatives belong to the position that the same row
            // shows.
            const TLinkageKinematics kin = LinkageKinematics(*L);
            const std::vector<std::string> fields = split(rows[k + 1], ",");
            // Stops the test on a short row, because the pointer below indexes the fields without
            // a check of its own.
            ASSERT_EQ(fields.size(), 2 + 6 * traced.size());
            EXPECT_EQ(fields[0], std::to_string(k));
            for (size_t t = 0; t < traced.size(); ++t) {
                const TConnection& c = *L->Connections.Objects(traced[t]);
                const TJointMotion& m = kin.Joints[static_cast<size_t>(traced[t])];
                // The six fields of this joint in header order: x, y, vx, vy, ax, ay. For the
                // second traced joint (t = 1) they start at field 8.
                const std::string* f = &fields[2 + 6 * t];
                EXPECT_TRUE(exactly(f[0], c.Position.X)) << f[0];
                EXPECT_TRUE(exactly(f[1], c.Position.Y)) << f[1];
                // A joint without derivatives still has its position written; its two velocity and
                // two acceleration fields must be empty, not 0, which would read as a joint at
                // rest.
                if (!m.Known) {
                    for (int i = 2; i < 6; ++i) EXPECT_EQ(f[i], "");
                    continue;
                }
                EXPECT_TRUE(exactly(f[2], m.Velocity.X)) << f[2];
                EXPECT_TRUE(exactly(f[3], m.Velocity.Y)) << f[3];
                EXPECT_TRUE(exactly(f[4], m.Acceleration.X)) << f[4];
                EXPECT_TRUE(exactly(f[5], m.Acceleration.Y)) << f[5];
            }
        }
    }
}

TEST(StmtoolAnalyze, DefaultsAndWhatIsNotAvailable) {
    // One turn of the crank by default; the coupler joint past the dead point (stretching) has no derivatives.
    const StmtoolResult dead = RunStmtool({"analyze", sample("DeadPoint"), "--joints", "C,B"});
    ASSERT_EQ(dead.Status, 0) << dead.Err;
    std::vector<std::string> rows = split(dead.Out, "\r\n");
    rows.pop_back();
    // With no --steps the run has 360 of them: 362 rows are the header, the start and 360 steps.
    ASSERT_EQ(rows.size(), 362u);
    // The columns follow the order of --joints, C before B, not the order in the file.
    EXPECT_EQ(rows[0], "step,angle_deg,C_x,C_y,C_vx,C_vy,C_ax,C_ay,B_x,B_y,B_vx,B_vy,B_ax,B_ay");
    EXPECT_EQ(split(rows[1], ",")[1], "0");
    int empty = 0;
    // Starts at 1 to pass over the header. With C first, fields 2 to 7 are C's and 8 to 13 are
    // B's, so f[4] is C_vx and f[10] is B_vx.
    for (size_t k = 1; k < rows.size(); ++k) {
        const std::vector<std::string> f = split(rows[k], ",");
        EXPECT_FALSE(f[10].empty());  // the crank pin always turns
        if (f[4].empty()) {
            ++empty;
            // The four derivatives come or go together; a row with a velocity but no acceleration
            // would fail.
            EXPECT_TRUE(f[5].empty() && f[6].empty() && f[7].empty());
        }
    }
    // The bounds leave room around what the sample's bind points suggest: a halt comes at crank
    // angle 85 forwards and at 275 backwards, so about 191 of the 361 positions lie between them.
    EXPECT_GT(empty, 150);
    EXPECT_LT(empty, 200);

    QTemporaryDir dir;
    const QString out = dir.filePath("w.csv");
    EXPECT_EQ(RunStmtool({"analyze", sample("Wiper"), "--steps", "2", "-o", out}).Status, 0);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Four line ends: the header, the start and two steps, the last row closed like the others.
    EXPECT_EQ(f.readAll().count("\r\n"), 4);
    // A joint that the linkage lacks is a usage error (status 2), though the file itself was read.
    const StmtoolResult unknown = RunStmtool({"analyze", sample("Wiper"), "--joints", "Nope"});
    EXPECT_EQ(unknown.Status, 2);
    EXPECT_NE(unknown.Err.find("has no joint \"Nope\""), std::string::npos);
}

// The JSON holds exactly the report's members and the core's figures; the text starts with the mobility.
TEST(StmtoolReport, EverySampleAsJsonAndText) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        const StmtoolResult r = RunStmtool({"report", sample(name), "--json"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        const QJsonObject j = r.Json();
        // QJsonObject::keys() returns the names sorted, so the expected list is alphabetical
        // whatever order the tool writes. Comparing the whole list also catches a member that was
        // added.
        EXPECT_EQ(j.keys(), (QStringList{"dof", "joints", "limits", "links", "loops", "strokes", "swings", "timeRatio",
                                         "transmission"}));
        auto L = load(name);
        // The expected figures are computed here, in the test's process, from a fresh load of the
        // same file; nothing is copied out of the tool's output.
        const TLinkageReport rep = MakeLinkageReport(TReportInput(*L));
        EXPECT_EQ(j["dof"].toInt(), rep.DegreesOfFreedom);
        EXPECT_EQ(j["links"].toInt(), rep.Links);
        EXPECT_EQ(j["joints"].toInt(), rep.Joints);
        const QJsonArray loops = j["loops"].toArray();
        // The sizes are asserted before the loop, since the loop runs over the JSON array and
        // indexes the report's vector with the same number.
        ASSERT_EQ(static_cast<size_t>(loops.size()), rep.Loops.size());
        for (qsizetype i = 0; i < loops.size(); ++i) {
            const TFourBarLoop& l = rep.Loops[static_cast<size_t>(i)];
            EXPECT_EQ(loops[i]["grashof"].toString().toStdString(), GrashofName(l.Class));
            // The report keeps rods as indices and the JSON writes names, so the three are looked
            // up in RodNames; their order within the loop is compared too.
            EXPECT_EQ(loops[i]["rods"].toArray(), (QJsonArray{QString::fromStdString(rep.RodNames[l.Rods[0]]),
                                                              QString::fromStdString(rep.RodNames[l.Rods[1]]),
                                                              QString::fromStdString(rep.RodNames[l.Rods[2]])}));
        }
        const QJsonArray transmission = j["transmission"].toArray();
        ASSERT_EQ(static_cast<size_t>(transmission.size()), rep.Transmission.size());
        for (qsizetype i = 0; i < transmission.size(); ++i) {
            const TTransmission& t = rep.Transmission[static_cast<size_t>(i)];
            const QJsonObject o = transmission[i].toObject();
            EXPECT_EQ(o.keys(), (QStringList{"joint", "max_at_deg", "max_deg", "min_at_deg", "min_deg", "worst_deg"}));
            EXPECT_EQ(o["joint"].toString().toStdString(), rep.JointNames[t.Joint]);
            // A JSON number is read as a double, so the core's extended is narrowed before
            // comparing. EXPECT_DOUBLE_EQ allows 4 units in the last place.
            EXPECT_DOUBLE_EQ(o["min_deg"].toDouble(), static_cast<double>(t.Min));
            EXPECT_DOUBLE_EQ(o["min_at_deg"].toDouble(), static_cast<double>(t.MinAt));
            EXPECT_DOUBLE_EQ(o["max_deg"].toDouble(), static_cast<double>(t.Max));
            EXPECT_DOUBLE_EQ(o["max_at_deg"].toDouble(), static_cast<double>(t.MaxAt));
            EXPECT_DOUBLE_EQ(o["worst_deg"].toDouble(), static_cast<double>(t.Worst));
        }
        const QJsonArray limits = j["limits"].toArray();
        ASSERT_EQ(static_cast<size_t>(limits.size()), rep.Limits.size());
        for (qsizetype i = 0; i < limits.size(); ++i)
            EXPECT_DOUBLE_EQ(limits[i]["angle_deg"].toDouble(),
                             static_cast<double>(rep.Limits[static_cast<size_t>(i)].Angle));
        const QJsonArray swings = j["swings"].toArray();
        ASSERT_EQ(static_cast<size_t>(swings.size()), rep.Swings.size());
        for (qsizetype i = 0; i < swings.size(); ++i) {
            const TSwing& s = rep.Swings[static_cast<size_t>(i)];
            EXPECT_EQ(swings[i]["rod"].toString().toStdString(), rep.RodNames[s.Rod]);
            EXPECT_DOUBLE_EQ(swings[i]["min_deg"].toDouble(), static_cast<double>(s.Min));
            EXPECT_DOUBLE_EQ(swings[i]["max_deg"].toDouble(), static_cast<double>(s.Max));
        }
        EXPECT_EQ(static_cast<size_t>(j["strokes"].toArray().size()), rep.Strokes.size());
        // TimeRatio is optional. Without one the member is still written, as null: the key list
        // above demands it for each sample.
        if (rep.TimeRatio)
            EXPECT_DOUBLE_EQ(j["timeRatio"].toDouble(), static_cast<double>(*rep.TimeRatio));
        else
            EXPECT_TRUE(j["timeRatio"].isNull());

        const StmtoolResult text = RunStmtool({"report", sample(name)});
        ASSERT_EQ(text.Status, 0) << text.Err;
        // 29 characters are "Linkage" with its line end (8) and "  Degrees of freedom:" (21), so
        // the check stops before the number, which differs between samples.
        EXPECT_EQ(text.Out.substr(0, 29), "Linkage\n  Degrees of freedom:");
    }
    // The default linkage, as the README gives it.
    const QJsonObject wiper = RunStmtool({"report", sample("Wiper"), "--json"}).Json();
    EXPECT_EQ(wiper["loops"].toArray(),
              (QJsonArray{QJsonObject{{"rods", QJsonArray{"R0", "R1", "R2"}}, {"grashof", "crank-rocker"}}}));
    EXPECT_EQ(wiper["transmission"].toArray()[0].toObject()["joint"].toString(), "Sw3");
    EXPECT_EQ(wiper["swings"].toArray()[0].toObject()["rod"].toString(), "R2");
    EXPECT_EQ(wiper["limits"].toArray(), QJsonArray{});
    const QJsonObject rocking = RunStmtool({"report", sample("Rocking"), "--json"}).Json();
    EXPECT_EQ(rocking["limits"].toArray().size(), 2);
    EXPECT_EQ(rocking["limits"].toArray()[0].toObject()["joint"].toString(), "C");
    EXPECT_TRUE(rocking["timeRatio"].isNull());
    // The text shows 6 significant digits, every digit with --exact; a rocking range reads through 0.
    const std::string shown = RunStmtool({"report", sample("Rocking")}).Out;
    // The needle runs over both line ends, so it also fixes the indent and the order of the two
    // ends of the range. With the crank rocking about 0 the lower end is printed as a negative
    // angle, not as 301.588.
    EXPECT_NE(shown.find("    from -58.4119\u00b0\n    to 58.4119\u00b0\n"), std::string::npos) << shown;
    const std::string exact = RunStmtool({"report", sample("Wiper"), "--exact"}).Out;
    // 20 significant digits here, against 1.04392 for the same ratio without --exact on the next
    // line.
    EXPECT_NE(exact.find("  1.0439240725667575411 (crank-rocker R0, R1, R2)\n"), std::string::npos) << exact;
    EXPECT_NE(RunStmtool({"report", sample("Wiper")}).Out.find("  1.04392 (crank-rocker"), std::string::npos);
    // No file named is a usage error, status 2; on the next line a file that cannot be opened is a
    // failure of the work itself, status 1.
    EXPECT_EQ(RunStmtool({"report"}).Status, 2);
    EXPECT_EQ(RunStmtool({"report", QDir::tempPath() + "/no such file.stm"}).Status, 1);
}

namespace {
// The crank and slider sample with masses, gravity, a speed and a load on its slider, saved in Dir.
QString mechanicalSample(const QTemporaryDir& Dir) {
    // The changed linkage goes through a file so that the tool and the test's own core start from
    // the same saved numbers. The file lies in Dir, which the caller must keep alive as long as
    // the path is used.
    auto L = load("CrankSlider");
    for (auto& rod : L->Rods) rod->Mechanics.Mass = 0.5L;
    L->Mechanics.Gravity = {0, 9.81L};
    L->Mechanics.Rpm = 200;
    // The load acts on joint S, the slider's joint, and pulls with 50 towards negative x.
    L->Mechanics.Loads.push_back({TLoadKind::Force, "S", {-50, 0}, 0});
    const QString path = Dir.filePath("mechanical.stm");
    L->SaveToFile(path.toStdString());
    return path;
}
}  // namespace

// Row k holds the core's forces at the pose k steps leave, exactly; --rpm and --gravity replace the file's.
TEST(StmtoolForces, RowsAreTheCoresForces) {
    QTemporaryDir dir;
    const QString file = mechanicalSample(dir);
    // Options go to the tool and Settings to the core, and both must say the same thing. Empty
    // settings leave what the file holds: 200 rpm and gravity (0, 9.81).
    struct Case {
        QStringList Options;
        TForceSettings Settings;
    };
    // The second case overrides both values with others of a different sign or direction, so an
    // option that was read but not used would show in the forces.
    const Case cases[] = {{{}, {}}, {{"--rpm", "-30", "--gravity", "1.5,-2"}, {-30.0L, TFloatPoint{1.5L, -2}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options.join(' ').toStdString());
        const StmtoolResult r = RunStmtool(QStringList{"forces", file, "--steps", "30"} + c.Options);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        std::vector<std::string> rows = split(r.Out, "\r\n");
        ASSERT_EQ(rows.back(), "");
        rows.pop_back();
        // 32 rows: the header, the start and 30 steps.
        ASSERT_EQ(rows.size(), 32u);
        TLinkage L;
        ASSERT_TRUE(L.LoadFromFile(file.toStdString()));
        // The model is built once, from the linkage at its start. The loop below steps L and hands
        // the model the new positions for each row.
        const TKinematicModel model(L);
        TKinetostatics forces(L, model, c.Settings);
        std::string header = "step,angle_deg,torque";
        // The header is built from the core's own lists of pins and sliders, the same lists that
        // index PinForces and SliderNormals below, so a column's name and its value belong
        // together.
        for (const TForcePin& p : forces.Pins()) {
            const std::string& n = L.Connections.Strings(static_cast<int>(p.Joint));
            header += "," + n + "_fx," + n + "_fy";
        }
        for (const TForceSlider& p : forces.Sliders())
            header += "," + L.Connections.Strings(static_cast<int>(p.Joint)) + "_n";
        EXPECT_EQ(rows[0], header);
        // Compared with a literal as well, because a change of order in the core would alter both
        // the tool's header and the one built above and go unseen.
        EXPECT_EQ(header, "step,angle_deg,torque,B_fx,B_fy,O_fx,O_fy,S_fx,S_fy,S_n");
        TStepOptions options;
        for (size_t k = 0; k <= 30; ++k) {
            if (k > 0) StepLinkage(L, options);
            const TLinkageKinematics kin = LinkageKinematics(L);
            // Starts from the model's own vector for its size and overwrites the entries of the
            // joints, the first JointCount(), with where L stands now.
            std::vector<TFloatPoint> positions = model.Positions();
            for (size_t j = 0; j < model.JointCount(); ++j)
                positions[j] = L.Connections.Objects(static_cast<int>(j))->Position;
            std::vector<TJointMotion> motions(model.PointCount());
            // Fills motions for these positions. Solve needs both, so the order is step, copy the
            // positions, differentiate, solve.
            model.Differentiate(positions, motions);
            const TPoseForces f = forces.Solve(L.Rods[0]->Angle, positions, motions);
            // Asserted, since a pose without forces would have nothing to compare; the message
            // gives the core's reason.
            ASSERT_TRUE(f.Available) << f.Reason;
            const std::vector<std::string> fields = split(rows[k + 1], ",");
            // Three leading fields, two for each pin and one for the slider: 3 + 2 * 3 + 1 = 10,
            // the number of names in the header above.
            ASSERT_EQ(fields.size(), 3 + 2 * forces.Pins().size() + 1);
            EXPECT_TRUE(exactly(fields[2], f.Torque)) << fields[2];
            for (size_t i = 0; i < forces.Pins().size(); ++i) {
                // Pin i has its x at 3 + 2 * i and its y in the next field: S, the third pin, is
                // at 7 and 8.
                EXPECT_TRUE(exactly(fields[3 + 2 * i], f.PinForces[i].X)) << fields[3 + 2 * i];
                EXPECT_TRUE(exactly(fields[4 + 2 * i], f.PinForces[i].Y)) << fields[4 + 2 * i];
            }
            EXPECT_TRUE(exactly(fields.back(), f.SliderNormals[0])) << fields.back();
        }
    }
}

// A linkage with plates, masses on every rod, gravity, a speed and a load: every row's torque agrees with
// virtual work, so nothing is said on stderr.
TEST(StmtoolForces, PlatesAgreeWithVirtualWork) {
    QTemporaryDir dir;
    auto L = load("Stephenson");
    for (auto& rod : L->Rods) rod->Mechanics.Mass = 0.75L;
    L->Mechanics.Gravity = {0, 9.81L};
    L->Mechanics.Rpm = 60;
    L->Mechanics.Loads.push_back({TLoadKind::Force, "E", {20, -35}, 0});
    const QString file = dir.filePath("plates.stm");
    L->SaveToFile(file.toStdString());
    const StmtoolResult r = RunStmtool({"forces", file});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The empty stderr is the check itself: a row whose torque did not agree with virtual work
    // would be reported there.
    EXPECT_EQ(r.Err, "");
    EXPECT_GT(split(r.Out, "\r\n").size(), 300u);
}

// Forces that are not available leave their fields empty and say why; a bad option is a usage error.
TEST(StmtoolForces, NotAvailableAndUsage) {
    QTemporaryDir dir;
    const StmtoolResult wiper = RunStmtool({"forces", sample("Wiper"), "--steps", "2"});
    ASSERT_EQ(wiper.Status, 0) << wiper.Err;
    // The zeros are printed, not left empty: forces that are known to be nothing differ from
    // forces that are not available, which the next part shows.
    EXPECT_EQ(split(wiper.Out, "\r\n")[1], "0,-90,0,0,0,0,0,0,0,0,0");  // no mass, no load: nothing to carry
    auto L = load("Wiper");
    L->Rods[0]->Force->StepDegrees = 0;  // a crank that does not turn: nothing drives the linkage
    L->Rods[0]->Force->Kind = DriveKind::None;
    // The mass gives the linkage something to carry; without it the forces would be plain zeros,
    // as above, and the missing drive would not matter.
    L->Rods[1]->Mechanics.Mass = 1;
    const QString still = dir.filePath("still.stm");
    L->SaveToFile(still.toStdString());
    const StmtoolResult r = RunStmtool({"forces", still, "--steps", "1"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The angle is still written in a row without forces. One step gives two rows, the start and
    // the step, hence the "2 rows" in the message below.
    EXPECT_EQ(split(r.Out, "\r\n")[1].substr(0, 5), "0,-90");
    EXPECT_NE(r.Out.find(",,"), std::string::npos);
    EXPECT_NE(r.Err.find("forces not available at 2 rows: no crank drives the linkage"), std::string::npos) << r.Err;
    // A speed that is no number, a gravity with one component, and a component that is not finite.
    // The file is a good one, so status 2 comes from the option.
    for (const QStringList& args :
         {QStringList{"forces", still, "--rpm", "fast"}, QStringList{"forces", still, "--gravity", "1"},
          QStringList{"forces", still, "--gravity", "1,nan"}}) {
        const StmtoolResult usage = RunStmtool(args);
        EXPECT_EQ(usage.Status, 2) << args.join(' ').toStdString();
    }
}

// The report has a forces part when the linkage has masses or loads, and only then.
TEST(StmtoolReport, ForcesPartWithMasses) {
    QTemporaryDir dir;
    // The sample as shipped has no masses and no loads, so the member is absent altogether, not
    // null or empty.
    EXPECT_FALSE(RunStmtool({"report", sample("CrankSlider"), "--json"}).Json().contains("forces"));
    const QString file = mechanicalSample(dir);
    const QJsonObject forces = RunStmtool({"report", file, "--json"}).Json()["forces"].toObject();
    TLinkage L;
    ASSERT_TRUE(L.LoadFromFile(file.toStdString()));
    const TLinkageReport report = MakeLinkageReport(TReportInput(L));
    // Forces is optional and is dereferenced in the lines below.
    ASSERT_TRUE(report.Forces);
    EXPECT_EQ(report.Forces->Samples, 360u);
    EXPECT_EQ(forces["samples"].toInt(), 360);
    EXPECT_TRUE(forces["notAvailable"].isNull());
    EXPECT_DOUBLE_EQ(forces["peakTorque"].toDouble(), static_cast<double>(report.Forces->PeakTorque));
    EXPECT_DOUBLE_EQ(forces["rmsTorque"].toDouble(), static_cast<double>(report.Forces->RmsTorque));
    // The peak torque keeps its sign, so its size is compared: the root mean square of the samples
    // cannot exceed the largest of them.
    EXPECT_GE(std::fabs(report.Forces->PeakTorque), report.Forces->RmsTorque);
    // The pins at B, O and S, as in the header of the forces CSV.
    EXPECT_EQ(forces["pins"].toArray().size(), 3);
    const QJsonArray sliders = forces["sliders"].toArray();
    ASSERT_EQ(sliders.size(), 1);
    EXPECT_EQ(sliders[0]["joint"].toString(), "S");
    EXPECT_EQ(sliders[0]["guide"].toString(), "Gde");
    ASSERT_EQ(report.Forces->Sliders.size(), 1u);
    EXPECT_DOUBLE_EQ(sliders[0]["peakNormal"].toDouble(), static_cast<double>(report.Forces->Sliders[0].Peak));
    const std::string text = RunStmtool({"report", file}).Out;
    EXPECT_NE(text.find("Forces\n  Driver torque\n    peak "), std::string::npos) << text;
    EXPECT_NE(text.find("  Pin S on Con\n    peak "), std::string::npos) << text;
    EXPECT_NE(text.find("  Slider S on Gde\n    peak normal force "), std::string::npos) << text;
}

// Ctrl-C stops a long forces run as it stops the other runs: status 130, no CSV written.
TEST(StmtoolForces, CtrlCStopsWritingNothing) {
    QTemporaryDir dir;
    const QString file = mechanicalSample(dir);
    // Two billion steps fit an int and keep the run busy until the signal comes. The helper's
    // ASSERTs return from the helper alone, so ASSERT_NO_FATAL_FAILURE is needed to end this test
    // as well.
    ASSERT_NO_FATAL_FAILURE(ExpectCtrlCStops({"forces", file, "--steps", "2000000000", "-o", dir.filePath("f.csv")}));
    EXPECT_FALSE(QFile::exists(dir.filePath("f.csv")));
}
