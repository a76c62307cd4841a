// Linkage files and output files as stmtool reads and writes them: the core's file code, with every
// failure's message led by the file's name as the command line gave it.
#pragma once

#include <QString>
#include <memory>
#include <stdexcept>
#include <string>

#include "linkage/model/Linkage.h"

/// A failure to read or write a file: its message starts with the file's name as the command line gave it,
/// "d.stm: Stream read error".
class StmtoolFileError : public std::runtime_error {
public:
    StmtoolFileError(const QString& Path, const std::string& Message);
};

/// Loads a linkage definition file. Throws StmtoolFileError with the message the window shows, or
/// std::runtime_error ""PATH" is not a linkage definition file" for a file whose header is neither "V1" nor "V2".
std::unique_ptr<TLinkage> LoadLinkageFile(const QString& Path);
/// Saves Linkage to Path; on failure the file at Path is left as it was and StmtoolFileError is thrown
/// with the window's message.
void SaveLinkageFile(const TLinkage& Linkage, const QString& Path);
/// Writes Bytes to Path through a temporary renamed into place; on failure Path is left as it was and
/// StmtoolFileError is thrown.
void WriteFileReplacing(const QString& Path, const char* Bytes, size_t Size);
