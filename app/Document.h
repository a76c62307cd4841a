// The document the window shows: the linkage, its editor, the edit history, the selection, the assembly
// check, the file it belongs to and whether it is saved. It says what changed by signals, and the window's
// features (the view's gestures, the linkage panel, the report, the plots, synthesis, the exports, the
// motion menus) work on it and on the view alone, never on the window's form.
//
// The linkage is made once (MakeLinkage, at the window's first activation) and kept while the document
// lives: a load, "New linkage", "Draw default linkage" and their undo exchange its content, never the
// linkage itself, so that whoever holds it may keep it.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linkage/model/Linkage.h"
#include "motion/AssemblyCheck.h"

class TEditHistory;
class TLinkageEditor;
struct TEditResult;
class TForm1;

/// What is selected for editing: joints by name, rods by their place in the linkage's rod list.
struct TEditSelection {
    std::vector<std::string> Joints;
    std::vector<size_t> Rods;

    bool Empty() const { return Joints.empty() && Rods.empty(); }
    bool operator==(const TEditSelection&) const = default;
};

class TDocument : public QObject {
    Q_OBJECT
public:
    /// An empty document, without a linkage until MakeLinkage; Parent owns it.
    explicit TDocument(QObject* Parent);
    ~TDocument() override;

    /// The linkage shown, or null before MakeLinkage.
    TLinkage* linkage() const { return Linkage_.get(); }
    /// Its editor, made with it.
    TLinkageEditor* editor() const { return Editor_.get(); }
    TEditHistory& history() const { return *History_; }

    /// Makes the linkage (empty) and its editor, once; its repaint requests become positionsChanged (and
    /// shapeChanged when its shape or names changed since the last).
    TLinkage& MakeLinkage();

    /// The file name last chosen in a save or load dialog (or dropped on the window).
    QString FileName;

    // The changes of the whole content: each one undo step, contentReplacing() first.
    /// Reads Path into the linkage, all or nothing; true when it was a linkage definition, false (nothing
    /// changed) when it was not. A file error is thrown. The document is Path's from now on.
    bool Load(const QString& Path);
    /// Makes Fresh's content (taken out of it) the linkage's, in a new document without a file (the synthesis'
    /// "Use"): Save then asks for a name, and undo gives back the document before it.
    void ReplaceContent(TLinkage& Fresh);
    /// "Draw default linkage": Fresh's content in a document of its own without a file, drawn on a new canvas.
    void Rebuild(TLinkage& Fresh);
    /// "New linkage": an empty general linkage that rocks when rods bind, in a document of its own.
    void NewLinkage();
    /// Writes the linkage to File (a file error is thrown); the document is File's from now on.
    void SaveTo(const QString& File);

    /// Takes the result of an edit of the editor: a record becomes one undo step (records of moves of one
    /// joint made one after the other merge), the linkage repaints; a switch to the general motion is said by
    /// ShowStatus. A refused edit changes nothing: its one-line reason is given back for the caller to show;
    /// empty when the edit was done or changed nothing.
    QString ApplyEdit(TEditResult Result);
    /// One edit of the editor.
    using TEditStep = std::function<TEditResult(TLinkageEditor&)>;
    /// Edits made one after the other as one gesture, one undo step for all: each step is made once those
    /// before it are done; a step refused takes back those before it, and its reason is given back.
    QString ApplyEdits(const std::vector<TEditStep>& Steps);
    /// Takes back the newest edit, or puts back the newest one taken back; nothing during a drag.
    void Undo();
    void Redo();
    /// Says Text about the last edit (statusShown).
    void ShowStatus(const QString& Text);

    /// What is selected; SetSelection emits selectionChanged when it changes.
    const TEditSelection& selection() const { return Selection_; }
    void SetSelection(TEditSelection Selection);

    /// The linkage panel shows (the window says so): the view draws the editor's marks then.
    bool linkagePanelShown() const { return PanelShown_; }
    void SetLinkagePanelShown(bool Shown);
    /// True when the view draws the editor's marks (the joint or rod a click would take, the selection,
    /// joints never placed): for a general linkage, or while the linkage panel is shown. Otherwise the
    /// view draws exactly the linkage.
    bool editorLook() const;

    /// What the motion can place of the linkage (Gruebler's count, joints never placed), checked once for
    /// each shape and names of it. The linkage must be made.
    const TAssemblyCheck& assembly() const;

    /// The document's name: its file's name, or "Untitled".
    QString documentName() const;
    /// The window title for the document: the program's caption alone for no file and no change, else
    /// "NAME - " before it, with a "*" after NAME for a change not saved.
    QString DocumentTitle() const;
    /// The file the document belongs to (loaded from or saved to); empty for none.
    QString file() const;
    /// True when the linkage differs from its file (or from how it began) by edits of the editor or drags of
    /// a general linkage's joints, which closing, loading and "New linkage" ask about; the four-bar stages'
    /// drags and the connection dialog alone never count.
    bool editorModified() const;

signals:
    /// The linkage asked for a repaint: a step, a drag's move, an edit, an undo, a load. Many come per second
    /// while running: receivers gather them.
    void positionsChanged();
    /// The linkage's shape or names changed (found at its next repaint request).
    void shapeChanged();
    void selectionChanged();
    /// The document's file or its changes since saved changed: the title follows (DocumentTitle()).
    void titleChanged();
    void statusShown(const QString& Text);
    /// editorLook() may have changed.
    void editorLookChanged();
    /// The linkage's content is about to be replaced as a whole: a drag in progress is dropped.
    void contentReplacing();

private:
    /// After each change of the history: the selection kept to what exists, a repaint, the title.
    void historyChanged();
    void invalidated();

    // The form's Linkage and Editor are these, by reference.
    friend class TForm1;
    std::unique_ptr<TLinkage> Linkage_;
    std::unique_ptr<TLinkageEditor> Editor_;
    TEditHistory* History_;
    TEditSelection Selection_;
    bool PanelShown_ = false;
    /// The shape the last shapeChanged told of.
    TFreshness Seen_{TDependsOn::Shape};
    mutable TCached<TAssemblyCheck> Assembly_{TDependsOn::Shape};
};
