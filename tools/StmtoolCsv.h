// What the commands that write a table of the motion (path, analyze) share: their options, the joints the
// table lists, where its rows go, its numbers, and the run that makes its rows.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linkage/model/Linkage.h"
#include "tools/MotionTable.h"

class TReplacingFile;

/// The options of a table: --steps (StepsHelp says what it is), --joints, --speed, --on-bind, --motion, -o.
void AddTableOptions(QCommandLineParser& Parser, const QString& StepsHelp);

/// The joints --joints names, in its order, or without it the traced ones in name order, by their indices in
/// the joint list. An unknown name is a usage error that lists the joints there are; File names the linkage
/// file in it.
std::vector<TJointIndex> CsvJoints(const QCommandLineParser& Parser, const TLinkage& Linkage, const QString& File);

/// Where the rows go: standard output as they come, or OUT by the core's replacing write (a temporary that
/// replaces OUT only when complete; a pipe or a device written as the rows come).
class TCsvSink {
public:
    /// To Path, or to standard output without one.
    explicit TCsvSink(const std::optional<QString>& Path);
    ~TCsvSink();
    TCsvSink(const TCsvSink&) = delete;
    TCsvSink& operator=(const TCsvSink&) = delete;

    /// The rows not handed on yet; append to it.
    std::string Buffer;
    /// Hands on what Buffer holds once it is large enough (or always, with Force).
    void Flush(bool Force = false);
    /// Hands on the rest and makes the file whole.
    void Commit();

private:
    std::optional<QString> Path_;
    // Dropped uncommitted, it leaves OUT as it was.
    std::unique_ptr<TReplacingFile> File_;
};

/// Writes Table over a run of Steps turns of the motion loop (TRunLoop) of its linkage to -o OUT.csv or
/// standard output: the header "step,angle_deg" and each joint's name with each of the table's suffixes
/// appended (NAME_x, ...), then row k for k = 0 to Steps, the state after k turns (a halt or a lock ends
/// the rows where the run ends): "k," and the table's row. The steps' messages and a bind that ended the
/// run are reported on stderr.
void WriteMotionTable(const QCommandLineParser& Parser, TLinkage& Linkage, int Speed, long long Steps,
                      TMotionTable& Table);
