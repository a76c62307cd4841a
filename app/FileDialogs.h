// File dialogs that never read a file to draw it. Qt's own icon provider types each file it lists by its
// content, for the file's icon and its "Type" text; a file whose reading waits (a FIFO, a device, or
// /proc/kmsg for the superuser) would then freeze the window for good. The program's dialogs type files
// by their names only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAbstractFileIconProvider;
class QFileDialog;

/// How a window asks for the name of a file to write: runs Dialog modally, opened in the folder the window's
/// "Save as..." shows now, and gives the name chosen, or nothing when cancelled.
using TAskFileName = std::function<std::optional<QString>(QFileDialog& Dialog)>;

/// The icon provider of every file dialog of the program: folders and drives by their kind, files by
/// their names. It lives as long as the program, so that it outlasts every dialog's listing.
QAbstractFileIconProvider* FileTypesByName();

/// Gives Dialog that provider. Call it right after making the dialog, before its first listing is drawn.
void TypeFilesByName(QFileDialog& Dialog);

/// What a save dialog's answer Typed stands for, its filters' suffixes given in their order (an empty one
/// for a filter of every file) and the filter Selected: the format is the one of the suffix typed when a
/// filter offers it (the selected filter first, else the first that does), whatever filter is selected;
/// a name typed without a suffix takes the selected filter's (unless a file of that name is there: a pipe or
/// a device is written as named); any other suffix keeps the selected filter.
struct TSaveChoice {
    QString Path;
    int Filter = 0;
};
TSaveChoice ChooseBySuffix(const QString& Typed, int Selected, const QStringList& Suffixes);

/// The index of Dialog's selected name filter (0 when none is).
int SelectedFilterIndex(const QFileDialog& Dialog);
