// The forces in the window: the mechanics in the linkage panel (the rods' mass columns, the units,
// gravity and speed boxes and the loads table), every change one undo step that undo and redo take back
// and put back exactly, a refused value leaving the linkage alone; and View > Show forces, off at start,
// drawing nothing until it is on. The mechanics close to their heading for a linkage without any.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

#include "AppFixture.h"
#include "app/DisplayPrecision.h"
#include "app/ForcesOverlay.h"
#include "app/LinkagePanel.h"
#include "app/LinkageTables.h"
#include "app/MechanicsPanel.h"
#include "app/PlotWindow.h"
#include "app/ReportPanel.h"
#include "dynamics/Kinetostatics.h"
#include "tests/linkage/LinkageSnapshot.h"

class ForcesWindowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { dropModalAnswers(); }
    void mechanicsInThePanel();
    void mechanicsOpenWithTheLinkage();
    void refusedMechanicsChangeNothing();
    void showForcesOffDrawsNothing();
    void plotsOfTheForces();
    void reportHasTheForcesOnceThereAreMasses();
};

namespace {
const QString kJansen = QString(MORVANE_APP_DIR) + "/Jansen.stm";

TLinkagePanel& openPanel(TForm1& W) {
    if (!LinkagePanelOf(W) || !LinkagePanelOf(W)->open()) ToggleLinkagePanel(W);
    return *LinkagePanelOf(W);
}

void type(QLineEdit* Edit, const QString& Text) {
    Edit->setText(Text);
    emit Edit->editingFinished();
}

QAction* item(TForm1& W, const char* Name) { return W.ViewMenu->findChild<QAction*>(Name); }

QImage frame(TForm1& W) {
    W.LinkageView->repaint();
    return W.LinkageView->frame().copy();
}
}  // namespace

void ForcesWindowTest::mechanicsInThePanel() {
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    W.LoadFile(kJansen);
    TLinkagePanel& P = openPanel(W);
    TMechanicsPart& M = *P.Mechanics;
    const auto cell = [&](int Row, TRodColumn Column, const char* Text) {
        QVERIFY(P.Rods->setData(P.Rods->index(Row, static_cast<int>(Column)), Text, Qt::EditRole));
    };
    const struct {
        const char* What;
        std::function<void()> Edit;
    } cases[] = {
        {"mass", [&] { cell(0, TRodColumn::Mass, "0.25"); }},
        {"centre", [&] { cell(1, TRodColumn::Centre, "100, 200.5"); }},
        {"inertia", [&] { cell(1, TRodColumn::Inertia, "0.01"); }},
        {"unit",
         [&] {
             M.UnitBox->setCurrentIndex(2);
             emit M.UnitBox->activated(2);
         }},
        {"model unit", [&] { type(M.ModelUnitEdit, "0.001"); }},
        {"gravity", [&] { type(M.GravityEdit, " 0, 9.81 "); }},
        {"rpm", [&] { type(M.RpmEdit, "30"); }},
        {"add force",
         [&] {
             W.SetSelection({{"C"}, {}});
             QTest::mouseClick(M.AddForceButton, Qt::LeftButton);
         }},
        {"add torque",
         [&] {
             W.SetSelection({{}, {2}});
             QTest::mouseClick(M.AddTorqueButton, Qt::LeftButton);
         }},
        {"load's x",
         [&] {
             QVERIFY(M.LoadsView->rowCount() >= 1);
             M.LoadsView->item(0, 2)->setText("-12.5");
         }},
    };
    for (const auto& c : cases) {
        const std::string before = SavedBytes(*W.Linkage);
        const int steps = W.UndoStack->index();
        c.Edit();
        if (QTest::currentTestFailed()) QFAIL(c.What);
        QVERIFY2(P.Refusal->text().isEmpty(), qPrintable(QString(c.What) + ": " + P.Refusal->text()));
        QVERIFY2(W.UndoStack->index() == steps + 1, c.What);
        const std::string after = SavedBytes(*W.Linkage);
        QVERIFY2(after != before, c.What);
        W.UndoEdit();
        QVERIFY2(SavedBytes(*W.Linkage) == before, c.What);
        W.RedoEdit();
        QVERIFY2(SavedBytes(*W.Linkage) == after, c.What);
    }
    QCoreApplication::processEvents();
    P.Refresh();
    // The panel shows the values as they are, exactly.
    QCOMPARE(M.GravityEdit->text(), QString("0, 9.81"));
    QCOMPARE(M.LoadsView->rowCount(), 2);
    QCOMPARE(M.LoadsView->item(0, 0)->text(), QString("force"));
    QCOMPARE(M.LoadsView->item(0, 1)->text(), QString("C"));
    QCOMPARE(M.LoadsView->item(0, 2)->text(), QString("-12.5"));
    QCOMPARE(M.LoadsView->item(1, 0)->text(), QString("torque"));
    QCOMPARE(QString::fromStdString(P.Rods->CellText(0, static_cast<int>(TRodColumn::Mass))), QString("0.25"));
    // Removing the loads selected is one step too.
    M.LoadsView->selectRow(1);
    const int steps = W.UndoStack->index();
    QTest::mouseClick(M.RemoveLoadButton, Qt::LeftButton);
    QCOMPARE(W.UndoStack->index(), steps + 1);
    QCOMPARE(W.Linkage->Mechanics.Loads.size(), size_t(1));
}

