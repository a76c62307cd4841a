// What the commands that write a table of the motion (path, analyze) share: their options, the joints the
// table lists, where its rows go, its numbers, and the run that makes its rows.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linkage/model/Linkage.h"

class TReplacingFile;

/// The options of a table: --steps (StepsHelp says what it is), --joints, --speed, --on-bind, --motion, -o.
void AddTableOptions(QCommandLineParser& Parser, const QString& StepsHelp);

/// The joints --joints names, in its order, or without it the traced ones in name order. An unknown name is
/// a usage error that lists the joints there are; File names the linkage file in it.
std::vector<const TConnection*> CsvJoints(const QCommandLineParser& Parser, const TLinkage& Linkage,
                                          const QString& File);

/// Appends the shortest decimal that reads back as V, as show writes it (FormatExact).
void PutNumber(std::string& Out, extended V);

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

/// Writes the table of a run of Steps turns of the motion loop (TRunLoop) to -o OUT.csv or standard output:
/// the header "step,angle_deg" and each joint's name with each of Columns appended (NAME_x, ...), then row k
/// for k = 0 to Steps, the state after k turns (a halt or a lock ends the rows where the run ends): "k,"
/// and what Row appends. The steps' messages and a bind that ended the run are reported on stderr.
void WriteMotionTable(const QCommandLineParser& Parser, TLinkage& Linkage, int Speed, long long Steps,
                      const std::vector<const TConnection*>& Joints, std::initializer_list<const char*> Columns,
                      const std::function<void(std::string&)>& Row);
