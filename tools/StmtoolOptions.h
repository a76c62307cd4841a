// The options several stmtool commands share, and the parsing of their values: each bad value is a
// usage error that says what the option takes.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

#include "linkage/model/Linkage.h"
#include "linkage/view/ViewTransform.h"

/// Text from the command line as a message quotes it: up to 40 characters, control characters escaped
/// (QuotedPart).
QString QuotedValue(const QString& Text);

/// Adds --compact, for the commands that print a linkage as JSON.
void AddCompactOption(QCommandLineParser& Parser);
/// Adds --motion, for the commands that run the motion loop.
void AddMotionOption(QCommandLineParser& Parser);
/// Parses --motion: "fourbar" or "general", or throws StmtoolUsageError.
TMotionType ParseMotionType(const QString& Text);

/// Parses --on-bind: "stretch", "halt" or "reverse", or throws StmtoolUsageError.
TBindPolicy ParseBindPolicy(const QString& Text);
/// Adds --on-bind POLICY, for the commands that run the motion loop.
void AddBindOption(QCommandLineParser& Parser);
/// The policy --on-bind names, or nothing when it is not given (the file's own then holds: stretch for a
/// V1 file); throws StmtoolUsageError for a word it does not know.
std::optional<TBindPolicy> BindOptionOf(const QCommandLineParser& Parser);
/// Loads the linkage file at Path for the run loop, with the motion type --motion names and the policy
/// --on-bind names in place of the file's own when they are given. Both are checked before the file is
/// read: a bad word is a usage error, whatever the file.
std::unique_ptr<TLinkage> LoadLinkageToRun(const QCommandLineParser& Parser, const QString& Path);

/// For a general linkage with moving joints that nothing places, the sentence naming them ("J7 and J8 are
/// never placed: ...") on stderr, as the window's Run says it.
void NoteNeverPlaced(TLinkage& Linkage);
/// Parses --scale: a real number from 0.25 to 16, or throws StmtoolUsageError.
double ParseScale(const QString& Text);

/// --speed P: the speed control's position, as the commands that run the motion loop take it.
QCommandLineOption SpeedOption();
/// The --speed position given to Parser, -100..100 (80 when not given), or throws StmtoolUsageError.
int SpeedOf(const QCommandLineParser& Parser);
/// Parses --size: WxH, each side 1 to 10000 pixels, or throws StmtoolUsageError.
QSize ParseSize(const QString& Text);

/// Parses a whole number option or argument between Min and Max, or throws StmtoolUsageError naming What.
long long ParseInteger(const QString& Text, long long Min, long long Max, const QString& What);

/// The numbers a real option means something for: from Low to High, each end taken or not; Shown is how the
/// messages say it ("from 0.001 to 10^9", "above 0 (and at most 10^9)").
struct TRealRange {
    extended Low = 0, High = 0;
    bool LowIn = true, HighIn = true;
    const char* Shown = "";
    bool Holds(extended V) const { return (LowIn ? V >= Low : V > Low) && (HighIn ? V <= High : V < High); }
};
/// Parses a real option's text exactly (spaces around it and a leading "+" allowed; no "inf" or "nan") and
/// checks it against Range, or throws StmtoolUsageError: "What must be a number RANGE, not "TEXT"".
extended ParseReal(const QString& Text, const TRealRange& Range, const QString& What);
/// The value of the option Name (its default when not given) by ParseReal, named "--Name" in the message.
extended RealOptionOf(const QCommandLineParser& Parser, const QString& Name, const TRealRange& Range);

/// Where a picture looks onto the plane: --fit, or --zoom Z and --center X,Y (either alone too).
struct TPictureView {
    bool Fit = false;
    std::optional<extended> Zoom;
    std::optional<TFloatPoint> Center;
    /// --draw labels,dimensions,sliders,ground,arrows and --digits N: the drawings that explain the linkage.
    TDrawings Drawings;
};
/// Adds --fit, --zoom, --center, --draw and --digits, for the commands that draw the linkage.
void AddPictureViewOptions(QCommandLineParser& Parser);
/// Parses them: Z a number from 1/64 to 64, X,Y two numbers; --fit goes with neither; --draw a comma list of
/// labels, dimensions, sliders, ground and arrows; --digits a whole number from 3 to 21. Throws
/// StmtoolUsageError.
TPictureView PictureViewOf(const QCommandLineParser& Parser);
/// The transform of a picture of Size: actual size when nothing is asked; --fit shows Box as the window's
/// "Fit linkage" does; otherwise the model point Center (by default the one actual size shows at the
/// picture's middle) at the middle, at Zoom (by default 1).
TViewTransform PictureTransform(const TPictureView& View, const TModelBox& Box, QSize Size);
/// The application a command that draws needs: a QGuiApplication on the offscreen platform when the command
/// line asks for texts (--draw), whose fonts need one; else a QCoreApplication, which starts faster.
std::unique_ptr<QCoreApplication> PictureApplication(int& Argc, char** Argv);
