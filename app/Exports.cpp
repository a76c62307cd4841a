/*
 * Adds the two export commands to the window's actions: the view as a picture, and the points of
 * the traced joints as a CSV table. The constructor makes one save dialog per command and keeps it
 * for every later export. Each command asks for a file name, settles path and filter from the
 * answer, fetches the document's linkage, builds the whole output in memory and only then writes
 * it. The filter's index ties the steps together, since the filter, suffix and format lists share
 * one order.
 */
#include "app/Exports.h"

#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <optional>
#include <string>

#include "app/ActionTable.h"
#include "app/Document.h"
#include "app/FileDialogs.h"
#include "app/Guarded.h"
#include "app/LinkageView.h"
#include "linkage/files/Stream.h"
#include "qtshared/LocalFileName.h"
#include "qtshared/TextFields.h"

namespace {
// The picture filters, in TPictureFormat's order, and the suffix each adds to a bare name.
const char* const kPictureFilters[] = {"PNG picture (*.png)", "SVG picture, pixels (*.svg)",
                                       "SVG drawing, vector shapes (*.svg)", "DXF drawing (*.dxf)"};
// Entries 1 and 2 are both "svg", so the suffix alone cannot tell those two formats apart; the
// filter's index does. A new format needs an entry at the same index in both tables.
const char* const kPictureSuffixes[] = {"png", "svg", "svg", "dxf"};
const char* const kPathFilters[] = {"CSV table (*.csv)", "All files (*)"};

// The dialog is a child of Window, which deletes it, so callers keep a plain pointer.
QFileDialog* makeExportDialog(QWidget& Window, const char* Name, const char* Title, const QStringList& Filters,
                              const char* Suffix) {
    auto* Dialog = new QFileDialog(&Window, Title);
    TypeFilesByName(*Dialog);
    Dialog->setObjectName(Name);
    Dialog->setOption(QFileDialog::DontUseNativeDialog);
    Dialog->setAcceptMode(QFileDialog::AcceptSave);
    Dialog->setNameFilters(Filters);
    Dialog->setDefaultSuffix(Suffix);
    // These are new files, not linkage definitions: replacing one is asked first.
    Dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    return Dialog;
}

// Bytes is complete before this is called, so an exception while the output is built leaves a file
// already at Path untouched.
void writeFile(const QString& Path, const QByteArray& Bytes) {
    WriteFileReplacing(LocalFileName(Path), Bytes.constData(), static_cast<size_t>(Bytes.size()));
}
}  // namespace

QByteArray ViewPicture(const TLinkage& Linkage, TPictureFormat Format, const TViewState& View) {
    return LinkagePicture(Linkage, Format, {.Repainted = true, .View = View});
}

// Each traced joint gives one row per trace point, with the index starting again at 0 for each
// joint. Without traced joints the result is the header line alone.
QByteArray TracedPathsCsv(const TLinkage& Linkage) {
    QByteArray Out = "joint,index,x,y\r\n";
    for (int i = 0; i < Linkage.Connections.Count(); ++i) {
        const TConnection& C = *Linkage.Connections.Objects(i);
        if (C.Kind != JointKind::Traced) continue;
        const std::string& Name = Linkage.Connections.Strings(i);
        // The name is converted and quoted once per joint, as it is the same in all of its rows.
        const QByteArray Field = QByteArray::fromStdString(CsvField(Latin1ToUtf8(Name)));
        for (size_t k = 0; k < C.Trace.size(); ++k)
            Out += Field + ',' + QByteArray::number(static_cast<qulonglong>(k)) + ',' +
                   QByteArray::number(C.Trace[k].X) + ',' + QByteArray::number(C.Trace[k].Y) + "\r\n";
    }
    return Out;
}

TExports::TExports(TDocument& Document, TLinkageView& View, TActionTable& Actions, TAskFileName AskSaveName)
    : QObject(View.window()), Document_(Document), View_(View), AskSaveName_(std::move(AskSaveName)) {
    QWidget& Window = *View.window();
    QStringList PictureFilters;
    for (const char* F : kPictureFilters) PictureFilters << F;
    QFileDialog* Picture = Picture_ =
        makeExportDialog(Window, "ExportPictureDialog", "Export picture", PictureFilters, "png");
    // A bare name takes the suffix of the form picked.
    QObject::connect(Picture, &QFileDialog::filterSelected, Picture, [Picture](const QString& Filter) {
        const qsizetype I = Picture->nameFilters().indexOf(Filter);
        // indexOf gives -1 for a filter not in the list, which must not index the table. Picking
        // "DXF drawing (*.dxf)" gives 3, hence "dxf".
        if (I >= 0) Picture->setDefaultSuffix(kPictureSuffixes[I]);
    });
    Paths_ =
        makeExportDialog(Window, "ExportPathsDialog", "Export traced paths", {kPathFilters[0], kPathFilters[1]}, "csv");

    Actions.Add({.Id = "ExportPictureAction",
                 .Text = "Export picture...",
                 .Run = [this] { ExportPicture(); },
                 .Group = "exports",
                 .MenuBar = TMenuBarMenu::File});
    Actions.Add({.Id = "ExportPathsAction",
                 .Text = "Export traced paths...",
                 .Run = [this] { ExportTracedPaths(); },
                 .Group = "exports",
                 .MenuBar = TMenuBarMenu::File});
}

void TExports::ExportPicture() {
    guarded(View_.window(), [&] {
        QFileDialog* const Dialog = Picture_;
        const std::optional<QString> Chosen = AskSaveName_(*Dialog);
        // No name chosen ends the export before anything is built or written.
        if (!Chosen) return;
        QStringList Suffixes;
        for (const char* S : kPictureSuffixes) Suffixes << S;
        const TSaveChoice Choice = ChooseBySuffix(*Chosen, SelectedFilterIndex(*Dialog), Suffixes);
        // The cast holds only while the filters stand in TPictureFormat's order.
        const auto Format = static_cast<TPictureFormat>(Choice.Filter);
        const TLinkage* const Current = Document_.linkage();
        if (!Current) return;
        writeFile(Choice.Path, ViewPicture(*Current, Format, View_.viewState()));
    });
}

void TExports::ExportTracedPaths() {
    guarded(View_.window(), [&] {
        const std::optional<QString> Chosen = AskSaveName_(*Paths_);
        if (!Chosen) return;
        // The suffixes pair with kPathFilters by position; "All files" has none to add.
        const TSaveChoice Choice = ChooseBySuffix(*Chosen, SelectedFilterIndex(*Paths_), {"csv", ""});
        const TLinkage* const Current = Document_.linkage();
        if (!Current) return;
        writeFile(Choice.Path, TracedPathsCsv(*Current));
    });
}
