#pragma once

// Where the built application bundles lie: "<build dir>/<ProductName>.app/Contents/", beside the programs, one
// folder above the test executable's folder. contentsFolder() is edition 4's; ZEL_BUNDLE_CONTENTS names another one.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace bundletest {

inline QString contentsFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("ZEL_BUNDLE_CONTENTS");
    if (!fromEnvironment.isEmpty()) return QDir(fromEnvironment).absolutePath() + "/";
    return QDir(QCoreApplication::applicationDirPath() + "/../Zelmora v3.1.app/Contents").absolutePath() + "/";
}

inline QString contentsPath(const QString& relative)
{
    return contentsFolder() + relative;
}

// The build folder that holds the programs and their bundles.
inline QString programFolder()
{
    return QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath() + "/";
}

// The "Contents" folder of the bundle built for an edition, by its product name ("Varnolo v12.2").
inline QString editionContents(const QString& productName)
{
    return programFolder() + productName + ".app/Contents/";
}

// Copies a folder with everything in it; false when a part could not be copied.
inline bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to)) return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString target = to + "/" + QDir(from).relativeFilePath(info.filePath());
        if (info.isDir() ? !QDir().mkpath(target) : !QFile::copy(info.filePath(), target)) return false;
    }
    return true;
}

// Starts a built program for a user whose home is home (its Documents folder made), off screen, its output
// dropped and its errors passed on.
inline void startProgram(QProcess& process, const QString& program, const QString& home)
{
    QDir().mkpath(home + "/Documents");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.remove("XDG_CONFIG_HOME"); // the Documents folder is the one in HOME
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, {});
}

} // namespace bundletest
