#include "tools/StmtoolCommon.h"

#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "motion/Motion.h"

std::string LocalFileName(const QString& Path) { return QFile::encodeName(Path).toStdString(); }

std::unique_ptr<TLinkage> LoadLinkageFile(const QString& Path) {
    auto linkage = std::make_unique<TLinkage>();
    if (!linkage->LoadFromFile(LocalFileName(Path)))
        throw std::runtime_error(QStringLiteral("\"%1\" is not a linkage definition file").arg(Path).toStdString());
    return linkage;
}

void SaveLinkageFile(const TLinkage& Linkage, const QString& Path) { Linkage.SaveToFile(LocalFileName(Path)); }

namespace {
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) { interrupted = 1; }

// SIGINT only sets a flag while the run is on; the previous handling comes back afterwards.
class TInterruptGuard {
public:
    TInterruptGuard() {
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &Previous_);
    }
    ~TInterruptGuard() { sigaction(SIGINT, &Previous_, nullptr); }
    TInterruptGuard(const TInterruptGuard&) = delete;
    TInterruptGuard& operator=(const TInterruptGuard&) = delete;

private:
    struct sigaction Previous_ {};
};

// One line on stderr, rewritten in place, at most once a second, only on a terminal.
class TProgress {
public:
    explicit TProgress(long long Total) : Total_(Total), Shown_(isatty(fileno(stderr)) != 0) {
        Last_ = std::chrono::steady_clock::now();
    }
    ~TProgress() {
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

TRunReport RunTurns(TLinkage& Linkage, long long Steps, int Speed, std::vector<std::string>& Messages) {
    using TOutcome = TStepResult::TOutcome;
    TRunReport report;
    report.Policy = Linkage.BindPolicy;
    const TMessageSink sink = [&Messages, &report](const std::string& Text) {
        if (Messages.size() < kMaxRunMessages) {
            Messages.push_back(Text);
        } else {
            ++report.MessagesDropped;
        }
    };
    TStepOptions options;
    options.Direction = DirectionOf(Speed);
    options.ShowMessage = sink;
    const TInterruptGuard guard;
    TProgress progress(Steps);
    for (long long i = 0; i < Steps; ++i) {
        if (interrupted) throw StmtoolInterrupted();
        progress.At(i);
        const TStepResult result = StepLinkage(Linkage, options);
        if (result.Outcome == TOutcome::Halted || result.Outcome == TOutcome::Locked) {
            report.Halted = result.Outcome == TOutcome::Halted;
            report.Locked = result.Outcome == TOutcome::Locked;
            report.BindStep = i + 1;
            report.BindJoint = result.BindJoint;
            report.BindDegrees = static_cast<double>(CrankDegrees(result.BindAngle));
            break;
        }
        if (result.Outcome == TOutcome::Reversed) ++report.Reversals;
        options.Direction = result.Direction;
        ++report.Turns;
    }
    if (interrupted) throw StmtoolInterrupted();
    return report;
}

namespace {
QString latin1(std::string_view Bytes) {
    return QString::fromLatin1(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
}

QJsonArray pointJson(TFloatPoint P) { return {static_cast<double>(P.X), static_cast<double>(P.Y)}; }

QJsonObject jointJson(const TConnection& C) {
    QJsonArray trace;
    for (const TPoint& p : C.Trace) trace.append(QJsonArray{p.X, p.Y});
    return {
        {"name", latin1(C.Name)},
        {"x", static_cast<double>(C.Position.X)},
        {"y", static_cast<double>(C.Position.Y)},
        {"kind", C.Kind},
        {"color", static_cast<qint64>(C.Color)},
        {"trace", trace},
        {"traceClosed", C.TraceClosed},
    };
}

QJsonObject rodJson(const TRod& R) {
    QJsonArray names;
    for (const TShortName& n : R.Connections) names.append(latin1(n.view()));
    return {
        {"name", latin1(R.Name)},
        {"p1", pointJson(R.P1)},
        {"p2", pointJson(R.P2)},
        {"angle", static_cast<double>(R.Angle)},
        {"length", static_cast<double>(R.Length)},
        {"color", static_cast<qint64>(R.Color)},
        {"connections", names},
        {"drive",
         QJsonObject{
             {"kind", R.Force->Kind},
             {"step", R.Force->StepDegrees},
             {"magnitude", static_cast<double>(R.Force->Magnitude)},
         }},
        {"width", R.Width},
    };
}
}  // namespace

QJsonObject LinkageToJson(const TLinkage& Linkage, const std::vector<std::string>& Messages, const QJsonObject& Extra) {
    QJsonArray joints;
    for (int i = 0; i < Linkage.Connections.Count(); ++i) joints.append(jointJson(*Linkage.Connections.Objects(i)));
    QJsonArray rods;
    for (const auto& rod : Linkage.Rods) rods.append(rodJson(*rod));
    QJsonArray messages;
    for (const std::string& m : Messages) messages.append(latin1(m));
    QJsonObject object{{"joints", joints}, {"rods", rods}, {"messages", messages}};
    for (auto member = Extra.begin(); member != Extra.end(); ++member) object.insert(member.key(), member.value());
    return object;
}

QJsonObject RunReportJson(const TRunReport& Report) {
    QJsonObject extra;
    if (Report.Halted || Report.Locked)
        extra.insert(Report.Halted ? "bind" : "lock", QJsonObject{
                                                          {"step", Report.BindStep},
                                                          {"joint", latin1(Report.BindJoint)},
                                                          {"angle", Report.BindDegrees},
                                                      });
    if (Report.Policy == TBindPolicy::Reverse) extra.insert("reversals", Report.Reversals);
    extra.insert("messagesDropped", Report.MessagesDropped);
    return extra;
}

void PrintJson(const QJsonObject& Object) {
    const QByteArray text = QJsonDocument(Object).toJson(QJsonDocument::Indented);
    const bool written =
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout) == static_cast<size_t>(text.size());
    if (!written || std::fflush(stdout) != 0) throw std::runtime_error("Cannot write the output");
}

long long ParseInteger(const QString& Text, long long Min, long long Max, const QString& What) {
    bool ok = false;
    const long long v = Text.toLongLong(&ok);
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

double ParseScale(const QString& Text) {
    bool ok = false;
    const double v = Text.toDouble(&ok);
    if (!ok || !(v >= 0.25 && v <= 16))
        throw StmtoolUsageError(
            QStringLiteral("--scale must be a number from 0.25 to 16, not \"%1\"").arg(Text).toStdString());
    return v;
}
