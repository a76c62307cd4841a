#include "tools/StmtoolFiles.h"

#include "linkage/Stream.h"
#include "render/LocalFileName.h"

StmtoolFileError::StmtoolFileError(const QString& Path, const std::string& Message)
    : std::runtime_error(Path.toStdString() + ": " + Message) {}

std::unique_ptr<TLinkage> LoadLinkageFile(const QString& Path) {
    auto linkage = std::make_unique<TLinkage>();
    bool loaded = false;
    try {
        loaded = linkage->LoadFromFile(LocalFileName(Path));
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
    if (!loaded) throw std::runtime_error(NotLinkageFileMessage(Path.toStdString()));
    return linkage;
}

void SaveLinkageFile(const TLinkage& Linkage, const QString& Path) {
    try {
        Linkage.SaveToFile(LocalFileName(Path));
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
}

void WriteFileReplacing(const QString& Path, const char* Bytes, size_t Size) {
    try {
        WriteFileReplacing(LocalFileName(Path), Bytes, Size);
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
}

void WriteFilesTogether(const std::vector<QString>& Paths, const std::vector<std::vector<unsigned char>>& Bytes) {
    std::vector<std::unique_ptr<TReplacingFile>> files;
    const auto named = [&](size_t I, const auto& Step) {
        try {
            Step();
        } catch (const std::exception& e) {
            throw StmtoolFileError(Paths[I], e.what());
        }
    };
    for (size_t i = 0; i < Paths.size(); ++i)
        named(i, [&] { files.push_back(std::make_unique<TReplacingFile>(LocalFileName(Paths[i]))); });
    for (size_t i = 0; i < Paths.size(); ++i) named(i, [&] { files[i]->Write(Bytes[i].data(), Bytes[i].size()); });
    for (size_t i = 0; i < Paths.size(); ++i) named(i, [&] { files[i]->Commit(); });
}
