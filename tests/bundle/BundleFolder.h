#pragma once

// Where the built application bundle lies: "<build dir>/Zelmora v3.1.app/Contents/", one folder above the
// test executable's folder; ZEL_BUNDLE_CONTENTS names another one.

#include <QCoreApplication>
#include <QDir>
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

} // namespace bundletest
