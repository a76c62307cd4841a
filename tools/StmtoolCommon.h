// What the stmtool commands share: the command table entry, loading and saving linkage files with
// the tool's messages, running the motion loop without pauses, the JSON form of a linkage and the
// exit statuses.
#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "linkage/Linkage.h"
#include "motion/Motion.h"
#include "render/LocalFileName.h"

/// Exit statuses: success, a failure with its message on stderr, a usage error with the usage on stderr.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
/// Exit status after Ctrl-C (SIGINT) stopped a run: nothing was written.
inline constexpr int kExitInterrupted = 130;

/// Thrown by a command for a command line it can't use: stmtool prints the message and a pointer to
/// "stmtool --help" on stderr and exits with kExitUsage.
class StmtoolUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Thrown by RunTurns when SIGINT arrives: stmtool writes nothing and exits with kExitInterrupted.
class StmtoolInterrupted : public std::runtime_error {
public:
    StmtoolInterrupted() : std::runtime_error("interrupted") {}
};

/// One stmtool command. stmtool.cpp lists every command once, in STMTOOL_COMMANDS.
struct StmtoolCommand {
    const char* Name;       ///< "run"
    const char* Arguments;  ///< the positional arguments as the usage line shows them: "FILE.stm"
    const char* Summary;    ///< one line for the command list
    const char* Details;    ///< further lines of help (may be empty)
    /// Adds the command's own options to the parser; may be null.
    void (*AddOptions)(QCommandLineParser& Parser);
    /// Runs the command on its positional arguments (the command name taken off) and returns the exit
    /// status. Throws StmtoolUsageError for bad arguments, anything derived from std::exception for failures.
    int (*Run)(const QCommandLineParser& Parser, const QStringList& Arguments);
    /// Creates the application object the command needs; null for a QCoreApplication.
    std::unique_ptr<QCoreApplication> (*CreateApplication)(int& Argc, char** Argv) = nullptr;
};

/// A failure to read or write a file: its message starts with the file's name as the command line gave it,
/// "d.stm: Stream read error".
class StmtoolFileError : public std::runtime_error {
public:
    StmtoolFileError(const QString& Path, const std::string& Message);
};

/// Loads a linkage definition file. Throws StmtoolFileError with the message the window shows, or
/// std::runtime_error ""PATH" is not a linkage definition file" for a file whose header is neither "V1" nor "V2".
std::unique_ptr<TLinkage> LoadLinkageFile(const QString& Path);
/// Saves Linkage to Path; on failure the file at Path is left as it was and StmtoolFileError is thrown
/// with the window's message.
void SaveLinkageFile(const TLinkage& Linkage, const QString& Path);
/// Writes Bytes to Path through a temporary renamed into place; on failure Path is left as it was and
/// StmtoolFileError is thrown.
void WriteFileReplacing(const QString& Path, const char* Bytes, size_t Size);

/// The most messages a run keeps; the rest are counted only.
inline constexpr size_t kMaxRunMessages = 1000;

/// What a run of the motion loop saw besides the linkage's final state.
struct TRunReport {
    TBindPolicy Policy = TBindPolicy::Stretch;
    long long Turns = 0;            ///< turns made; fewer than asked when a halt or a lock ended the run
    long long Reversals = 0;        ///< Reverse: how often the crank turned back at a bind
    bool Halted = false;            ///< Halt: the run ended at a bind
    bool Locked = false;            ///< Reverse: the run ended where the linkage binds both ways
    long long BindStep = 0;         ///< Halted or Locked: the turn (counted from 1) that was refused
    std::string BindJoint;          ///< ... the joint that could not be placed
    double BindDegrees = 0;         ///< ... the crank's angle at which it would have been, in [0, 360)
    long long MessagesDropped = 0;  ///< messages raised after the first kMaxRunMessages
};

/// The run loop without its pauses, turn by turn: each turn one StepLinkage, starting in direction
/// SignOf(Speed) and keeping the direction a reversal gives, a bind handled by Linkage.BindPolicy; a halt
/// or a lock ends the run. The steps' messages go to ShowMessage. While the loop exists, SIGINT makes the
/// next turn throw StmtoolInterrupted; while stderr is a terminal, a run of more than a few turns shows its
/// progress there (at most once a second) against Total turns.
class TRunLoop {
public:
    TRunLoop(TLinkage& Linkage, int Speed, long long Total, TMessageSink ShowMessage);
    ~TRunLoop();
    TRunLoop(const TRunLoop&) = delete;
    TRunLoop& operator=(const TRunLoop&) = delete;

    /// Up to Count more turns; false, with no turn made, once a halt or a lock has ended the run.
    bool Run(long long Count);
    /// What the turns so far saw; MessagesDropped is the caller's to count.
    const TRunReport& Report() const { return Report_; }

private:
    struct TState;
    TLinkage& Linkage_;
    TStepOptions Options_;
    TRunReport Report_;
    std::unique_ptr<TState> State_;
};

/// Counts the distinct texts the steps raise, for the commands that report them on stderr at the end.
class TMessageCounts {
public:
    /// A sink that counts into this object, which must outlive it.
    TMessageSink Sink();
    /// Writes each distinct text with how often it came, in text order, to stderr.
    void Report() const;

private:
    std::map<std::string, long long> Counts_;
};

/// N turns of the run loop without its pauses (TRunLoop). The first kMaxRunMessages messages the steps
/// raise are appended to Messages, in order, the rest counted.
TRunReport RunTurns(TLinkage& Linkage, long long Steps, int Speed, std::vector<std::string>& Messages);
/// The message of a run that a bind ended: "the linkage binds at step N (joint J, crank angle A°): stopped".
std::string RunEndMessage(const TRunReport& Report);
/// Writes RunEndMessage to stderr when a halt or a lock ended the run.
void PrintRunEnd(const TRunReport& Report);
/// The run report's members of the JSON output: "bind" or "lock" {"step", "joint", "angle"} when the run
/// ended at one, "reversals" under Reverse, and "messagesDropped".
QJsonObject RunReportJson(const TRunReport& Report);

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
