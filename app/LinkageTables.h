// The linkage panel's two tables as item models: one row per joint, in the joint list's (name) order, and
// one per rod, in the linkage's rod order. A cell reads the linkage when it is drawn (row r is the r-th
// joint or rod), so that a table of a hundred thousand rows costs no more than the rows on screen; the
// models keep nothing per row but the joint or rod each row showed when they last took the list's
// order, to tell a row added, removed or moved from a list changed all over.
//
// An edit typed into a cell is read exactly as typed by the linkage editor and handed to the window, which
// makes it one undo step; a value the editor refuses leaves the cell and the linkage as they were, and its
// one-line reason goes out with refused().
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/LinkageCells.h"
#include "linkage/editing/LinkageEditor.h"

class QAbstractItemView;

/// Where the tables find the linkage's editor and where they send the edits made in their cells.
struct TTableLink {
    /// The editor of the linkage shown; null while there is none.
    std::function<TLinkageEditor*()> Editor;
    /// Makes an edit's record an undo step; gives the refusal, empty when the edit was done or changed nothing.
    std::function<QString(TEditResult)> Apply;
};

class TLinkageTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TLinkageTableModel(TTableLink Link, QObject* Parent);

    int rowCount(const QModelIndex& Parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;

    /// The linkage shown, or null.
    TLinkage* linkage() const;
    /// What SyncRows did to the rows.
    enum class TRowChange { None, Rows, Reset };
    /// Takes the list's rows as they are now: nothing when its names and order are as last taken; else the
    /// rows inserted, removed or moved where one run of them changed (the views' selections follow them), or
    /// the model reset. Costs a comparison of the rows only when the linkage's names changed.
    TRowChange SyncRows();
    /// True while SyncRows tells the views of rows changing: rows and the lists do not agree yet.
    bool syncing() const { return Syncing_; }
    /// True while a value typed into a cell is being applied (from the editor's commit to the edit's end).
    bool applying() const { return Applying_; }
    /// Tells the views that rows First to Last (clamped to the rows there are) may show new values.
    void RefreshRows(int First, int Last);
    /// The text of a cell, its numbers to Digits significant digits (every digit by default: what an edit
    /// of the cell shows and its tip gives), empty outside the table.
    std::string CellText(int Row, int Column, int Digits = kExactDigits) const;

signals:
    /// An edit at Index was refused for Reason; nothing changed.
    void refused(const QModelIndex& Index, const QString& Reason);
    /// An edit is about to be made at Index, the cell showing Before.
    void aboutToEdit(const QModelIndex& Index, const QString& Before);
    /// An edit at Index was done (or changed nothing), Typed the value typed.
    void edited(const QModelIndex& Index, const QString& Typed);

protected:
    virtual size_t count(const TLinkage& L) const = 0;
    /// What row Row shows, to tell one list from another: the joint or rod object.
    virtual const void* item(const TLinkage& L, size_t Row) const = 0;
    virtual std::string text(const TLinkage& L, size_t Row, int Column, int Digits) const = 0;
    virtual TEditResult set(TLinkageEditor& E, size_t Row, int Column, std::string_view Text) const = 0;
    /// The column whose cell shows a colour swatch.
    virtual int colorColumn() const = 0;

private:
    TTableLink Link_;
    /// Inside setData: an edit typed into a cell is on its way.
    bool Applying_ = false;
    /// What each row showed when the rows were last taken.
    std::vector<const void*> Rows_;
    const TLinkage* Synced_ = nullptr;
    TFreshness Names_{TDependsOn::Names};
    bool Syncing_ = false;
};

/// Name, x, y, fixed/moving, traced, colour.
class TJointTableModel final : public TLinkageTableModel {
    Q_OBJECT
public:
    using TLinkageTableModel::TLinkageTableModel;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    /// The row of the joint named Name (letter case ignored), or -1.
    int RowOf(std::string_view Name) const;

protected:
    size_t count(const TLinkage& L) const override;
    const void* item(const TLinkage& L, size_t Row) const override;
    std::string text(const TLinkage& L, size_t Row, int Column, int Digits) const override;
    TEditResult set(TLinkageEditor& E, size_t Row, int Column, std::string_view Text) const override;
    int colorColumn() const override { return static_cast<int>(TJointColumn::Color); }
};

/// Name, joints, kind, step, length, colour, width.
class TRodTableModel final : public TLinkageTableModel {
    Q_OBJECT
public:
    using TLinkageTableModel::TLinkageTableModel;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

protected:
    size_t count(const TLinkage& L) const override;
    const void* item(const TLinkage& L, size_t Row) const override;
    std::string text(const TLinkage& L, size_t Row, int Column, int Digits) const override;
    TEditResult set(TLinkageEditor& E, size_t Row, int Column, std::string_view Text) const override;
    int colorColumn() const override { return static_cast<int>(TRodColumn::Color); }
};

/// The tables' cell editors: a list of the words a column takes (fixed or moving, yes or no, plain, crank
/// or guide) where it takes a few, a line of text elsewhere. An editor once open keeps what the user typed:
/// a refresh of the table while the linkage runs does not write over it.
class TCellDelegate final : public QStyledItemDelegate {
public:
    /// Choices[c], when not empty, are the words column c takes.
    TCellDelegate(std::vector<std::vector<QString>> Choices, QObject* Parent);

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
    void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override;
    /// Marks Editor as let go by the view before it goes: a commit still on its way for it is dropped.
    void destroyEditor(QWidget* Editor, const QModelIndex& Index) const override;

protected:
    /// Enter commits once the key's event is over, as the base does, but only an editor the view still holds:
    /// an undo or a redo between the key and the commit may have closed it (its row gone or remade).
    bool eventFilter(QObject* Object, QEvent* Event) override;

private:
    const std::vector<QString>* choicesOf(const QModelIndex& Index) const;
    /// Commits Editor's value and closes it, unless the view has let it go.
    void commitAndClose(QWidget* Editor);
    std::vector<std::vector<QString>> Choices_;
};

/// Closes the cell editor open at View's current cell, if any, dropping what it holds: the linkage changed
/// under it from elsewhere (an undo, a redo), and its row may now show something else.
void CloseCellEditor(QAbstractItemView& View);
