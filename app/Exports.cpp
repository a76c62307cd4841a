#include "app/Exports.h"

#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <optional>
#include <string>

#include "app/FileDialogs.h"
#include "app/Guarded.h"
#include "app/LinkageView.h"
#include "app/U_Morvane3.h"
#include "linkage/files/Stream.h"
#include "qtshared/LocalFileName.h"
#include "qtshared/TextFields.h"

namespace {
// The picture filters, in TPictureFormat's order, and the suffix each adds to a bare name.
const char* const kPictureFilters[] = {"PNG picture (*.png)", "SVG picture, pixels (*.svg)",
                                       "SVG drawing, vector shapes (*.svg)", "DXF drawing (*.dxf)"};
const char* const kPictureSuffixes[] = {"png", "svg", "svg", "dxf"};
const char* const kPathFilters[] = {"CSV table (*.csv)", "All files (*)"};

QFileDialog* makeExportDialog(TForm1& Form, const char* Name, const char* Title, const QStringList& Filters,
                              const char* Suffix) {
    auto* Dialog = new QFileDialog(&Form, Title);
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

// The chosen name, the dialog opened in the folder "Save as..." shows now; nothing when cancelled.
std::optional<QString> askFileName(TForm1& Form, QFileDialog& Dialog) {
    Dialog.setDirectory(Form.SaveDialog1->directory());
    return Form.ExecFileDialog(Dialog);
}

void writeFile(const QString& Path, const QByteArray& Bytes) {
    WriteFileReplacing(LocalFileName(Path), Bytes.constData(), static_cast<size_t>(Bytes.size()));
}
}  // namespace

QByteArray ViewPicture(const TLinkage& Linkage, TPictureFormat Format, const TViewState& View) {
    return LinkagePicture(Linkage, Format, {.Repainted = true, .View = View});
}

QByteArray TracedPathsCsv(const TLinkage& Linkage) {
    QByteArray Out = "joint,index,x,y\r\n";
    for (int i = 0; i < Linkage.Connections.Count(); ++i) {
        const TConnection& C = *Linkage.Connections.Objects(i);
        if (C.Kind != JointKind::Traced) continue;
        const std::string& Name = Linkage.Connections.Strings(i);
        const QByteArray Field = QByteArray::fromStdString(CsvField(Latin1ToUtf8(Name)));
        for (size_t k = 0; k < C.Trace.size(); ++k)
            Out += Field + ',' + QByteArray::number(static_cast<qulonglong>(k)) + ',' +
                   QByteArray::number(C.Trace[k].X) + ',' + QByteArray::number(C.Trace[k].Y) + "\r\n";
    }
    return Out;
}

void SetUpExports(TForm1& Form) {
    QStringList PictureFilters;
    for (const char* F : kPictureFilters) PictureFilters << F;
    QFileDialog* Picture = makeExportDialog(Form, "ExportPictureDialog", "Export picture", PictureFilters, "png");
    // A bare name takes the suffix of the form picked.
    QObject::connect(Picture, &QFileDialog::filterSelected, Picture, [Picture](const QString& Filter) {
        const qsizetype I = Picture->nameFilters().indexOf(Filter);
        if (I >= 0) Picture->setDefaultSuffix(kPictureSuffixes[I]);
    });
    makeExportDialog(Form, "ExportPathsDialog", "Export traced paths", {kPathFilters[0], kPathFilters[1]}, "csv");

    Form.ViewMenu->addSeparator();
    QAction* PictureItem = Form.ViewMenu->addAction("Export picture...");
    PictureItem->setObjectName("ExportPictureAction");
    QObject::connect(PictureItem, &QAction::triggered, &Form, [&Form] { ExportPicture(Form); });
    QAction* PathsItem = Form.ViewMenu->addAction("Export traced paths...");
    PathsItem->setObjectName("ExportPathsAction");
    QObject::connect(PathsItem, &QAction::triggered, &Form, [&Form] { ExportTracedPaths(Form); });
}

void ExportPicture(TForm1& Form) {
    guarded(&Form, [&] {
        auto* Dialog = Form.findChild<QFileDialog*>("ExportPictureDialog");
        const std::optional<QString> Chosen = askFileName(Form, *Dialog);
        if (!Chosen) return;
        const qsizetype I = Dialog->nameFilters().indexOf(Dialog->selectedNameFilter());
        const auto Format = static_cast<TPictureFormat>(I < 0 ? 0 : I);
        const TLinkage* const Current = Form.Linkage.get();
        if (!Current) return;
        writeFile(*Chosen, ViewPicture(*Current, Format, Form.LinkageView->viewState()));
    });
}

void ExportTracedPaths(TForm1& Form) {
    guarded(&Form, [&] {
        auto* Dialog = Form.findChild<QFileDialog*>("ExportPathsDialog");
        const std::optional<QString> Chosen = askFileName(Form, *Dialog);
        if (!Chosen) return;
        const TLinkage* const Current = Form.Linkage.get();
        if (!Current) return;
        writeFile(*Chosen, TracedPathsCsv(*Current));
    });
}
