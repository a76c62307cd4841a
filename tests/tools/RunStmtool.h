// Runs the built stmtool binary and keeps what it said, or stops it with Ctrl-C.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

struct StmtoolResult {
    int Status = -1;  ///< the exit status, -1 when the program crashed
    std::string Out;
    std::string Err;
    /// Standard output read as a JSON object; a parse failure fails the test.
    QJsonObject Json() const {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(Out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << Out;
        return doc.object();
    }
};

inline StmtoolResult RunStmtool(const QStringList& Arguments) {
    QProcess p;
    p.start(STMTOOL_PATH, Arguments);
    EXPECT_TRUE(p.waitForFinished(60000));
    StmtoolResult r;
    r.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput().toStdString();
    r.Err = p.readAllStandardError().toStdString();
    return r;
}

/// True once the process has a handler of its own for SIGINT (its run or search is under way).
inline bool CatchesInterrupt(qint64 Pid) {
    std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (SIGINT - 1)) & 1;
    }
    return false;
}

/// Starts stmtool with Arguments, presses Ctrl-C (SIGINT) once its run or search is under way, and checks
/// that it stops as it should: exit status 130, nothing on standard output, "interrupted" on stderr.
inline void ExpectCtrlCStops(const QStringList& Arguments) {
    QProcess p;
    p.start(STMTOOL_PATH, Arguments);
    ASSERT_TRUE(p.waitForStarted());
    // Waits (without a time limit of its own: the test's timeout bounds it) for the run to begin, or for the
    // program to end without one (its state is only brought up to date by a wait).
    while (!CatchesInterrupt(p.processId()) && !p.waitForFinished(5)) {
    }
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130);
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    EXPECT_NE(p.readAllStandardError().indexOf("interrupted"), -1);
}
