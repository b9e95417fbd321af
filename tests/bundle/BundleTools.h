#pragma once

// Runs one of the tools that make the bundle's data ("<build dir>/bundle/<tool>") the way the build runs it.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace bundletest {

struct ToolRun
{
    bool started = false;
    int exitCode = -1;
    QString output; // standard output and error together
};

inline QString toolPath(const QString& tool)
{
    return QDir(QCoreApplication::applicationDirPath() + "/../bundle").absoluteFilePath(tool);
}

inline ToolRun runTool(const QString& tool, const QStringList& arguments)
{
    ToolRun run;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(toolPath(tool), arguments);
    if (!process.waitForStarted(60000)) return run;
    run.started = true;
    // A generous bound for a loaded machine, well under the test runner's; the tools take well under a second.
    const bool ended = process.waitForFinished(60000);
    if (!ended) {
        process.kill();
        process.waitForFinished(30000);
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    if (!ended) run.output += "\n" + tool + " did not end within 60 s";
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

} // namespace bundletest