// The mechanics stay closed to their heading for a linkage without any, so that the tables above keep the
// panel's height at the window's designed size; the heading opens and closes them, and a linkage loaded
// with mechanics shows them open.
void ForcesWindowTest::mechanicsOpenWithTheLinkage() {
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    W.LoadFile(kJansen);
    TLinkagePanel& P = openPanel(W);
    TMechanicsPart& M = *P.Mechanics;
    const auto rowsShown = [](const QTableView* V) {
        return V->viewport()->height() / V->verticalHeader()->defaultSectionSize();
    };
    QTRY_VERIFY(P.JointsView->isVisible());
    QVERIFY(!M.open() && !M.Toggle->isChecked() && !M.LoadsView->isVisible());
    const int Joints = rowsShown(P.JointsView);
    const int Rods = rowsShown(P.RodsView);
    QVERIFY2(Joints >= 6 && Rods >= 6, qPrintable(QString("%1 joints, %2 rods").arg(Joints).arg(Rods)));
    QTest::mouseClick(M.Toggle, Qt::LeftButton);
    QVERIFY(M.open() && M.Toggle->isChecked());
    QTRY_VERIFY(M.LoadsView->isVisible());
    QTRY_VERIFY(rowsShown(P.JointsView) < Joints);
    QTest::mouseClick(M.Toggle, Qt::LeftButton);
    QVERIFY(!M.open());
    QTRY_COMPARE(rowsShown(P.JointsView), Joints);

    // An edit of the mechanics leaves the part as the user has it; loading the file it makes opens it, and a
    // linkage made anew, without mechanics, closes it again.
    TMechanics m = W.Linkage->Mechanics;
    m.Gravity = {0, 9.81L};
    QVERIFY(W.ApplyEdit(W.Editor->SetMechanics(m, "Gravity")).isEmpty());
    P.Refresh();
    QVERIFY(!M.open());
    QTemporaryDir Dir;
    const QString File = Dir.filePath("loaded.stm");
    W.Linkage->SaveToFile(File.toStdString());
    W.LoadFile(File);
    P.Refresh();
    QVERIFY(M.open() && M.Toggle->isChecked());
    QCOMPARE(M.GravityEdit->text(), QString("0, 9.81"));
    W.NewLinkage();
    P.Refresh();
    QVERIFY(!M.open());
}

void ForcesWindowTest::refusedMechanicsChangeNothing() {
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    W.LoadFile(kJansen);
    TLinkagePanel& P = openPanel(W);
    TMechanicsPart& M = *P.Mechanics;
    const std::string before = SavedBytes(*W.Linkage);
    const int steps = W.UndoStack->index();
    const struct {
        std::function<void()> Edit;
        const char* Reason;
    } cases[] = {
        {[&] { type(M.RpmEdit, "fast"); }, "\"fast\" is not a number"},
        {[&] { type(M.GravityEdit, "9.81"); }, "Type two numbers as x, y"},
        {[&] { type(M.ModelUnitEdit, "-1"); }, "A model unit of -1 is not above 0"},
        {[&] {
             W.SetSelection({});
             QTest::mouseClick(M.AddForceButton, Qt::LeftButton);
         },
         "Select the joint the force acts on"},
        {[&] {
             QVERIFY(P.Rods->setData(P.Rods->index(0, static_cast<int>(TRodColumn::Mass)), "-2", Qt::EditRole) ==
                     false);
         },
         "A mass of -2 kg is below 0"},
    };
    for (const auto& c : cases) {
        c.Edit();
        QCOMPARE(P.Refusal->text(), QString(c.Reason));
        QCOMPARE(W.UndoStack->index(), steps);
        QVERIFY(SavedBytes(*W.Linkage) == before);
    }
}

