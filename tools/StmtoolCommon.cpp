/*
 * Turns option texts into checked values, loads and saves linkages with errors that name the file,
 * and runs the motion loop. A command usually gets its linkage from LoadLinkageToRun, which
 * applies the command line's overrides, then steps it through TRunLoop or RunTurns and turns the
 * resulting TRunReport into a stderr line or JSON. The loops share one interrupt flag: creating a
 * loop clears it and takes over SIGINT, and destroying it puts the previous handling back. Loops
 * whose lifetimes overlap must therefore be destroyed in the reverse order of their creation.
 */
#include "tools/StmtoolCommon.h"

#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "linkage/Stream.h"
#include "motion/Motion.h"
#include "render/TextFields.h"

StmtoolFileError::StmtoolFileError(const QString& Path, const std::string& Message)
    : std::runtime_error(Path.toStdString() + ": " + Message) {}

// Failure comes in two forms: an exception, which is thrown again with the path in front and only
// its text kept, and a false result, which means the content is not a linkage definition.
std::unique_ptr<TLinkage> LoadLinkageFile(const QString& Path) {
    auto linkage = std::make_unique<TLinkage>();
    bool loaded = false;
    try {
        loaded = linkage->LoadFromFile(LocalFileName(Path));
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
    // Thrown outside the try block, as the handler would otherwise catch it and put the path in
    // front of a message that is already built from it.
    if (!loaded) throw std::runtime_error(NotLinkageFileMessage(Path.toStdString()));
    return linkage;
}

void SaveLinkageFile(const TLinkage& Linkage, const QString& Path) {
    try {
        Linkage.SaveToFile(LocalFileName(Path));
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
}

void WriteFileReplacing(const QString& Path, const char* Bytes, size_t Size) {
    try {
        // The converted name selects the other overload; passing Path itself would make this
        // function call itself without end.
        WriteFileReplacing(LocalFileName(Path), Bytes, Size);
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
}

// The pattern checks only the form, and ParseInteger the range: "0x10" matches but fails on its
// width, while "-5x10" fails the pattern. A side with too many digits for a long long is refused
// by ParseInteger too.
QSize ParseSize(const QString& Text) {
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)[xX]([0-9]+)$"));
    const QRegularExpressionMatch m = pattern.match(Text);
    if (!m.hasMatch())
        throw StmtoolUsageError(
            QStringLiteral("--size takes WxH, such as 457x457, not \"%1\"").arg(Text).toStdString());
    const int w = static_cast<int>(ParseInteger(m.captured(1), 1, 10000, "the width of --size"));
    const int h = static_cast<int>(ParseInteger(m.captured(2), 1, 10000, "the height of --size"));
    return {w, h};
}

namespace {
// The type the language guarantees a signal handler may write; volatile makes the loop read it
// again at each test.
volatile std::sig_atomic_t interrupted = 0;

// Does nothing but set the flag, as very few functions may be called from a signal handler;
// TRunLoop::Run turns the flag into an exception.
extern "C" void onInterrupt(int) { interrupted = 1; }

// SIGINT only sets a flag while the run is on; the previous handling comes back afterwards.
class TInterruptGuard {
public:
    TInterruptGuard() {
        // Cleared before the handler is installed, so that a SIGINT caught during an earlier run
        // doesn't stop this one.
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &Previous_);
    }
    ~TInterruptGuard() { sigaction(SIGINT, &Previous_, nullptr); }
    // A copy would put the old handling back when it was destroyed, while the run was still on.
    TInterruptGuard(const TInterruptGuard&) = delete;
    TInterruptGuard& operator=(const TInterruptGuard&) = delete;

private:
    struct sigaction Previous_ {};
};

// One line on stderr, rewritten in place, at most once a second, only on a terminal.
class TProgress {
public:
    // The time of creation counts as the last report, so a run shorter than a second prints
    // nothing.
    explicit TProgress(long long Total) : Total_(Total), Shown_(isatty(fileno(stderr)) != 0) {
        Last_ = std::chrono::steady_clock::now();
    }
    ~TProgress() {
        // Ends the rewritten line, but only if one was shown.
        if (Written_) std::fputs("\n", stderr);
    }
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    void At(long long Done) {
        // The clock is read only every 2^16 turns: a turn takes about a microsecond.
        if (!Shown_ || (Done & 0xFFFF) != 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - Last_ < std::chrono::seconds(1)) return;
        Last_ = now;
        // The carriage return moves back to the line's start, so each report overwrites the one
        // before. The percentage is cut, not rounded: 65536 of 200000 turns is 32.768 and shows as
        // 32%.
        std::fprintf(stderr, "\rstmtool: %lld of %lld turns (%d%%)", Done, Total_,
                     static_cast<int>(100.0 * static_cast<double>(Done) / static_cast<double>(Total_)));
        std::fflush(stderr);
        Written_ = true;
    }

private:
    long long Total_;
    bool Shown_;
    bool Written_ = false;
    std::chrono::steady_clock::time_point Last_;
};
}  // namespace

QCommandLineOption SpeedOption() {
    return {"speed", "Position of the speed control, -100 to 100; its sign gives the direction (default 80).", "P",
            "80"};
}

int SpeedOf(const QCommandLineParser& Parser) {
    return static_cast<int>(ParseInteger(Parser.value("speed"), -100, 100, "--speed"));
}

// Kept out of the header, which so needs no signal or clock types. Members are destroyed in
// reverse order: Progress ends its line first, then Guard gives SIGINT back.
struct TRunLoop::TState {
    explicit TState(long long Total) : Progress(Total) {}
    TInterruptGuard Guard;
    TProgress Progress;
};

// Speed decides only the starting direction; its size doesn't affect the turns. The linkage is
// held by reference and must outlive the loop, and the policy in the report is the one it has at
// this moment.
TRunLoop::TRunLoop(TLinkage& Linkage, int Speed, long long Total, TMessageSink ShowMessage)
    : Linkage_(Linkage), State_(std::make_unique<TState>(Total)) {
    Options_.Direction = DirectionOf(Speed);
    Options_.ShowMessage = std::move(ShowMessage);
    Report_.Policy = Linkage.BindPolicy;
}

// Defined here, where TState is complete, as the unique_ptr needs that to delete it.
TRunLoop::~TRunLoop() = default;

// Also returns false from the call in which the run ends, even if some of its turns were made. The
// refused turn isn't counted: when the 42nd turn binds, Turns stays 41 and BindStep is 42. Halted
// and Locked are kept, so later calls return at once.
bool TRunLoop::Run(long long Count) {
    using TOutcome = TStepResult::TOutcome;
    if (Report_.Halted || Report_.Locked) return false;
    for (long long i = 0; i < Count; ++i) {
        if (interrupted) throw StmtoolInterrupted();
        State_->Progress.At(Report_.Turns);
        const TStepResult result = StepLinkage(Linkage_, Options_);
        if (result.Outcome == TOutcome::Halted || result.Outcome == TOutcome::Locked) {
            Report_.Halted = result.Outcome == TOutcome::Halted;
            Report_.Locked = result.Outcome == TOutcome::Locked;
            Report_.BindStep = Report_.Turns + 1;
            Report_.BindJoint = result.BindJoint;
            Report_.BindDegrees = static_cast<double>(CrankDegrees(result.BindAngle));
            return false;
        }
        if (result.Outcome == TOutcome::Reversed) ++Report_.Reversals;
        // A reversed step counts as a turn as well, and its new direction has to be carried over,
        // or the next turn would set off in the old one.
        Options_.Direction = result.Direction;
        ++Report_.Turns;
    }
    // Catches a SIGINT that came during the last turn; without it the caller would go on and write
    // its output.
    if (interrupted) throw StmtoolInterrupted();
    return true;
}

TMessageSink TMessageCounts::Sink() {
    // The sink holds a pointer to this object, not a copy of the counts. A text seen for the first
    // time starts from zero.
    return [this](const std::string& Text) { ++Counts_[Text]; };
}

void TMessageCounts::Report() const {
    for (const auto& [text, count] : Counts_)
        std::fprintf(stderr, "stmtool: the steps said \"%s\" %lld time%s\n", text.c_str(), count,
                     count == 1 ? "" : "s");
}

// The limit applies to the size of Messages, entries already in it included. Run's result can be
// ignored, because the report says whether and where the run ended.
TRunReport RunTurns(TLinkage& Linkage, long long Steps, int Speed, std::vector<std::string>& Messages) {
    long long dropped = 0;
    TRunLoop loop(Linkage, Speed, Steps, [&Messages, &dropped](const std::string& Text) {
        if (Messages.size() < kMaxRunMessages) {
            Messages.push_back(Text);
        } else {
            ++dropped;
        }
    });
    loop.Run(Steps);
    TRunReport report = loop.Report();
    // The loop never counts dropped messages itself, so the number is filled in on the copy.
    report.MessagesDropped = dropped;
    return report;
}

// Makes sense only for a run that was halted or locked, which PrintRunEnd tests first. The angle
// is rounded to one decimal, so 359.96 shows as 360.0.
std::string RunEndMessage(const TRunReport& Report) {
    char angle[32];
    std::snprintf(angle, sizeof angle, "%.1f", Report.BindDegrees);
    return std::string(Report.Locked ? "the linkage is locked" : "the linkage binds") + " at step " +
           std::to_string(Report.BindStep) + " (joint " + Report.BindJoint + ", crank angle " + angle +
           "\u00b0): stopped";
}

void AddCompactOption(QCommandLineParser& Parser) {
    Parser.addOption({"compact", "Print the JSON on one line (default: indented)."});
}

// Has no default value: LoadLinkageToRun tells by isSet whether to keep the file's own type.
void AddMotionOption(QCommandLineParser& Parser) {
    Parser.addOption(
        {"motion", "Motion type instead of the file's: fourbar (the four-bar stages) or general.", "TYPE"});
}

// The comparison is case-sensitive, so "General" is refused.
TMotionType ParseMotionType(const QString& Text) {
    if (Text == "fourbar") return TMotionType::FourBarStages;
    if (Text == "general") return TMotionType::General;
    throw StmtoolUsageError(QStringLiteral("--motion must be fourbar or general, not \"%1\"").arg(Text).toStdString());
}

void PrintRunEnd(const TRunReport& Report) {
    if (Report.Halted || Report.Locked) std::fprintf(stderr, "stmtool: %s\n", RunEndMessage(Report).c_str());
}

QJsonObject RunReportJson(const TRunReport& Report) {
    QJsonObject extra;
    if (Report.Halted || Report.Locked)
        extra.insert(Report.Halted ? "bind" : "lock", QJsonObject{
                                                          {"step", Report.BindStep},
                                                          {"joint", Latin1Text(Report.BindJoint)},
                                                          {"angle", Report.BindDegrees},
                                                      });
    // Present under Reverse even when it is zero, and left out under the other policies.
    if (Report.Policy == TBindPolicy::Reverse) extra.insert("reversals", Report.Reversals);
    extra.insert("messagesDropped", Report.MessagesDropped);
    return extra;
}

long long ParseInteger(const QString& Text, long long Min, long long Max, const QString& What) {
    bool ok = false;
    const long long v = Text.toLongLong(&ok);
    // Empty text, "12.5" and numbers too large for a long long all clear ok. Text is filled in
    // last because each arg replaces the lowest marker left: a "%2" typed by the user and inserted
    // earlier would be taken for one.
    if (!ok || v < Min || v > Max)
        throw StmtoolUsageError(QStringLiteral("%1 must be a whole number from %2 to %3, not \"%4\"")
                                    .arg(What)
                                    .arg(Min)
                                    .arg(Max)
                                    .arg(Text)
                                    .toStdString());
    return v;
}

TBindPolicy ParseBindPolicy(const QString& Text) {
    if (Text == "stretch") return TBindPolicy::Stretch;
    if (Text == "halt") return TBindPolicy::Halt;
    if (Text == "reverse") return TBindPolicy::Reverse;
    throw StmtoolUsageError(
        QStringLiteral("--on-bind must be stretch, halt or reverse, not \"%1\"").arg(Text).toStdString());
}

void AddBindOption(QCommandLineParser& Parser) {
    Parser.addOption({"on-bind",
                      "What the motion does when rods bind: stretch (the rods stretch), halt (the turns end at the "
                      "bind) or reverse (the crank turns back). Default: the file's own choice, stretch for a V1 "
                      "file.",
                      "stretch|halt|reverse"});
}

std::optional<TBindPolicy> BindOptionOf(const QCommandLineParser& Parser) {
    if (!Parser.isSet("on-bind")) return std::nullopt;
    return ParseBindPolicy(Parser.value("on-bind"));
}

std::unique_ptr<TLinkage> LoadLinkageToRun(const QCommandLineParser& Parser, const QString& Path) {
    const std::optional<TBindPolicy> bind = BindOptionOf(Parser);
    const std::optional<TMotionType> motion =
        Parser.isSet("motion") ? std::optional(ParseMotionType(Parser.value("motion"))) : std::nullopt;
    std::unique_ptr<TLinkage> linkage = LoadLinkageFile(Path);
    // The stored assembly is dropped only when the type really changes; --motion general on a file
    // that is already general keeps it.
    if (motion && *motion != linkage->MotionType) {
        linkage->MotionType = *motion;
        linkage->GeneralAssembly.reset();  // the general motion works its assembly out afresh
    }
    if (bind) linkage->BindPolicy = *bind;
    return linkage;
}

double ParseScale(const QString& Text) {
    bool ok = false;
    const double v = Text.toDouble(&ok);
    // Written as a negated range so that NaN is refused too: every comparison with NaN is false,
    // and v < 0.25 || v > 16 would let it through.
    if (!ok || !(v >= 0.25 && v <= 16))
        throw StmtoolUsageError(
            QStringLiteral("--scale must be a number from 0.25 to 16, not \"%1\"").arg(Text).toStdString());
    return v;
}
