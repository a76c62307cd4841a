// File names between Qt and the core: the core opens files by the bytes the operating system takes.
#pragma once

#include <QFile>
#include <QString>
#include <string>

/// The file name as the operating system takes it (Qt's encoding of file names).
inline std::string LocalFileName(const QString& Path) { return QFile::encodeName(Path).toStdString(); }