void ForcesWindowTest::showForcesOffDrawsNothing() {
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    QAction* Show = item(W, "ShowForces");
    QVERIFY(Show && Show->isCheckable() && !Show->isChecked());
    const QImage plain = frame(W);
    // Masses and gravity alone draw nothing while Show forces is off.
    for (auto& rod : W.Linkage->Rods) rod->Mechanics.Mass = 1;
    W.Linkage->Mechanics.Gravity = {0, 9.81L};
    QCOMPARE(frame(W), plain);
    Show->trigger();
    QVERIFY(Show->isChecked());
    const QImage shown = frame(W);
    QVERIFY(shown != plain);
    auto* overlay = W.findChild<TForcesOverlay*>("ForcesOverlay");
    QVERIFY(overlay && overlay->notAvailable().empty());
    Show->trigger();
    QCOMPARE(frame(W), plain);
    // A load shows as an arrow whatever Show forces says.
    W.Linkage->Mechanics.Loads.push_back({TLoadKind::Force, "Sw3", {0, -50}, 0});
    QVERIFY(frame(W) != plain);
}

// With masses the plot window offers the driver torque, the input power and every pin's force, and draws
// them as the core works them out over the sweep.
void ForcesWindowTest::plotsOfTheForces() {
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    W.LoadFile(QString(MORVANE_APP_DIR) + "/CrankSlider.stm");
    item(W, "PlotsAction")->trigger();
    auto* Plots = W.findChild<TPlotWindow*>("PlotWindow");
    QVERIFY(Plots && Plots->WaitForCurves(60000));
    QVERIFY(!Plots->Find("Driver torque"));  // no masses, no loads: no forces offered
    TMechanics m = W.Linkage->Mechanics;
    m.Gravity = {0, 9.81L};
    m.Rpm = 100;
    QVERIFY(W.ApplyEdit(W.Editor->SetRodMass(1, 2)).isEmpty());
    QVERIFY(W.ApplyEdit(W.Editor->SetMechanics(m, "Gravity")).isEmpty());
    QTRY_VERIFY(Plots->Find("Driver torque"));
    for (const char* Name : {"Driver torque", "Input power", "Pin S force y"}) {
        const std::optional<size_t> I = Plots->Find(Name);
        QVERIFY2(I, Name);
        Plots->SetChecked(*I, true);
    }
    QVERIFY(Plots->WaitForCurves(60000));
    const TSweepCurves& curves = *Plots->curves();
    const std::vector<size_t> shown = Plots->checked();
    const TKinematicModel model(*W.Linkage);
    TKinetostatics forces(*W.Linkage, model);
    std::vector<TQuantity> picked;
    for (const size_t i : shown) picked.push_back(Plots->quantities()[i]);
    const TSweepCurves expected = SweepCurves(model, picked, 1, {}, &forces);
    QCOMPARE(curves.X.size(), size_t(361));
    for (size_t q = 0; q < picked.size(); ++q) {
        if (!IsForce(picked[q].Kind)) continue;
        QVERIFY(curves.Values[q] == expected.Values[q]);
        QVERIFY(
            std::all_of(curves.Values[q].begin(), curves.Values[q].end(), [](const auto& V) { return V.has_value(); }));
    }
}

// The report window gains its forces part with the first mass, and shows the core's figures.
void ForcesWindowTest::reportHasTheForcesOnceThereAreMasses() {
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    W.LoadFile(QString(MORVANE_APP_DIR) + "/CrankSlider.stm");
    item(W, "ReportAction")->trigger();
    auto* Report = W.findChild<TReportPanel*>("ReportPanel");
    QVERIFY(Report && Report->WaitForReport(60000));
    const auto headings = [&] {
        QStringList titles;
        for (int i = 0; i < Report->Tree->topLevelItemCount(); ++i) titles << Report->Tree->topLevelItem(i)->text(0);
        return titles;
    };
    QVERIFY(!headings().contains("Forces"));
    QVERIFY(W.ApplyEdit(W.Editor->SetRodMass(1, 2)).isEmpty());
    QTRY_VERIFY(headings().contains("Forces"));
    QVERIFY(Report->WaitForReport(60000));
    const QTreeWidgetItem* forces = Report->Tree->topLevelItem(static_cast<int>(headings().indexOf("Forces")));
    QVERIFY(forces && forces->childCount() > 0);
    QCOMPARE(forces->child(0)->text(0), QString("Driver torque"));
    const TLinkageReport expected = MakeLinkageReport(TReportInput(*W.Linkage));
    const int digits = TDisplayPrecision::Instance().Digits();  // the window's lines, to its precision
    QVERIFY(expected.Forces);
    QCOMPARE(forces->child(0)->child(0)->text(0),
             QString::fromStdString("peak " + DisplayText(expected.Forces->PeakTorque, digits) + " N m at crank " +
                                    DisplayText(expected.Forces->PeakTorqueAt, digits) + "\u00b0"));
}

QTEST_MAIN(ForcesWindowTest)
#include "ForcesWindowTest.moc"
