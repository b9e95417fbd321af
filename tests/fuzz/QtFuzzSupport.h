#pragma once

// For the targets that run program code: the application object the platform layer needs, made once, with the
// offscreen platform and scripted dialogs (a dialog the program raises is answered as not expected).

#include "platform/Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <cstdlib>
#include <memory>

namespace fuzz {

// withWindows: a QApplication (dialogs, fonts), else a QCoreApplication.
inline void startApplication(bool withWindows = false)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app = withWindows ? std::make_unique<QApplication>(argc, argv)
                                                               : std::make_unique<QCoreApplication>(argc, argv);
    plat::DialogScript::onUnexpected([](const std::string&) {});
}

// A template for a QTemporaryDir in memory (/dev/shm) when there is one: a file written for every input then
// costs no disk flush.
inline QString scratchTemplate(const char* target)
{
    const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + "/" + target + "-XXXXXX";
}

} // namespace fuzz
