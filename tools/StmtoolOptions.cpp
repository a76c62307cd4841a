/*
 * Declares the shared options and turns their text into checked values. The Add functions must run
 * before the command line is parsed, and the functions that take a parser read the results
 * afterwards; a value that does not fit ends in a StmtoolUsageError naming the option.
 * LoadLinkageToRun applies its options to the linkage it loads. For pictures, PictureViewOf
 * gathers the options into a TPictureView, and PictureTransform later joins that with the
 * picture's size and the model's box.
 */
#include "tools/StmtoolOptions.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "linkage/model/ExactNumber.h"
#include "motion/AssemblyCheck.h"
#include "tools/JsonReader.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"

QString QuotedValue(const QString& Text) { return QString::fromStdString(QuotedPart(Text.toStdString())); }

namespace {
// The value a word of a setting's table names, or a usage error that lists the words.
template <class T, size_t N>
T settingOption(const char* Option, const std::array<TSettingName<T>, N>& Names, const QString& Text) {
    // The condition asks whether a word was found, not what it stands for, so a setting whose
    // value is 0 is accepted too. The same table supplies the words for the message, which keeps
    // the two in agreement.
    if (const std::optional<T> value = SettingNamed(Names, Text.toStdString())) return *value;
    throw StmtoolUsageError(
        QStringLiteral("%1 must be %2, not \"%3\"")
            .arg(QLatin1String(Option), QString::fromStdString(SettingChoices(Names, false)), QuotedValue(Text))
            .toStdString());
}

// The words of a setting's table as an option's value shows them: "stretch|halt|reverse".
template <class T, size_t N>
QString settingValues(const std::array<TSettingName<T>, N>& Names) {
    QStringList words;
    // The size is passed along with the data, so the conversion does not depend on a terminating
    // null.
    for (const TSettingName<T>& n : Names)
        words << QString::fromUtf8(n.Name.data(), static_cast<qsizetype>(n.Name.size()));
    return words.join('|');
}
}  // namespace

QSize ParseSize(const QString& Text) {
    // Static, so the pattern is compiled once. It takes digits only, without signs or spaces, and
    // leaves the range to ParseInteger: 457x300 gives 457 and 300, while 0x300 matches here and is
    // refused below for its width.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)[xX]([0-9]+)$"));
    const QRegularExpressionMatch m = pattern.match(Text);
    if (!m.hasMatch())
        throw StmtoolUsageError(
            QStringLiteral("--size takes WxH, such as 457x457, not \"%1\"").arg(QuotedValue(Text)).toStdString());
    const int w = static_cast<int>(ParseInteger(m.captured(1), 1, 10000, "the width of --size"));
    const int h = static_cast<int>(ParseInteger(m.captured(2), 1, 10000, "the height of --size"));
    return {w, h};
}

QCommandLineOption SpeedOption() {
    // The default is text, as if it had been typed, so SpeedOf needs no test for a missing option
    // and the default goes through the same range check.
    return {"speed", "Position of the speed control, -100 to 100; its sign gives the direction (default 80).", "P",
            "80"};
}

int SpeedOf(const QCommandLineParser& Parser) {
    // The range check comes before the cast, so the narrowing to int cannot lose anything.
    return static_cast<int>(ParseInteger(Parser.value("speed"), -100, 100, "--speed"));
}

void AddCompactOption(QCommandLineParser& Parser) {
    Parser.addOption({"compact", "Print the JSON on one line (default: indented)."});
}

void AddMotionOption(QCommandLineParser& Parser) {
    Parser.addOption(
        {"motion", "Motion type instead of the file's: fourbar (the four-bar stages) or general.", "TYPE"});
}

TMotionType ParseMotionType(const QString& Text) { return settingOption("--motion", kMotionTypeNames, Text); }

long long ParseInteger(const QString& Text, long long Min, long long Max, const QString& What) {
    bool ok = false;
    const long long v = Text.toLongLong(&ok);
    // Qt returns 0 for text that is empty, not a number or too large, so ok has to be tested as
    // well: for a range from 0 up, "abc" would otherwise pass as 0. Both ends are accepted. The
    // user's text is put into the message last, as a "%3" within it would be filled by a later
    // arg.
    if (!ok || v < Min || v > Max)
        throw StmtoolUsageError(QStringLiteral("%1 must be a whole number from %2 to %3, not \"%4\"")
                                    .arg(What)
                                    .arg(Min)
                                    .arg(Max)
                                    .arg(QuotedValue(Text))
                                    .toStdString());
    return v;
}

