// The sample linkage files shipped beside Morvane3: each loads and, run for a full turn of the
// crank, shows what it is there to show.
#include <QTest>
#include <string>

#include "linkage/model/Linkage.h"
#include "motion/Motion.h"

namespace {

std::unique_ptr<TLinkage> loadSample(const char* Name) {
    auto L = std::make_unique<TLinkage>();
    if (!L->LoadFromFile(std::string(MORVANE_APP_DIR) + "/" + Name)) return nullptr;
    return L;
}

const TConnection* lastJoint(const TLinkage& L, int Rod) {
    return L.FindConnection(L.Rods[Rod]->Connections.back().view());
}
const TConnection* firstJoint(const TLinkage& L, int Rod) {
    return L.FindConnection(L.Rods[Rod]->Connections.front().view());
}

/// How far rod Rod's joints stand apart beyond (or short of) its Length, at worst, over Steps steps;
/// also collects the messages the steps raised.
double worstStretch(TLinkage& L, int Rod, int Steps, std::vector<std::string>& Messages) {
    double Worst = 0;
    for (int i = 0; i < Steps; ++i) {
        StepMotion(L, 1, [&](const std::string& M) { Messages.push_back(M); });
        const extended Apart = PointDistance(firstJoint(L, Rod)->Position, lastJoint(L, Rod)->Position);
        Worst = std::max(Worst, std::abs(static_cast<double>(Apart - L.Rods[Rod]->Length)));
    }
    return Worst;
}

}  // namespace

class SamplesTest : public QObject {
    Q_OBJECT
private slots:
    void wiperIsTheDefaultLinkage();
    void crankRockerTracesItsCouplerJoint();
    void closingChainClosesAllTheWayRound();
    void deadPointStretchesTheCoupler();
    void rockingRocksBetweenItsBindPointsWithReverse();
};

void SamplesTest::wiperIsTheDefaultLinkage() {
    auto L = loadSample("Wiper.stm");
    QVERIFY(L);
    auto D = MakeDefaultLinkage();
    QCOMPARE(L->Rods.size(), D->Rods.size());
    QCOMPARE(L->Connections.Count(), D->Connections.Count());
    for (int i = 0; i < D->Connections.Count(); ++i) {
        QCOMPARE(L->Connections.Strings(i), D->Connections.Strings(i));
        QVERIFY(L->Connections.Objects(i)->Position == D->Connections.Objects(i)->Position);
    }
}

void SamplesTest::crankRockerTracesItsCouplerJoint() {
    auto L = loadSample("CrankRocker.stm");
    QVERIFY(L);
    QCOMPARE(L->Rods.size(), size_t(3));
    QCOMPARE(int(L->Rods[0]->Force->Kind), 1);
    const TConnection* Coupler = lastJoint(*L, 1);
    QCOMPARE(int(Coupler->Kind), 2);
    std::vector<std::string> Messages;
    // The crank turns all the way round and the coupler never stretches.
    QVERIFY(worstStretch(*L, 1, 362, Messages) < 1e-6);
    QVERIFY(Messages.empty());
    QVERIFY(Coupler->TraceClosed);
    QVERIFY(Coupler->Trace.size() > 300);
}

void SamplesTest::closingChainClosesAllTheWayRound() {
    auto L = loadSample("ClosingChain.stm");
    QVERIFY(L);
    QCOMPARE(L->Rods.size(), size_t(5));
    QCOMPARE(L->Rods[3]->Connections.size(), size_t(2));
    QCOMPARE(L->Rods[4]->Connections.size(), size_t(2));
    const TConnection* Closing = lastJoint(*L, 4);
    QCOMPARE(Closing, lastJoint(*L, 3));
    QCOMPARE(int(Closing->Kind), 2);
    QCOMPARE(int(firstJoint(*L, 4)->Kind), 0);
    std::vector<std::string> Messages;
    QVERIFY(worstStretch(*L, 3, 362, Messages) < 1e-6);
    QVERIFY(Messages.empty());
    QVERIFY(PointDistance(firstJoint(*L, 4)->Position, Closing->Position) - L->Rods[4]->Length < 1e-6L);
    QVERIFY(Closing->TraceClosed);
}

void SamplesTest::deadPointStretchesTheCoupler() {
    auto L = loadSample("DeadPoint.stm");
    QVERIFY(L);
    QCOMPARE(L->Rods.size(), size_t(3));
    std::vector<std::string> Messages;
    // Past the dead points the coupler's joints stand well apart; a full turn brings it back together.
    QVERIFY(worstStretch(*L, 1, 180, Messages) > 20);
    worstStretch(*L, 1, 180, Messages);
    QVERIFY(std::abs(static_cast<double>(PointDistance(firstJoint(*L, 1)->Position, lastJoint(*L, 1)->Position) -
                                         L->Rods[1]->Length)) < 1e-6);
    QVERIFY(Messages.empty());
}

void SamplesTest::rockingRocksBetweenItsBindPointsWithReverse() {
    auto L = loadSample("Rocking.stm");
    QVERIFY(L);
    QCOMPARE(L->Rods.size(), size_t(3));
    QVERIFY(L->BindPolicy == TBindPolicy::Reverse);  // the file holds its bind handling
    QVERIFY(L->MotionType == TMotionType::FourBarStages);
    std::vector<const TConnection*> Traced;
    for (int i = 0; i < L->Connections.Count(); ++i)
        if (L->Connections.Objects(i)->Kind == 2) Traced.push_back(L->Connections.Objects(i));
    QCOMPARE(Traced.size(), size_t(3));
    TStepOptions Options;
    std::vector<std::string> Messages;
    Options.ShowMessage = [&](const std::string& M) { Messages.push_back(M); };
    int Reversals = 0;
    double Worst = 0;
    for (int i = 0; i < 2000; ++i) {
        const TStepResult R = StepLinkage(*L, Options);
        QVERIFY(R.Outcome != TStepResult::TOutcome::Locked);
        if (R.Outcome == TStepResult::TOutcome::Reversed) ++Reversals;
        Options.Direction = R.Direction;
        const extended Apart = PointDistance(firstJoint(*L, 1)->Position, lastJoint(*L, 1)->Position);
        Worst = std::max(Worst, std::abs(static_cast<double>(Apart - L->Rods[1]->Length)));
    }
    // It rocks (never going all the way round), the coupler never stretches, and every traced path
    // closes after one cycle: about twice the swing between the bind points, well short of a whole turn.
    QVERIFY(Reversals >= 8);
    QVERIFY(Worst < 1e-6);
    QVERIFY(Messages.empty());
    for (const TConnection* C : Traced) {
        QVERIFY2(C->TraceClosed, C->Name.c_str());
        QVERIFY(C->Trace.size() > 100 && C->Trace.size() < 2000 / 4);
    }
    const double Swing = 2000.0 / Reversals;
    QVERIFY(Swing > 60 && Swing < 180);
}

QTEST_APPLESS_MAIN(SamplesTest)
#include "SamplesTest.moc"
