// Linkage files and output files as stmtool reads and writes them: the core's file code, with every
// failure's message led by the file's name as the command line gave it.
#pragma once

#include <QString>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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
/// Largest coordinate or length a linkage computed on may hold, either way.
inline constexpr extended kMaxLinkageNumber = 1e300L;
/// Loads a linkage definition file to compute on (run its motion, sweep its crank), as LoadLinkageFile does,
/// and refuses one that holds a number no computation can use: a joint's coordinate, a rod's end or length
/// beyond kMaxLinkageNumber or not a number, or a rod's angle that is not finite (a finite one is kept
/// within a million turns as it is read). The refusal is a StmtoolFileError naming the joint or rod, the
/// member and its range.
std::unique_ptr<TLinkage> LoadLinkageToCompute(const QString& Path);
/// Saves Linkage to Path; on failure the file at Path is left as it was and StmtoolFileError is thrown
/// with the window's message.
void SaveLinkageFile(const TLinkage& Linkage, const QString& Path);
/// Writes Bytes to Path through a temporary renamed into place; on failure Path is left as it was and
/// StmtoolFileError is thrown.
void WriteFileReplacing(const QString& Path, const char* Bytes, size_t Size);
/// Writes Bytes[i] to Paths[i] for every i, or none of them: every file is opened (and every temporary made)
/// and every byte written before the first becomes its file; on a failure before that each file is left as
/// it was and StmtoolFileError names the one that failed. (Only a failure of the last step, renaming a
/// temporary into place, can leave the files before it written.)
void WriteFilesTogether(const std::vector<QString>& Paths, const std::vector<std::vector<unsigned char>>& Bytes);
