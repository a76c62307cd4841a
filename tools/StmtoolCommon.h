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
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "linkage/Linkage.h"

/// Exit statuses: success, a failure with its message on stderr, a usage error with the usage on stderr.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

/// Thrown by a command for a command line it can't use: stmtool prints the message and the command's
/// usage on stderr and exits with kExitUsage.
class StmtoolUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

/// The file name as the operating system takes it.
std::string LocalFileName(const QString& Path);

/// A failure to read or write a file: its message starts with the file's name as the command line gave it,
/// "d.stm: Stream read error".
class StmtoolFileError : public std::runtime_error {
public:
    StmtoolFileError(const QString& Path, const std::string& Message);
};

/// Loads a linkage definition file. Throws StmtoolFileError with the message the window shows, or
/// std::runtime_error ""PATH" is not a linkage definition file" for a file whose header is not "V1".
std::unique_ptr<TLinkage> LoadLinkageFile(const QString& Path);
/// Saves Linkage to Path; on failure the file at Path is left as it was and StmtoolFileError is thrown
/// with the window's message.
void SaveLinkageFile(const TLinkage& Linkage, const QString& Path);
/// Writes Bytes to Path through a temporary renamed into place; on failure Path is left as it was and
/// StmtoolFileError is thrown.
void WriteFileReplacing(const QString& Path, const char* Bytes, size_t Size);

/// N turns of the run loop without its pauses: each turn, if rod 0's drive kind is 1, one StepMotion in
/// direction SignOf(Speed). The messages the steps raise are appended to Messages, in order.
void RunTurns(TLinkage& Linkage, long long Steps, int Speed, std::vector<std::string>& Messages);

/// {"joints": [...], "rods": [...], "messages": [...]}: joints in list order, rods in order, reals as
/// doubles, names with their bytes taken as Latin-1.
QJsonObject LinkageToJson(const TLinkage& Linkage, const std::vector<std::string>& Messages);
/// Writes Object to stdout, indented. Throws std::runtime_error when stdout does not take it.
void PrintJson(const QJsonObject& Object);

/// Parses --on-bind: "stretch", "halt" or "reverse", or throws StmtoolUsageError.
TBindPolicy ParseBindPolicy(const QString& Text);
/// Parses --scale: a real number from 0.25 to 16, or throws StmtoolUsageError.
double ParseScale(const QString& Text);

/// Parses --size: WxH, each side 1 to 10000 pixels, or throws StmtoolUsageError.
QSize ParseSize(const QString& Text);

/// Parses a whole number option or argument between Min and Max, or throws StmtoolUsageError naming What.
long long ParseInteger(const QString& Text, long long Min, long long Max, const QString& What);
