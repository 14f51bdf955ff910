#pragma once
// velkor-convert run from bash, as a user runs it from a shell.
#include <gtest/gtest.h>
#include <QProcess>
#include <QString>

#include <string>

namespace velkor::test {

struct ShellRun {
    int status = -1;
    std::string out, err;
};

// Runs a bash script in dir with $TOOL set to velkor-convert.
inline ShellRun Shell(const QString& dir, const QString& script) {
    QProcess process;
    process.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOOL", VELKOR_CONVERT);
    process.setProcessEnvironment(env);
    process.start("bash", {"-c", "set -u\n" + script});
    EXPECT_TRUE(process.waitForFinished(120000)) << script.toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

// An export of n records whose waypoint IDs start with tag; converts to n lines.
inline QString MakeExport(const QString& dir, const QString& name, const QString& tag, int n) {
    const ShellRun made = Shell(
        dir,
        QString("for i in $(seq 1 %1); do printf '1,T,o,1,1,49.5,8.5,Multi,Large,%2%s\\r\\n' $i; done > %3")
            .arg(n)
            .arg(tag, name));
    EXPECT_EQ(made.status, 0) << made.err;
    return name;
}

}  // namespace velkor::test
