// A job that runs off the UI thread, with its progress and a way to stop it: a sweep of a large linkage takes
// seconds, and the window goes on meanwhile. The job works on its own copy of what it needs (plain numbers,
// never the linkage shown) and hands its result back on the UI thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

#include "analysis/Sweep.h"

class QTimer;

class TBackgroundJob : public QObject {
public:
    /// What the job does on its thread: it reports to and checks the control it is given, and returns what
    /// is to run on the UI thread once it is over (a cancelled job's is never run). It works only on what it
    /// holds itself: a cancelled job's thread may outlive the job and whoever started it.
    using TWork = std::function<std::function<void()>(const TSweepControl&)>;

    explicit TBackgroundJob(QObject* Parent);
    /// Cancels the job running, if any (its thread is not waited for).
    ~TBackgroundJob() override;

    /// Starts Work on a thread of its own, the job running before stopped first. A failure's message goes to
    /// Failed, on the UI thread.
    void Start(TWork Work, std::function<void(const QString&)> Failed = {});
    /// Stops the job running: its result is dropped. Never waits: the job's thread is asked to stop and left
    /// to end on its own at its next check, whatever it is doing.
    void Cancel();
    /// The jobs' threads that are still on their way, cancelled ones too: a program that ends with some need
    /// not (and should not) wait for them.
    static int ThreadsRunning();
    /// What a program's main returns once its window has closed: Status, or, while jobs' threads are still on
    /// their way, an end right here with Status (output flushed), rather than wait for them or tear down what
    /// they run beside.
    static int EndProgram(int Status);
    bool Running() const { return static_cast<bool>(Shared_); }
    /// The fraction the running job has done, 0..1.
    double Progress() const;
    /// Milliseconds since the running job started.
    qint64 Elapsed() const;
    /// Waits for the running job and hands its result over now; false when it takes longer than Milliseconds.
    bool Wait(int Milliseconds);

    /// Called on the UI thread as the job goes on and once it is over (Running() false then).
    std::function<void()> OnProgress;

private:
    struct TShared;
    void poll();
    void finish();

    std::shared_ptr<TShared> Shared_;
    std::thread Thread_;
    QTimer* Poll_;
    std::function<void(const QString&)> Failed_;
};
