/*
 * Runs a linkage turn by turn and writes its state after each turn as a CSV row. Rows collect in
 * the sink's buffer, which is handed on in large blocks to standard output or to a replacing file.
 * Commit has to come last, since it passes on the remainder and completes the file. Failures
 * surface as exceptions, with file errors carrying the path as the user typed it.
 */
#include "tools/StmtoolCsv.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "linkage/files/Stream.h"
#include "qtshared/LocalFileName.h"
#include "qtshared/TextFields.h"
#include "tools/MotionTable.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"
#include "tools/StmtoolOptions.h"
#include "tools/StmtoolRunLoop.h"

namespace {
// Runs Do; a failure's message comes after Path as the command line gave it.
template <class F>
auto fileErrorsNamed(const QString& Path, F Do) {
    // The result of Do is passed through, which lets the sink's constructor create its file inside
    // this wrapper.
    try {
        return Do();
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
}
}  // namespace

void AddTableOptions(QCommandLineParser& Parser, const QString& StepsHelp) {
    Parser.addOption({"steps", StepsHelp, "N"});
    Parser.addOption({"joints", "The joints to list, by name, comma-separated (default: the traced ones).", "A,B,..."});
    Parser.addOption(SpeedOption());
    AddBindOption(Parser);
    AddMotionOption(Parser);
    Parser.addOption({{"o", "output"}, "Write the CSV to OUT.csv instead of standard output.", "OUT.csv"});
}

std::vector<TJointIndex> CsvJoints(const QCommandLineParser& Parser, const TLinkage& Linkage, const QString& File) {
    std::vector<TJointIndex> joints;
    if (Parser.isSet("joints")) {
        // Names are looked up one by one in the order given, so a repeated name gives repeated
        // columns. Empty parts are kept: "A,,B" also looks up an empty name.
        for (const QString& name : Parser.value("joints").split(',')) {
            int index = 0;
            if (!Linkage.Connections.Find(name.toLatin1().toStdString(), index))
                throw StmtoolUsageError(
                    QStringLiteral("%1 has no joint \"%2\"; its joints are: %3")
                        .arg(File, QuotedValue(name), QString::fromStdString(JointListText(Linkage)))
                        .toStdString());
            joints.push_back(static_cast<TJointIndex>(index));
        }
        return joints;
    }
    return TracedJoints(Linkage);
}

TCsvSink::TCsvSink(const std::optional<QString>& Path) : Path_(Path) {
    if (Path_) File_ = fileErrorsNamed(*Path_, [&] { return std::make_unique<TReplacingFile>(LocalFileName(*Path_)); });
}

// Defined here because the header only declares TReplacingFile, and unique_ptr needs the complete
// type to delete it.
TCsvSink::~TCsvSink() = default;

void TCsvSink::Flush(bool Force) {
    // Below 65536 bytes the rows wait, which saves a write per row.
    if (Buffer.size() < (1 << 16) && !Force) return;
    if (File_) {
        fileErrorsNamed(*Path_, [&] { File_->Write(Buffer.data(), Buffer.size()); });
    } else if (errno = 0; std::fwrite(Buffer.data(), 1, Buffer.size(), stdout) != Buffer.size()) {
        // errno was cleared just before the write, so its value does not stem from an earlier
        // call.
        throw OutputError(errno);
    }
    Buffer.clear();
}

void TCsvSink::Commit() {
    Flush(true);
    if (File_) {
        fileErrorsNamed(*Path_, [&] { File_->Commit(); });
    } else if (errno = 0; std::fflush(stdout) != 0) {
        // Flushing here reports a full disk or closed pipe that would otherwise show only at exit.
        throw OutputError(errno);
    }
}

void WriteMotionTable(const QCommandLineParser& Parser, TLinkage& Linkage, int Speed, long long Steps,
                      TMotionTable& Table) {
    TCsvSink sink(Parser.isSet("output") ? std::optional<QString>(Parser.value("output")) : std::nullopt);
    // A reference to the sink's own buffer, so rows appended to it need no copying before Flush.
    std::string& out = sink.Buffer;
    out += "step,angle_deg";
    for (const TJointIndex j : Table.Joints()) {
        const std::string name = Latin1ToUtf8(Linkage.Connections.Objects(static_cast<int>(j))->Name);
        // The suffix is joined on before CsvField, so that any quoting covers the whole header
        // field.
        for (const std::string& suffix : Table.Suffixes()) out += ',' + CsvField(name + suffix);
    }
    out += "\r\n";
    TMessageCounts messages;
    TRunLoop loop(Linkage, Speed, Steps, messages.Sink());
    // Row 0 is written before any turn, so Steps of 3 gives four rows and Steps of 0 gives one.
    for (long long step = 0; step <= Steps; ++step) {
        // A halt or a lock ends the rows where the run ends.
        if (step > 0 && !loop.Run(1)) break;
        out += std::to_string(step);
        out += ',';
        Table.Read();
        Table.AppendTo(out);
        out += "\r\n";
        sink.Flush();
    }
    sink.Commit();
    messages.Report();
    PrintRunEnd(loop.Report());
}
