// stmtool run and render with --on-bind, the run report in the JSON, the message cap, and Ctrl-C.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <sstream>

#include "motion/Motion.h"
#include "samples/FourBarSamples.h"
#include "tests/linkage/FileTestSupport.h"
#include "tests/tools/RunStmtool.h"

namespace {
QString q(const std::string& S) { return QString::fromStdString(S); }

/// The dead-point sample; Coupler may shorten the coupler so that it binds at once both ways.
std::unique_ptr<TLinkage> deadPoint(extended Coupler = 0) {
    // Starts from a new linkage each time. The default of 0 keeps the sample's own coupler; the
    // tests pass 10 for the one that cannot turn either way.
    auto L = MakeDeadPoint();
    if (Coupler > 0) L->Rods[1]->Length = Coupler;
    return L;
}

// Takes out the final state and the messages and leaves what the run says about itself. The tests
// compare the rest as a whole object, so a "bind" or "reversals" where none is expected fails too.
// It works on a copy; the caller's object keeps its members.
QJsonObject reportOf(const QJsonObject& Json) {
    QJsonObject r = Json;
    r.remove("joints");
    r.remove("rods");
    r.remove("messages");
    r.remove("motion");
    return r;
}

/// The core's own run of the same turns, for comparison with the tool's final state.
double crankAngleAfter(TLinkage& L, TBindPolicy Policy, int Steps, int Direction, int* Reversals) {
    // Replaces the policy that the linkage came with, as --on-bind does for the tool.
    L.BindPolicy = Policy;
    TStepOptions o;
    o.Direction = Direction;
    for (int i = 0; i < Steps; ++i) {
        // A reversal changes the direction for the turns that follow, so each result's direction
        // goes into the next step. Reversals is added to, not set: the caller starts it at 0.
        const TStepResult r = StepLinkage(L, o);
        if (r.Outcome == TStepResult::TOutcome::Reversed) ++*Reversals;
        o.Direction = r.Direction;
    }
    return static_cast<double>(L.Rods[0]->Angle);
}
}  // namespace

