#include "tools/StmtoolCommon.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cstdio>

#include "linkage/Stream.h"
#include "motion/Motion.h"

std::string LocalFileName(const QString& Path) { return QFile::encodeName(Path).toStdString(); }

StmtoolFileError::StmtoolFileError(const QString& Path, const std::string& Message)
    : std::runtime_error(Path.toStdString() + ": " + Message) {}

std::unique_ptr<TLinkage> LoadLinkageFile(const QString& Path) {
    auto linkage = std::make_unique<TLinkage>();
    bool loaded = false;
    try {
        loaded = linkage->LoadFromFile(LocalFileName(Path));
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
    if (!loaded)
        throw std::runtime_error(QStringLiteral("\"%1\" is not a linkage definition file").arg(Path).toStdString());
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
        TFileStream file = TFileStream::CreateReplacing(LocalFileName(Path));
        file.WriteBuffer(Bytes, Size);
        file.Commit();
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
}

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

void RunTurns(TLinkage& Linkage, long long Steps, int Speed, std::vector<std::string>& Messages) {
    const TMessageSink sink = [&Messages](const std::string& Text) { Messages.push_back(Text); };
    TStepOptions options;
    options.Direction = DirectionOf(Speed);
    options.ShowMessage = sink;
    for (long long i = 0; i < Steps; ++i) options.Direction = StepLinkage(Linkage, options).Direction;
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

QJsonObject LinkageToJson(const TLinkage& Linkage, const std::vector<std::string>& Messages) {
    QJsonArray joints;
    for (int i = 0; i < Linkage.Connections.Count(); ++i) joints.append(jointJson(*Linkage.Connections.Objects(i)));
    QJsonArray rods;
    for (const auto& rod : Linkage.Rods) rods.append(rodJson(*rod));
    QJsonArray messages;
    for (const std::string& m : Messages) messages.append(latin1(m));
    return {{"joints", joints}, {"rods", rods}, {"messages", messages}};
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
