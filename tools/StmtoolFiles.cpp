#include "tools/StmtoolFiles.h"

#include "linkage/files/Stream.h"
#include "qtshared/LocalFileName.h"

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
