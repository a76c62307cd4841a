// The window's document: the title with the file and its changes, Save to the file it has, "New linkage",
// the question closing asks about unsaved edits of the editor, the motion waiting for a drag of a general
// linkage, and the signals that say what changed.
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QUndoStack>
#include <map>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/ActionTable.h"
#include "app/EditGestures.h"
#include "app/EditHistory.h"
#include "app/MotionMenu.h"
#include "linkage/editing/LinkageEditor.h"
#include "motion/Motion.h"

namespace {

const QString kCaption = "Morvane - Version 3";

QString sample(const char* Name) { return QString(MORVANE_APP_DIR) + "/" + Name; }

/// Counts the file dialogs the form opens and answers each with Answer (nothing: cancelled).
struct TDialogs {
    int Count = 0;
    std::optional<QString> Answer;
    explicit TDialogs(TForm1& W) {
        W.ExecFileDialog = [this](QFileDialog&) {
            ++Count;
            return Answer;
        };
    }
};

/// Drags the joint at pixel From to pixel To with the left button.
void drag(TLinkageView* View, QPoint From, QPoint To) {
    QTest::mousePress(View, Qt::LeftButton, {}, From);
    QTest::mouseMove(View, To);
    QTest::mouseRelease(View, Qt::LeftButton, {}, To);
}

}  // namespace

class DocumentTest : public TWindowTest {
    Q_OBJECT
public:
    DocumentTest() : TWindowTest({"closeAsksOnlyForEditorChanges", "featuresNeedOnlyTheDocumentAndTheView"}) {}

private slots:
    void titleAndSaveFollowTheDocument();
    void newLinkageIsUndoneLikeALoad();
    void movesOfOneJointMergeIntoOneStep();
    void closeAsksOnlyForEditorChanges_data();
    void closeAsksOnlyForEditorChanges();
    void runWaitsWhileAGeneralJointIsDragged();
    void signalsSayWhatChanged_data();
    void signalsSayWhatChanged();
    void featuresNeedOnlyTheDocumentAndTheView();
};

void DocumentTest::titleAndSaveFollowTheDocument() {
    TForm1& W = window();
    QTemporaryDir Dir;
    TDialogs Dialogs(W);
    QCOMPARE(W.windowTitle(), kCaption);

    // The built-in linkage has no file: a drag makes it "Untitled", changed; its undo the caption again.
    drag(W.LinkageView, QPoint(250, 300), QPoint(255, 300));
    QCOMPARE(W.windowTitle(), "Untitled* - " + kCaption);
    W.UndoEdit();
    QCOMPARE(W.windowTitle(), kCaption);

    const QString File = Dir.filePath("crank.stm");
    QVERIFY(QFile::copy(sample("CrankRocker.stm"), File));
    W.LoadFile(File);
    QCOMPARE(W.windowTitle(), "crank.stm - " + kCaption);
    QVERIFY(W.ApplyEdit(W.Editor->SetJointColor("B", clRed)).isEmpty());
    QCOMPARE(W.windowTitle(), "crank.stm* - " + kCaption);
    W.UndoEdit();
    QCOMPARE(W.windowTitle(), "crank.stm - " + kCaption);
    W.RedoEdit();

    // Save writes the file it has, without asking.
    QVERIFY(W.SaveClick());
    QCOMPARE(Dialogs.Count, 0);
    QCOMPARE(fileBytes(File), savedBytes(*W.Linkage));
    QCOMPARE(W.windowTitle(), "crank.stm - " + kCaption);
    // Undo past the save is a change again; redo back to it is not.
    W.UndoEdit();
    QCOMPARE(W.windowTitle(), "crank.stm* - " + kCaption);
    W.RedoEdit();
    QCOMPARE(W.windowTitle(), "crank.stm - " + kCaption);

    // Without a file, Save asks as "Save as..." does: cancelled, nothing is written and nothing changes.
    W.NewLinkage();
    QCOMPARE(W.windowTitle(), kCaption);
    QVERIFY(W.ApplyEdit(W.Editor->AddJoint(true, {100, 100})).isEmpty());
    QCOMPARE(W.windowTitle(), "Untitled* - " + kCaption);
    QVERIFY(!W.SaveClick());
    QCOMPARE(Dialogs.Count, 1);
    QCOMPARE(W.windowTitle(), "Untitled* - " + kCaption);
    const QString Built = Dir.filePath("built.stm");
    Dialogs.Answer = Built;
    QVERIFY(W.SaveClick());
    QCOMPARE(Dialogs.Count, 2);
    QCOMPARE(W.windowTitle(), "built.stm - " + kCaption);
    QCOMPARE(fileBytes(Built), savedBytes(*W.Linkage));
    // The next Save goes to that file.
    QVERIFY(W.ApplyEdit(W.Editor->AddJoint(false, {150, 100})).isEmpty());
    QVERIFY(W.SaveClick());
    QCOMPARE(Dialogs.Count, 2);
    QCOMPARE(fileBytes(Built), savedBytes(*W.Linkage));

    // Undoing "New linkage" gives back the document before it, saved as it was.
    W.UndoEdit();
    W.UndoEdit();
    QCOMPARE(W.windowTitle(), "built.stm* - " + kCaption);
    W.UndoEdit();
    QCOMPARE(W.windowTitle(), "crank.stm - " + kCaption);
    // Save as... keeps its way: it asks, and the document is then the file chosen.
    const QString Other = Dir.filePath("other.stm");
    Dialogs.Answer = Other;
    W.SavebtnClick();
    QCOMPARE(Dialogs.Count, 3);
    QCOMPARE(W.windowTitle(), "other.stm - " + kCaption);
}

