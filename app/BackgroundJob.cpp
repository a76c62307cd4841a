/*
 * Runs one job at a time on its own thread and brings the outcome back to the thread that owns the
 * object. Worker and object share one state block: the worker fills in its result or error and
 * sets Done last, while a 30 ms timer polls for Done, joins the thread and runs the handover. The
 * timer needs a running event loop; Wait hands over without one.
 */
#include "app/BackgroundJob.h"

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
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
    // Joins the previous thread first: assigning to a std::thread that is still joinable
    // terminates the program.
    Cancel();
    auto shared = std::make_shared<TShared>();
    shared->Clock.start();
    Shared_ = shared;
    Failed_ = std::move(Failed);
    Thread_ = std::thread([shared, Work = std::move(Work)] {
        TSweepControl control;
        control.Cancel = &shared->Cancel;
        control.Progress = [&shared](double F) { shared->Progress.store(F, std::memory_order_relaxed); };
        // An exception leaving the thread function would terminate the program. A cancelled sweep
        // leaves both Error and Deliver empty.
        try {
            shared->Deliver = Work(control);
        } catch (const TSweepCancelled&) {
        } catch (const std::exception& e) {
            shared->Error = e.what();
        } catch (...) {
            shared->Error = "the job failed";
        }
        // The release pairs with the acquire loads of Done, making the plain fields Deliver and
        // Error readable once it is seen.
        shared->Done.store(true, std::memory_order_release);
    });
    Poll_->start();
}

void TBackgroundJob::Cancel() {
    if (!Shared_) return;
    Shared_->Cancel.store(true);
    // A sweep checks between samples: the thread ends within one placement of the linkage.
    if (Thread_.joinable()) Thread_.join();
    Shared_.reset();
    Poll_->stop();
    if (OnProgress) OnProgress();
}

double TBackgroundJob::Progress() const { return Shared_ ? Shared_->Progress.load(std::memory_order_relaxed) : 1; }

qint64 TBackgroundJob::Elapsed() const { return Shared_ ? Shared_->Clock.elapsed() : 0; }

bool TBackgroundJob::Wait(int Milliseconds) {
    QElapsedTimer clock;
    clock.start();
    // Done is tested before the time, so Wait(0) succeeds on a finished job; a timeout leaves the
    // job running.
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
    // Emptying Shared_ before the callbacks makes Running() false in them and lets Deliver start
    // another job.
    const std::shared_ptr<TShared> shared = std::move(Shared_);
    Poll_->stop();
    if (!shared->Cancel.load()) {
        if (!shared->Error.empty() && Failed_) Failed_(QString::fromStdString(shared->Error));
        if (shared->Deliver) shared->Deliver();
    }
    if (OnProgress) OnProgress();
}