TEST(StmtoolOnBind, RunReportsTheBindTheReversalsAndTheLock) {
    FileScratch scratch;
    deadPoint()->SaveToFile(scratch.Path("dead.stm"));
    // With the coupler cut to 10 the first turn binds in both directions, so reversing cannot free
    // it.
    deadPoint(10)->SaveToFile(scratch.Path("locked.stm"));
    {
        // A V2 file brings its own choice, which --on-bind overrides.
        auto reversing = deadPoint();
        reversing->BindPolicy = TBindPolicy::Reverse;
        reversing->SaveToFile(scratch.Path("reversing.stm"));
    }
    const std::string dead = scratch.Path("dead.stm"), locked = scratch.Path("locked.stm");
    const std::string reversing = scratch.Path("reversing.stm");
    // Report is the complete remainder that reportOf() must give, not a selection of members.
    struct Case {
        std::string File;
        QStringList Options;
        QJsonObject Report;
    };
    // Each case runs 500 turns. The steps count turns from 1, and of --speed just the sign shows
    // here: at -5 the bind is still at step 85, one degree a turn, at 360 - 85 = 275. A fourth
    // reversal would come at 421 + 168 = 589, past the end, so the count is 3. The locked linkage
    // reports a "lock" with 0 reversals when told to reverse, and an ordinary "bind" when told to
    // halt.
    const Case cases[] = {
        {dead, {}, {{"messagesDropped", 0}}},
        {dead, {"--on-bind", "stretch"}, {{"messagesDropped", 0}}},
        {dead,
         {"--on-bind", "halt"},
         {{"bind", QJsonObject{{"step", 85}, {"joint", "C"}, {"angle", 85}}}, {"messagesDropped", 0}}},
        {dead,
         {"--on-bind", "halt", "--speed", "-5"},
         {{"bind", QJsonObject{{"step", 85}, {"joint", "C"}, {"angle", 275}}}, {"messagesDropped", 0}}},
        // 84 out, then 168 from bind point to bind point: reversals at turns 85, 253 and 421.
        {dead, {"--on-bind", "reverse"}, {{"reversals", 3}, {"messagesDropped", 0}}},
        {reversing, {}, {{"reversals", 3}, {"messagesDropped", 0}}},
        {reversing, {"--on-bind", "stretch"}, {{"messagesDropped", 0}}},
        {locked,
         {"--on-bind", "reverse", "--speed", "-80"},
         {{"lock", QJsonObject{{"step", 1}, {"joint", "C"}, {"angle", 359}}},
          {"reversals", 0},
          {"messagesDropped", 0}}},
        {locked,
         {"--on-bind", "halt"},
         {{"bind", QJsonObject{{"step", 1}, {"joint", "C"}, {"angle", 1}}}, {"messagesDropped", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options.join(' ').toStdString());
        const StmtoolResult r = RunStmtool(QStringList{"run", q(c.File), "--steps", "500"} + c.Options);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(reportOf(r.Json()), c.Report);
    }
    // The final state is the core's after the same turns.
    for (TBindPolicy policy : {TBindPolicy::Halt, TBindPolicy::Reverse}) {
        const char* name = policy == TBindPolicy::Halt ? "halt" : "reverse";
        SCOPED_TRACE(name);
        const StmtoolResult r = RunStmtool({"run", q(dead), "--steps", "500", "--on-bind", name});
        int reversals = 0;
        // The temporary linkage from deadPoint() lives until the call returns, and what is kept is
        // the angle, a plain number.
        const double angle = crankAngleAfter(*deadPoint(), policy, 500, 1, &reversals);
        // Compared exactly: the JSON has to carry a double with enough digits to read back the
        // same.
        EXPECT_EQ(r.Json()["rods"].toArray()[0].toObject()["angle"].toDouble(), angle);
    }
}

TEST(StmtoolOnBind, KeepsTheFirstThousandMessagesAndCountsTheRest) {
    FileScratch scratch;
    auto L = MakeDefaultLinkage();
    // One message a turn makes the counts plain: 2500 turns give 1000 messages kept and 1500
    // dropped.
    L->Rods[2]->Connections.pop_back();  // "???" every step
    L->SaveToFile(scratch.Path("rocker.stm"));
    const StmtoolResult r = RunStmtool({"run", q(scratch.Path("rocker.stm")), "--steps", "2500"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Json()["messages"].toArray().size(), 1000);
    EXPECT_EQ(r.Json()["messagesDropped"].toInt(), 1500);
    EXPECT_TRUE(r.Err.empty()) << r.Err;  // no progress when stderr is not a terminal
}

TEST(StmtoolOnBind, RenderTakesThePolicy) {
    FileScratch scratch;
    deadPoint()->SaveToFile(scratch.Path("dead.stm"));
    const QString png = q(scratch.Path("dead.png"));
    // The three runs write the same file, which is overwritten each time. The bind is worth a word
    // on stderr for halt alone, because the other two go on to the last step.
    for (const char* policy : {"stretch", "halt", "reverse"}) {
        SCOPED_TRACE(policy);
        const StmtoolResult r =
            RunStmtool({"render", q(scratch.Path("dead.stm")), "-o", png, "--steps", "200", "--on-bind", policy});
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err.empty(), std::string(policy) != "halt") << r.Err;
    }
    // The halted picture is the linkage after the 84 turns before the refused 85th, and stderr says so.
    const StmtoolResult halted =
        RunStmtool({"render", q(scratch.Path("dead.stm")), "-o", png, "--steps", "200", "--on-bind", "halt"});
    EXPECT_NE(halted.Err.find("binds at step 85 (joint C, crank angle 85.0"), std::string::npos) << halted.Err;
    // 84 steps do not reach the bind, so the policy has no effect here and stretch serves as the
    // plain picture.
    const StmtoolResult before = RunStmtool({"render", q(scratch.Path("dead.stm")), "-o", q(scratch.Path("84.png")),
                                             "--steps", "84", "--on-bind", "stretch"});
    ASSERT_EQ(before.Status, 0) << before.Err;
    // The files are compared byte for byte, not as decoded pixels, so the picture written must
    // depend on nothing but the drawing.
    EXPECT_EQ(FileText(scratch.Path("dead.png")), FileText(scratch.Path("84.png")));
    // Both commands name an output as well, so the refusal is seen on a command line that is
    // otherwise complete.
    for (const char* command : {"run", "render"}) {
        const StmtoolResult r = RunStmtool({command, q(scratch.Path("dead.stm")), "-o", q(scratch.Path("x.png")),
                                            "--steps", "1", "--on-bind", "bounce"});
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Err.find("--on-bind must be stretch, halt or reverse"), std::string::npos) << r.Err;
    }
    const StmtoolResult help = RunStmtool({"--help"});
    EXPECT_NE(help.Out.find("--on-bind"), std::string::npos);
    EXPECT_NE(help.Out.find("\"messagesDropped\""), std::string::npos);
    EXPECT_NE(help.Out.find("130"), std::string::npos);
}

TEST(StmtoolOnBind, CtrlCStopsCleanlyWritingNothing) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    // Long enough that neither command ends before the signal; a run that did would fail the
    // helper's check that the program is still running.
    const QStringList commands[] = {
        {"run", q(scratch.Path("d.stm")), "--steps", "2000000000", "-o", q(scratch.Path("out.stm"))},
        {"render", q(scratch.Path("d.stm")), "--steps", "2000000000", "-o", q(scratch.Path("out.png"))},
    };
    for (const QStringList& arguments : commands) {
        SCOPED_TRACE(arguments[0].toStdString());
        ASSERT_NO_FATAL_FAILURE(ExpectCtrlCStops(arguments));
    }
    // The folder's whole listing is compared, so a half-written temporary file left behind fails
    // as surely as the output itself.
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{"d.stm"});
}

