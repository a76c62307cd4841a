#include "tools/StmtoolCsv.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "linkage/Stream.h"
#include "render/LocalFileName.h"
#include "render/TextFields.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"

namespace {
// Runs Do; a failure's message comes after Path as the command line gave it.
template <class F>
auto fileErrorsNamed(const QString& Path, F Do) {
    try {
        return Do();
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
}
}  // namespace

std::vector<const TConnection*> CsvJoints(const QCommandLineParser& Parser, const TLinkage& Linkage,
                                          const QString& File) {
    std::vector<const TConnection*> joints;
    if (Parser.isSet("joints")) {
        for (const QString& name : Parser.value("joints").split(',')) {
            const TConnection* c = Linkage.FindConnection(name.toLatin1().toStdString());
            if (!c) {
                QStringList known;
                for (int i = 0; i < Linkage.Connections.Count(); ++i)
                    known << Latin1Text(Linkage.Connections.Strings(i));
                throw StmtoolUsageError(QStringLiteral("%1 has no joint \"%2\"; its joints are: %3")
                                            .arg(File, name, known.isEmpty() ? "none" : known.join(", "))
                                            .toStdString());
            }
            joints.push_back(c);
        }
    } else {
        for (int i = 0; i < Linkage.Connections.Count(); ++i)
            if (Linkage.Connections.Objects(i)->Kind == JointKind::Traced)
                joints.push_back(Linkage.Connections.Objects(i));
    }
    return joints;
}

void PutNumber(std::string& Out, extended V) {
    char s[64];
    const auto r = std::to_chars(s, s + sizeof s, V);
    Out.append(s, r.ptr);
}

TCsvSink::TCsvSink(const std::optional<QString>& Path) : Path_(Path) {
    if (Path_) File_ = fileErrorsNamed(*Path_, [&] { return std::make_unique<TReplacingFile>(LocalFileName(*Path_)); });
}

TCsvSink::~TCsvSink() = default;

void TCsvSink::Flush(bool Force) {
    if (Buffer.size() < (1 << 16) && !Force) return;
    if (File_) {
        fileErrorsNamed(*Path_, [&] { File_->Write(Buffer.data(), Buffer.size()); });
    } else if (std::fwrite(Buffer.data(), 1, Buffer.size(), stdout) != Buffer.size()) {
        throw std::runtime_error("Cannot write the output");
    }
    Buffer.clear();
}

void TCsvSink::Commit() {
    Flush(true);
    if (File_) {
        fileErrorsNamed(*Path_, [&] { File_->Commit(); });
    } else if (std::fflush(stdout) != 0) {
        throw std::runtime_error("Cannot write the output");
    }
}