extended ParseReal(const QString& Text, const TRealRange& Range, const QString& What) {
    const std::string text = Text.toStdString();
    extended v = 0;
    // The range is consulted only once the text has been read as a number; until then v is just
    // its initial 0.
    if (ReadNumber(text, v) != TNumberText::Read || !Range.Holds(v))
        throw StmtoolUsageError(QStringLiteral("%1 must be a number %2, not \"%3\"")
                                    .arg(What, QLatin1String(Range.Shown), QuotedValue(Text))
                                    .toStdString());
    return v;
}

extended RealOptionOf(const QCommandLineParser& Parser, const QString& Name, const TRealRange& Range) {
    return ParseReal(Parser.value(Name), Range, "--" + Name);
}

TBindPolicy ParseBindPolicy(const QString& Text) { return settingOption("--on-bind", kBindPolicyNames, Text); }

void AddBindOption(QCommandLineParser& Parser) {
    Parser.addOption({"on-bind",
                      "What the motion does when rods bind: stretch (the rods stretch), halt (the turns end at the "
                      "bind) or reverse (the crank turns back). Default: the file's own choice, stretch for a V1 "
                      "file.",
                      settingValues(kBindPolicyNames)});
}

std::optional<TBindPolicy> BindOptionOf(const QCommandLineParser& Parser) {
    // Nothing is kept apart from a policy, so that the caller can leave the file's own choice
    // alone instead of overwriting it with a default.
    if (!Parser.isSet("on-bind")) return std::nullopt;
    return ParseBindPolicy(Parser.value("on-bind"));
}

std::unique_ptr<TLinkage> LoadLinkageToRun(const QCommandLineParser& Parser, const QString& Path) {
    const std::optional<TBindPolicy> bind = BindOptionOf(Parser);
    // The parsed value is wrapped in an optional because the two arms of the conditional need a
    // common type, which a bare TMotionType and nullopt do not have.
    const std::optional<TMotionType> motion =
        Parser.isSet("motion") ? std::optional(ParseMotionType(Parser.value("motion"))) : std::nullopt;
    std::unique_ptr<TLinkage> linkage = LoadLinkageToCompute(Path);
    // Left out when the file already has the type asked for, so naming it again leaves the linkage
    // as loaded.
    if (motion && *motion != linkage->MotionType) linkage->SetMotionType(*motion);
    if (bind) linkage->BindPolicy = *bind;
    return linkage;
}

void NoteNeverPlaced(TLinkage& Linkage) {
    const TAssemblyCheck check = CheckAssembly(Linkage);
    // Silent for a linkage run by the four-bar stages, and when there is no joint to name.
    if (check.FourBarStages || check.NeverPlaced.empty()) return;
    std::vector<std::string> names;
    // At most kNeverPlacedNamed names are collected, but the full count is handed on with them, so
    // the sentence can account for the joints it does not name.
    for (size_t i = 0; i < check.NeverPlaced.size() && i < kNeverPlacedNamed; ++i)
        names.push_back(check.NeverPlaced[i]->Name);
    std::fprintf(stderr, "%s\n", NeverPlacedText(names, check.NeverPlaced.size()).c_str());
}

double ParseScale(const QString& Text) {
    bool ok = false;
    const double v = Text.toDouble(&ok);
    // Written as a negated "within" because Qt reads "nan" as a valid double: NaN fails both
    // comparisons and is refused, whereas testing for below 0.25 or above 16 would accept it.
    if (!ok || !(v >= 0.25 && v <= 16))
        throw StmtoolUsageError(QStringLiteral("--scale must be a number from 0.25 to 16, not \"%1\"")
                                    .arg(QuotedValue(Text))
                                    .toStdString());
    return v;
}

