#pragma once

// Where the built application bundles lie: "<build dir>/<ProductName>.app/Contents/", beside the programs, one
// folder above the test executable's folder. contentsFolder() is edition 4's; ZEL_BUNDLE_CONTENTS names another one.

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

} // namespace bundletest