// The commands that look at the motion as it goes end where a halt ends the run, and say where.
TEST(StmtoolOnBind, PathAndAnimateEndAtAHalt) {
    FileScratch scratch;
    deadPoint()->SaveToFile(scratch.Path("dead.stm"));
    const std::string dead = q(scratch.Path("dead.stm")).toStdString();
    const StmtoolResult path = RunStmtool({"path", q(dead), "--steps", "500", "--on-bind", "halt"});
    ASSERT_EQ(path.Status, 0) << path.Err;
    size_t rows = 0;
    // Each record ends in CRLF, so counting the line feeds counts the records, the header among
    // them.
    for (const char c : path.Out) rows += c == '\n';
    EXPECT_EQ(rows, 1 + 85u);  // the header, the start and the 84 turns taken before the refused 85th
    EXPECT_NE(path.Err.find("binds at step 85 (joint C, crank angle 85.0"), std::string::npos) << path.Err;

    // The halt cuts the animation short and is still a success: status 0, with the place of the
    // bind on stderr.
    const StmtoolResult gif = RunStmtool({"animate", q(dead), "-o", q(scratch.Path("dead.gif")), "--steps", "500",
                                          "--every", "10", "--on-bind", "halt"});
    ASSERT_EQ(gif.Status, 0) << gif.Err;
    EXPECT_NE(gif.Err.find("binds at step 85"), std::string::npos) << gif.Err;
}

// Joints nothing places are named once on stderr by run, path, analyze and report, which go on with the rest.
TEST(StmtoolOnBind, JointsNothingPlacesAreNamedOnStderr) {
    FileScratch scratch;
    auto L = MakeDefaultLinkage();
    // The two extra joints are tied to each other by the rod Lse and to nothing else, so the
    // motion has no placed joint to find them from.
    L->SetMotionType(TMotionType::General);
    L->AddConnection("J7", {300, 100}, 1, 0);
    L->AddConnection("J8", {320, 120}, 1, 0);
    L->AddRod("Lse", {300, 100}, {320, 120}, {"J7", "J8"}, 0, 8);
    L->SaveToFile(scratch.Path("loose.stm"));
    const std::string file = scratch.Path("loose.stm");
    const std::string sentence =
        "J7 and J8 are never placed: each needs two rods to placed joints, or a rod to a placed joint and a guide\n";
    for (const QStringList& args :
         {QStringList{"run", q(file), "--steps", "3"}, QStringList{"path", q(file), "--steps", "3"},
          QStringList{"analyze", q(file)}, QStringList{"report", q(file)}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const StmtoolResult r = RunStmtool(args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        // Equality, not a search: the sentence stands once, though run and path take three steps,
        // and nothing else is said.
        EXPECT_EQ(r.Err, sentence);
        EXPECT_FALSE(r.Out.empty());
    }
}