void DocumentTest::newLinkageIsUndoneLikeALoad() {
    TForm1& W = window();
    const QByteArray Before = savedBytes(*W.Linkage);
    W.LinkageView->ZoomBy(3, QPointF(10, 10));
    QTest::keyClick(&W, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(W.Linkage->Connections.Count(), 0);
    QVERIFY(W.Linkage->Rods.empty());
    QCOMPARE(W.Linkage->MotionType, TMotionType::General);
    QCOMPARE(W.Linkage->BindPolicy, TBindPolicy::Reverse);
    QCOMPARE(W.LinkageView->transform().Scale, extended(1));
    W.UndoEdit();
    QCOMPARE(savedBytes(*W.Linkage), Before);
    W.RedoEdit();
    QCOMPARE(W.Linkage->Connections.Count(), 0);
}

void DocumentTest::movesOfOneJointMergeIntoOneStep() {
    TForm1& W = window();
    QTemporaryDir Dir;
    const QString File = Dir.filePath("leg.stm");
    QVERIFY(QFile::copy(sample("Jansen.stm"), File));
    W.LoadFile(File);
    const QByteArray Before = savedBytes(*W.Linkage);
    const std::string Joint = W.Linkage->Connections.Strings(0);
    const int Entries = W.UndoStack->count();
    QVERIFY(W.ApplyEdit(W.Editor->MoveJoint(Joint, {10, 20})).isEmpty());
    QVERIFY(W.SaveClick());
    QVERIFY(W.ApplyEdit(W.Editor->MoveJoint(Joint, {30, 40})).isEmpty());
    QCOMPARE(W.UndoStack->count(), Entries + 1);
    // The merged step ends past the save: a change.
    QVERIFY(W.windowTitle().startsWith("leg.stm*"));
    W.UndoEdit();
    QCOMPARE(savedBytes(*W.Linkage), Before);
    // A refused edit changes nothing and says why.
    QVERIFY(!W.ApplyEdit(W.Editor->RenameJoint(Joint, W.Linkage->Connections.Strings(1))).isEmpty());
    QCOMPARE(W.UndoStack->index(), Entries);
    QCOMPARE(savedBytes(*W.Linkage), Before);
}

void DocumentTest::closeAsksOnlyForEditorChanges_data() {
    QTest::addColumn<QString>("Change");
    QTest::addColumn<int>("Answer");
    QTest::addColumn<bool>("Asked");
    QTest::addColumn<bool>("Closed");
    QTest::addColumn<bool>("Written");
    QTest::newRow("nothing") << "none" << int(QMessageBox::Cancel) << false << true << false;
    QTest::newRow("a drag") << "drag" << int(QMessageBox::Cancel) << true << false << false;
    QTest::newRow("a drag, discard") << "drag" << int(QMessageBox::Discard) << true << true << false;
    QTest::newRow("a four-bar stages drag") << "stages drag" << int(QMessageBox::Cancel) << false << true << false;
    QTest::newRow("an edit undone") << "edit undone" << int(QMessageBox::Cancel) << false << true << false;
    QTest::newRow("an edit saved") << "edit saved" << int(QMessageBox::Cancel) << false << true << false;
    QTest::newRow("an edit, cancel") << "edit" << int(QMessageBox::Cancel) << true << false << false;
    QTest::newRow("an edit, discard") << "edit" << int(QMessageBox::Discard) << true << true << false;
    QTest::newRow("an edit, save") << "edit" << int(QMessageBox::Save) << true << true << true;
    QTest::newRow("an edit and a save as") << "edit saved as" << int(QMessageBox::Cancel) << false << true << false;
}

void DocumentTest::closeAsksOnlyForEditorChanges() {
    QFETCH(QString, Change);
    QFETCH(int, Answer);
    QFETCH(bool, Asked);
    QFETCH(bool, Closed);
    QFETCH(bool, Written);
    QTemporaryDir Dir;
    const QString File = Dir.filePath("doc.stm");
    QVERIFY(QFile::copy(sample(Change == "stages drag" ? "Wiper.stm" : "Jansen.stm"), File));
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    TDialogs Dialogs(W);
    Dialogs.Answer = Dir.filePath("as.stm");
    W.LoadFile(File);
    const QByteArray Original = fileBytes(File);
    QStringList Questions;
    W.AskSaveChanges = [&](const QString& Q) {
        Questions << Q;
        return Answer;
    };
    if (Change.endsWith("drag")) {
        const TConnection* J = W.Linkage->Connections.Objects(0);
        const QPoint At(int(std::lrint(double(J->Position.X))), int(std::lrint(double(J->Position.Y))));
        drag(W.LinkageView, At, At + QPoint(7, 3));
        QVERIFY(W.UndoStack->count() > 1);
    }
    if (Change.startsWith("edit")) QVERIFY(W.ApplyEdit(W.Editor->AddJoint(true, {10, 10})).isEmpty());
    if (Change == "edit undone") W.UndoEdit();
    if (Change == "edit saved") QVERIFY(W.SaveClick());
    if (Change == "edit saved as") W.SavebtnClick();
    const QByteArray BeforeClose = savedBytes(*W.Linkage);
    W.close();
    QCOMPARE(Questions.size(), Asked ? 1 : 0);
    if (Asked) QCOMPARE(Questions.front(), QString("Save changes to doc.stm?"));
    QCOMPARE(W.isVisible(), !Closed);
    if (Written) QCOMPARE(fileBytes(File), BeforeClose);
    if (!Written && !Change.contains("saved")) QCOMPARE(fileBytes(File), Original);
    // Cancel keeps everything; the window then closes on Discard.
    if (!Closed) {
        QCOMPARE(savedBytes(*W.Linkage), BeforeClose);
        Answer = QMessageBox::Discard;
        W.close();
        QVERIFY(!W.isVisible());
    }
}

void DocumentTest::runWaitsWhileAGeneralJointIsDragged() {
    TForm1& W = window();
    W.LoadFile(sample("Jansen.stm"));
    QCOMPARE(W.Linkage->MotionType, TMotionType::General);
    // A moving joint to take.
    const TConnection* Taken = nullptr;
    for (int i = 0; i < W.Linkage->Connections.Count() && !Taken; ++i)
        if (W.Linkage->Connections.Objects(i)->Kind != JointKind::Fixed) Taken = W.Linkage->Connections.Objects(i);
    QVERIFY(Taken);
    const QPoint At(int(std::lrint(double(Taken->Position.X))), int(std::lrint(double(Taken->Position.Y))));
    using TPlaces = std::map<std::string, std::pair<extended, extended>>;
    const auto places = [&W] {
        TPlaces P;
        for (int i = 0; i < W.Linkage->Connections.Count(); ++i) {
            const TConnection* C = W.Linkage->Connections.Objects(i);
            if (C != W.Linkage->Dragged) P[C->Name] = {C->Position.X, C->Position.Y};
        }
        return P;
    };
    std::vector<TPlaces> Held;
    TPlaces AtRelease, Later;
    int Turns = 0;
    W.Sleep = [&](int) {
        ++Turns;
        if (Turns == 2) post([&] { QTest::mousePress(W.LinkageView, Qt::LeftButton, {}, At); });
        if (Turns >= 3 && Turns <= 6) Held.push_back(places());
        if (Turns == 4) post([&] { QTest::mouseMove(W.LinkageView, At + QPoint(6, 4)); });
        if (Turns == 6) post([&] { QTest::mouseRelease(W.LinkageView, Qt::LeftButton, {}, At + QPoint(6, 4)); });
        if (Turns == 7) AtRelease = places();
        if (Turns == 10) {
            Later = places();
            postClick(W.RunBtn);
        }
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(Held.size(), size_t(4));
    // Nothing but the dragged joint moves while the button is held; then the motion goes on.
    for (const TPlaces& P : Held) QCOMPARE(P, Held.front());
    QVERIFY(Later != AtRelease);
}

namespace {
/// What the document said while something was done: how often each signal came.
struct TSignals {
    int Positions = 0, Shape = 0, Selection = 0, Title = 0, Replacing = 0;
    explicit TSignals(TDocument& D) {
        QObject::connect(&D, &TDocument::positionsChanged, &D, [this] { ++Positions; });
        QObject::connect(&D, &TDocument::shapeChanged, &D, [this] { ++Shape; });
        QObject::connect(&D, &TDocument::selectionChanged, &D, [this] { ++Selection; });
        QObject::connect(&D, &TDocument::titleChanged, &D, [this] { ++Title; });
        QObject::connect(&D, &TDocument::contentReplacing, &D, [this] { ++Replacing; });
    }
};

struct TChange {
    const char* What;
    std::function<void(TForm1&)> Before;  ///< done before the signals are counted
    std::function<void(TForm1&)> Do;
    bool Positions, Shape, Selection, Title, Replacing;
};

const std::vector<TChange>& changes() {
    static const std::vector<TChange> Changes = {
        // The motion's own moves keep the shape.
        {"a step by hand", {}, [](TForm1& W) { W.StepByHand(+1); }, true, false, false, false, false},
        {"a drag",
         {},
         [](TForm1& W) {
             drag(W.LinkageView, {250, 200}, {200, 150});
         },
         true,
         true,
         false,
         true,
         false},
        {"an undo",
         [](TForm1& W) {
             drag(W.LinkageView, {250, 200}, {200, 150});
         },
         [](TForm1& W) { W.UndoEdit(); }, true, true, false, true, false},
        {"an edit of the editor",
         {},
         [](TForm1& W) {
             QVERIFY(W.ApplyEdit(W.Editor->AddJoint(true, {100, 100})).isEmpty());
         },
         true,
         true,
         false,
         true,
         false},
        {"a selection",
         {},
         [](TForm1& W) {
             W.SetSelection({{"Sw5"}, {}});
         },
         false,
         false,
         true,
         false,
         false},
        {"the same selection again",
         [](TForm1& W) {
             W.SetSelection({{"Sw5"}, {}});
         },
         [](TForm1& W) {
             W.SetSelection({{"Sw5"}, {}});
         },
         false, false, false, false, false},
        // The joint selected goes with the linkage it was in.
        {"a load",
         [](TForm1& W) {
             W.SetSelection({{"Sw5"}, {}});
         },
         [](TForm1& W) { W.LoadFile(sample("Jansen.stm")); }, true, true, true, true, true},
        {"a save",
         {},
         [](TForm1& W) {
             QTemporaryDir Dir;
             W.ExecFileDialog = [&](QFileDialog&) { return std::optional<QString>(Dir.filePath("saved.stm")); };
             QVERIFY(W.SaveClick());
         },
         true,
         false,
         false,
         true,
         false},
    };
    return Changes;
}
}  // namespace

void DocumentTest::signalsSayWhatChanged_data() {
    QTest::addColumn<int>("Change");
    for (size_t i = 0; i < changes().size(); ++i) QTest::newRow(changes()[i].What) << static_cast<int>(i);
}

void DocumentTest::signalsSayWhatChanged() {
    QFETCH(int, Change);
    TForm1& W = window();
    const TChange& C = changes()[static_cast<size_t>(Change)];
    if (C.Before) C.Before(W);
    TSignals Said(W.document());
    C.Do(W);
    QCOMPARE(Said.Positions > 0, C.Positions);
    QCOMPARE(Said.Shape > 0, C.Shape);
    QCOMPARE(Said.Selection > 0, C.Selection);
    QCOMPARE(Said.Title > 0, C.Title);
    QCOMPARE(Said.Replacing > 0, C.Replacing);
    // The title said is the window's.
    QCOMPARE(W.windowTitle(), W.document().DocumentTitle());
}

// A window of its own, without the program's form: a document, a view of it and a table of commands are all
// the gestures and the motion menus need; their edits are the document's undo steps.
void DocumentTest::featuresNeedOnlyTheDocumentAndTheView() {
    QWidget Window;
    Window.resize(460, 460);
    auto* View = new TLinkageView(&Window);
    View->setGeometry(0, 0, 457, 457);
    auto* Document = new TDocument(&Window);
    TLinkage& Linkage = Document->MakeLinkage();
    BuildDefaultLinkage(Linkage);
    View->SetLinkage(&Linkage);
    auto* Table = new TActionTable(Window);
    new TEditGestures(*Document, *View, *Table);
    AddMotionSettings(*Table, *Document, Window);
    QMenu Menu;
    Table->FillViewMenu(Menu);
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));

    const int Joints = Linkage.Connections.Count();
    QTest::mouseClick(View, Qt::RightButton, {}, {20, 20});
    Menu.popup(View->mapToGlobal(QPoint(20, 20)));
    QTRY_VERIFY(Menu.isVisible());
    Menu.findChild<QAction*>("AddFixedJoint")->trigger();
    Menu.hide();
    QCOMPARE(Linkage.Connections.Count(), Joints + 1);
    Menu.findChild<QAction*>("BindHalt")->trigger();
    QCOMPARE(Linkage.BindPolicy, TBindPolicy::Halt);
    Document->Undo();
    Document->Undo();
    QCOMPARE(Linkage.Connections.Count(), Joints);
    QCOMPARE(Linkage.BindPolicy, TBindPolicy::Stretch);
    View->SetLinkage(nullptr);
    delete Document;
}

QTEST_MAIN(DocumentTest)
#include "DocumentTest.moc"