namespace {
// A real number, read exactly; nothing when Text is not one.
std::optional<extended> realOf(const QString& Text) {
    // Trimmed first because from_chars does not skip spaces; this is what lets a coordinate follow
    // its comma with a space.
    const std::string text = Text.trimmed().toStdString();
    extended value = 0;
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use and still reports success: "1.5x"
    // gives 1.5 with ptr on the x, so ptr must have reached the end. It also reads "inf" and
    // "nan", which isfinite turns away.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}
}  // namespace

// Qt keeps using Argc and Argv while the application exists, so both must outlive the object
// returned; that is why Argc is taken by reference.
std::unique_ptr<QCoreApplication> PictureApplication(int& Argc, char** Argv) {
    bool texts = false;
    // Looks at the raw arguments because the kind of application must be settled before there is
    // one. Comparing the first six characters catches both "--draw" and "--draw=labels"; index 0,
    // the program's name, is passed over.
    for (int i = 1; i < Argc; ++i) texts = texts || std::string_view(Argv[i]).substr(0, 6) == "--draw";
    if (!texts) return std::make_unique<QCoreApplication>(Argc, Argv);
    // A command line tool shows no window: the fonts come from the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen while this object is constructed, so the environment variable must be
    // set before it.
    return std::make_unique<QGuiApplication>(Argc, Argv);
}

void AddPictureViewOptions(QCommandLineParser& Parser) {
    Parser.addOption({"fit", "Show every joint and traced path, as the window's \"Fit linkage\" does."});
    Parser.addOption({"zoom", "Zoom: Z screen pixels to a model pixel, 1/64 to 64 (default 1).", "Z"});
    Parser.addOption(
        {"center", "The model point at the middle of the picture (default: the one actual size puts there).", "X,Y"});
    Parser.addOption({"draw",
                      "Drawings that explain the linkage, a comma list of labels (joint and rod names), dimensions "
                      "(rod lengths), sliders (blocks on guides), ground (hatching under fixed joints) and arrows "
                      "(each crank's sense).",
                      "LIST"});
    Parser.addOption(
        {"digits", "Significant digits of the lengths --draw dimensions shows, 3 to 21 (default 6).", "N"});
}

TPictureView PictureViewOf(const QCommandLineParser& Parser) {
    TPictureView view;
    view.Fit = Parser.isSet("fit");
    // Tested before any value is parsed, so --fit with a malformed --zoom is reported as a clash
    // of options.
    if (view.Fit && (Parser.isSet("zoom") || Parser.isSet("center")))
        throw StmtoolUsageError("--fit goes with neither --zoom nor --center");
    if (Parser.isSet("zoom")) {
        const QString text = Parser.value("zoom");
        view.Zoom = realOf(text);
        // An absent value is ruled out first, which makes it valid to dereference Zoom in the
        // range test. Both limits are accepted.
        if (!view.Zoom || !(*view.Zoom >= kMinZoom && *view.Zoom <= kMaxZoom))
            throw StmtoolUsageError(QStringLiteral("--zoom must be a number from 0.015625 (1/64) to 64, not \"%1\"")
                                        .arg(QuotedValue(text))
                                        .toStdString());
    }
    if (Parser.isSet("center")) {
        const QString text = Parser.value("center");
        const QStringList parts = text.split(',');
        // The halves are read only when there are exactly two, so "1,2,3" leaves x and y empty and
        // gets the same message as a half that is not a number.
        const std::optional<extended> x = parts.size() == 2 ? realOf(parts[0]) : std::nullopt;
        const std::optional<extended> y = parts.size() == 2 ? realOf(parts[1]) : std::nullopt;
        if (!x || !y)
            throw StmtoolUsageError(QStringLiteral("--center takes X,Y, such as 228.5,-30, not \"%1\"")
                                        .arg(QuotedValue(text))
                                        .toStdString());
        view.Center = TFloatPoint{*x, *y};
    }
    // Each word only switches a drawing on, so order and repetition do not matter. Split keeps
    // empty parts, so a trailing comma, as in "labels,", gives an empty word and a usage error.
    if (Parser.isSet("draw"))
        for (const QString& word : Parser.value("draw").split(',')) {
            const QString w = word.trimmed();
            if (w == "labels")
                view.Drawings.Labels = true;
            else if (w == "dimensions")
                view.Drawings.Dimensions = true;
            else if (w == "sliders")
                view.Drawings.SliderBlocks = true;
            else if (w == "ground")
                view.Drawings.GroundHatching = true;
            else if (w == "arrows")
                view.Drawings.CrankArrows = true;
            else
                throw StmtoolUsageError(
                    QStringLiteral("--draw takes labels, dimensions, sliders, ground and arrows, not \"%1\"")
                        .arg(w)
                        .toStdString());
        }
    // Checked whenever it is given, even if no dimensions are to be drawn.
    if (Parser.isSet("digits"))
        view.Drawings.Digits = static_cast<int>(
            ParseInteger(Parser.value("digits"), kMinDisplayDigits, kMaxDisplayDigits, QStringLiteral("--digits")));
    return view;
}

TViewTransform PictureTransform(const TPictureView& View, const TModelBox& Box, QSize Size) {
    if (View.Fit) return FitTransform(Box, Size.width(), Size.height());
    // With neither option the default transform is returned as it is. Zoom or Center alone goes
    // on, and the other takes its default below.
    if (!View.Zoom && !View.Center) return {};
    // The divisor is real so that an odd size keeps its half: a picture of 457 by 300 has its
    // middle at 228.5, 150, where whole-number division would give 228.
    const TFloatPoint center = View.Center.value_or(TFloatPoint{Size.width() / 2.0L, Size.height() / 2.0L});
    return CenteredOn(center, View.Zoom.value_or(1), Size.width(), Size.height());
}
