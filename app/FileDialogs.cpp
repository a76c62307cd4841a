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
