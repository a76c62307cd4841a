// What a stmtool command is: its entry in the command table, the exit statuses, and the errors that end
// a command with a status of their own. stmtool.cpp lists every command once; a new command is a
// StmtoolCommand in a file of its own, added to that list.
#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <memory>
#include <stdexcept>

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

/// Thrown by the run loop when SIGINT arrives: stmtool writes nothing and exits with kExitInterrupted.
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
