// What the commands that write a table of the motion (path, analyze) share: the joints the table lists,
// where its rows go, and its numbers.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linkage/Linkage.h"

class TReplacingFile;

/// The joints --joints names, in its order, or without it the traced ones in name order. An unknown name is
/// a usage error that lists the joints there are; File names the linkage file in it.
std::vector<const TConnection*> CsvJoints(const QCommandLineParser& Parser, const TLinkage& Linkage,
                                          const QString& File);

/// Appends the shortest decimal that reads back as V.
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
