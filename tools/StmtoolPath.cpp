// stmtool path FILE.stm --steps N [--joints A,B,...] [--speed P] [--on-bind POLICY] [--motion TYPE] [-o OUT.csv]
//
// One CSV row per step: the step, the crank's angle in degrees and the named joints' positions, each
// number the shortest decimal that reads back as the exact long double.
#include <charconv>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linkage/Stream.h"
#include "render/LocalFileName.h"
#include "render/TextFields.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"
#include "tools/StmtoolOptions.h"
#include "tools/StmtoolRunLoop.h"

namespace {
void addPathOptions(QCommandLineParser& Parser) {
    Parser.addOption({"steps", "Number of turns of the motion loop (required).", "N"});
    Parser.addOption({"joints", "The joints to list, by name, comma-separated (default: the traced ones).", "A,B,..."});
    Parser.addOption(SpeedOption());
    AddBindOption(Parser);
    AddMotionOption(Parser);
    Parser.addOption({{"o", "output"}, "Write the CSV to OUT.csv instead of standard output.", "OUT.csv"});
}

void putNumber(std::string& Out, extended V) {
    char s[64];
    const auto r = std::to_chars(s, s + sizeof s, V);
    Out.append(s, r.ptr);
}

// Runs Do; a failure's message comes after Path as the command line gave it.
template <class F>
auto fileErrorsNamed(const QString& Path, F Do) {
    try {
        return Do();
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
}

// Where the rows go: standard output as they come, or OUT by the core's replacing write (a temporary
// that replaces OUT only when complete; a pipe or a device written as the rows come).
class TCsvSink {
public:
    explicit TCsvSink(const std::optional<QString>& Path) : Path_(Path) {
        if (Path_)
            File_ = fileErrorsNamed(*Path_, [&] { return std::make_unique<TReplacingFile>(LocalFileName(*Path_)); });
    }
    std::string Buffer;
    /// Hands on what Buffer holds once it is large enough (or always, with Force).
    void Flush(bool Force = false) {
        if (Buffer.size() < (1 << 16) && !Force) return;
        if (File_) {
            fileErrorsNamed(*Path_, [&] { File_->Write(Buffer.data(), Buffer.size()); });
        } else if (std::fwrite(Buffer.data(), 1, Buffer.size(), stdout) != Buffer.size()) {
            throw std::runtime_error("Cannot write the output");
        }
        Buffer.clear();
    }
    void Commit() {
        Flush(true);
        if (File_) {
            fileErrorsNamed(*Path_, [&] { File_->Commit(); });
        } else if (std::fflush(stdout) != 0) {
            throw std::runtime_error("Cannot write the output");
        }
    }

private:
    std::optional<QString> Path_;
    // Dropped uncommitted, it leaves OUT as it was.
    std::unique_ptr<TReplacingFile> File_;
};

int runPath(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("path takes one file name");
    if (!Parser.isSet("steps")) throw StmtoolUsageError("path needs --steps N");
    const long long steps = ParseInteger(Parser.value("steps"), 0, std::numeric_limits<int32_t>::max(), "--steps");
    const int speed = SpeedOf(Parser);

    const std::unique_ptr<TLinkage> linkage = LoadLinkageToRun(Parser, Arguments[0]);

    std::vector<const TConnection*> joints;
    if (Parser.isSet("joints")) {
        for (const QString& name : Parser.value("joints").split(',')) {
            const TConnection* c = linkage->FindConnection(name.toLatin1().toStdString());
            if (!c) {
                QStringList known;
                for (int i = 0; i < linkage->Connections.Count(); ++i)
                    known << Latin1Text(linkage->Connections.Strings(i));
                throw StmtoolUsageError(QStringLiteral("%1 has no joint \"%2\"; its joints are: %3")
                                            .arg(Arguments[0], name, known.isEmpty() ? "none" : known.join(", "))
                                            .toStdString());
            }
            joints.push_back(c);
        }
    } else {
        for (int i = 0; i < linkage->Connections.Count(); ++i)
            if (linkage->Connections.Objects(i)->Kind == JointKind::Traced)
                joints.push_back(linkage->Connections.Objects(i));
    }

    TCsvSink sink(Parser.isSet("output") ? std::optional<QString>(Parser.value("output")) : std::nullopt);
    std::string& out = sink.Buffer;
    out += "step,angle_deg";
    for (const TConnection* c : joints) {
        const std::string name = Latin1ToUtf8(c->Name);
        out += ',' + CsvField(name + "_x") + ',' + CsvField(name + "_y");
    }
    out += "\r\n";
    TMessageCounts messages;
    TRunLoop loop(*linkage, speed, steps, messages.Sink());
    for (long long step = 0; step <= steps; ++step) {
        // A halt or a lock ends the rows where the run ends.
        if (step > 0 && !loop.Run(1)) break;
        out += std::to_string(step);
        out += ',';
        if (!linkage->Rods.empty()) putNumber(out, linkage->Rods[0]->Angle * 180 / Pi);
        for (const TConnection* c : joints) {
            out += ',';
            putNumber(out, c->Position.X);
            out += ',';
            putNumber(out, c->Position.Y);
        }
        out += "\r\n";
        sink.Flush();
    }
    sink.Commit();
    messages.Report();
    PrintRunEnd(loop.Report());
    return kExitOk;
}
}  // namespace

extern const StmtoolCommand PathCommand{
    "path",
    "FILE.stm --steps N [--joints A,B,...] [--speed P] [--on-bind POLICY] [--motion TYPE] [-o OUT.csv]",
    "Run N turns of the motion loop and write the joints' positions at each step as CSV.",
    "Columns: step,angle_deg,A_x,A_y,B_x,B_y,... with a header row; row 0 is the file's own state, row k\n"
    "the state after k turns. angle_deg is the crank's (rod 0's) angle in degrees, empty without rods.\n"
    "Numbers are the shortest decimals that read back as the exact positions; names are quoted as\n"
    "RFC 4180 says. The joints default to the traced ones (kind 2), in name order. Texts the steps raise\n"
    "(\"???\") are counted on stderr.",
    addPathOptions,
    runPath,
};
