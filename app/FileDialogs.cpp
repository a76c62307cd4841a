#include "app/FileDialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QMimeType>

namespace {
class TNameIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& Info) const override {
        if (Info.isRoot()) return icon(Drive);
        if (Info.isDir()) return icon(Folder);
        const QMimeType Type = typeOf(Info);
        return QIcon::fromTheme(Type.iconName(), QIcon::fromTheme(Type.genericIconName(), icon(File)));
    }

    QString type(const QFileInfo& Info) const override {
        // A folder's text names its kind and reads nothing.
        if (Info.isDir()) return QFileIconProvider::type(Info);
        const QMimeType Type = typeOf(Info);
        return Type.comment().isEmpty() ? Type.name() : Type.comment();
    }

private:
    // By the name alone; a FIFO, a device or a socket is known by its kind, and a program without a
    // suffix by its permissions, which cost a stat, no read.
    static QMimeType typeOf(const QFileInfo& Info) {
        const QMimeDatabase Types;
        const QMimeType Type = Types.mimeTypeForFile(Info, QMimeDatabase::MatchExtension);
        if (Type.isDefault() && Info.isFile() && Info.isExecutable())
            return Types.mimeTypeForName("application/x-executable");
        return Type;
    }
};
}  // namespace

QAbstractFileIconProvider* FileTypesByName() {
    // Never destroyed: a dialog's model may still ask it while the program's statics go.
    static auto* const Provider = new TNameIconProvider;
    return Provider;
}

void TypeFilesByName(QFileDialog& Dialog) { Dialog.setIconProvider(FileTypesByName()); }

TSaveChoice ChooseBySuffix(const QString& Typed, int Selected, const QStringList& Suffixes) {
    if (Selected < 0 || Selected >= Suffixes.size()) Selected = 0;
    const QString Suffix = QFileInfo(Typed).suffix().toLower();
    if (Suffix.isEmpty()) {
        // A file that is there already by that name (a pipe, a device) is the one meant.
        const QString Added = Suffixes.value(Selected);
        return {Added.isEmpty() || QFileInfo::exists(Typed) ? Typed : Typed + '.' + Added, Selected};
    }
    if (Suffixes.value(Selected) == Suffix) return {Typed, Selected};
    const qsizetype Offered = Suffixes.indexOf(Suffix);
    return {Typed, Offered >= 0 ? static_cast<int>(Offered) : Selected};
}

int SelectedFilterIndex(const QFileDialog& Dialog) {
    const qsizetype I = Dialog.nameFilters().indexOf(Dialog.selectedNameFilter());
    return I < 0 ? 0 : static_cast<int>(I);
}
