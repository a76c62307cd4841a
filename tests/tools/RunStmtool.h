// Runs the built stmtool binary and keeps what it said.
#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <string>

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
