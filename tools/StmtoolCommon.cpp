#include "tools/StmtoolCommon.h"

#include <QFile>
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

void RunTurns(TLinkage& Linkage, long long Steps, int Speed, std::vector<std::string>& Messages) {
    const TMessageSink sink = [&Messages](const std::string& Text) { Messages.push_back(Text); };
    TStepOptions options;
    options.Direction = DirectionOf(Speed);
    options.ShowMessage = sink;
    for (long long i = 0; i < Steps; ++i) options.Direction = StepLinkage(Linkage, options).Direction;
}

void AddCompactOption(QCommandLineParser& Parser) {
    Parser.addOption({"compact", "Print the JSON on one line (default: indented)."});
}

void AddMotionOption(QCommandLineParser& Parser) {
    Parser.addOption(
        {"motion", "Motion type instead of the file's: fourbar (the four-bar stages) or general.", "TYPE"});
}

TMotionType ParseMotionType(const QString& Text) {
    if (Text == "fourbar") return TMotionType::FourBarStages;
    if (Text == "general") return TMotionType::General;
    throw StmtoolUsageError(QStringLiteral("--motion must be fourbar or general, not \"%1\"").arg(Text).toStdString());
}

void ApplyMotionOption(const QCommandLineParser& Parser, TLinkage& Linkage) {
    if (!Parser.isSet("motion")) return;
    const TMotionType type = ParseMotionType(Parser.value("motion"));
    if (type == Linkage.MotionType) return;
    Linkage.MotionType = type;
    Linkage.GeneralAssembly.reset();  // the general motion works its assembly out afresh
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
