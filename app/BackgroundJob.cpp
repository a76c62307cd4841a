/*
 * Runs a job's work on its own thread and brings the outcome back to the UI thread. Start creates
 * a TShared block that the job object and the thread both hold; the thread leaves its result
 * closure or error text there and sets Done. A 30 ms timer, or a caller in Wait, sees Done and
 * goes through finish, which joins the thread and runs the closure. Cancel drops the object's hold
 * and detaches the thread, whose own hold keeps the block alive until it ends.
 */
#include "app/BackgroundJob.h"

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

struct TBackgroundJob::TShared {
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Done{false};
    std::atomic<double> Progress{0};
    std::function<void()> Deliver;  ///< written by the job before Done, read after
    std::string Error;
    QElapsedTimer Clock;
};

namespace {
std::atomic<int> threadsRunning{0};
}  // namespace

int TBackgroundJob::ThreadsRunning() { return threadsRunning.load(); }

int TBackgroundJob::EndProgram(int Status) {
    if (ThreadsRunning() == 0) return Status;
    // _Exit skips static destructors and stream clean-up, so buffered output has to be flushed
    // first.
    std::fflush(nullptr);
    std::_Exit(Status);
}

TBackgroundJob::TBackgroundJob(QObject* Parent) : QObject(Parent), Poll_(new QTimer(this)) {
    Poll_->setInterval(30);
    connect(Poll_, &QTimer::timeout, this, [this] { poll(); });
}

TBackgroundJob::~TBackgroundJob() {
    // Whoever listens may be gone already: nobody is told.
    OnProgress = nullptr;
    Cancel();
}

void TBackgroundJob::Start(TWork Work, std::function<void(const QString&)> Failed) {
    Cancel();
    auto shared = std::make_shared<TShared>();
    shared->Clock.start();
    Shared_ = shared;
    Failed_ = std::move(Failed);
    ++threadsRunning;
    Thread_ = std::thread([Shared = std::move(shared), Work = std::move(Work)]() mutable {
        // Counted until the very end: what the job holds goes first, on this thread.
        struct TCounted {
            ~TCounted() { --threadsRunning; }
        } const counted;
        // Locals are destroyed in reverse order, so moving the captures here releases them before
        // counted lowers the number.
        const std::shared_ptr<TShared> shared = std::move(Shared);
        const TWork work = std::move(Work);
        TSweepControl control;
        control.Cancel = &shared->Cancel;
        control.Progress = [&shared](double F) { shared->Progress.store(F, std::memory_order_relaxed); };
        try {
            shared->Deliver = work(control);
        } catch (const TSweepCancelled&) {
        } catch (const std::exception& e) {
            shared->Error = e.what();
        } catch (...) {
            shared->Error = "the job failed";
        }
        // The release pairs with the acquire in poll and Wait: whoever sees Done also sees Deliver
        // and Error, which are plain fields.
        shared->Done.store(true, std::memory_order_release);
    });
    Poll_->start();
}

void TBackgroundJob::Cancel() {
    if (!Shared_) return;
    Shared_->Cancel.store(true);
    // A sweep checks between samples, but one placement of a huge linkage can take long: the thread ends on
    // its own, holding what it needs, and the window goes on at once.
    if (Thread_.joinable()) Thread_.detach();
    Shared_.reset();
    Poll_->stop();
    if (OnProgress) OnProgress();
}

double TBackgroundJob::Progress() const { return Shared_ ? Shared_->Progress.load(std::memory_order_relaxed) : 1; }

qint64 TBackgroundJob::Elapsed() const { return Shared_ ? Shared_->Clock.elapsed() : 0; }

bool TBackgroundJob::Wait(int Milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (Shared_ && !Shared_->Done.load(std::memory_order_acquire)) {
        if (clock.elapsed() > Milliseconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    finish();
    return true;
}

void TBackgroundJob::poll() {
    if (!Shared_) return Poll_->stop();
    if (Shared_->Done.load(std::memory_order_acquire)) return finish();
    if (OnProgress) OnProgress();
}

void TBackgroundJob::finish() {
    if (!Shared_) return;
    if (Thread_.joinable()) Thread_.join();
    // Emptied before the callbacks run, so Running() is already false in them and Deliver may
    // itself call Start.
    const std::shared_ptr<TShared> shared = std::move(Shared_);
    Poll_->stop();
    if (!shared->Cancel.load()) {
        if (!shared->Error.empty() && Failed_) Failed_(QString::fromStdString(shared->Error));
        if (shared->Deliver) shared->Deliver();
    }
    if (OnProgress) OnProgress();
}
