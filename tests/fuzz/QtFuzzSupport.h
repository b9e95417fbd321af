#pragma once

// For the targets that run program code: the application object the platform layer needs, made once, with the
// offscreen platform and scripted dialogs (a dialog the program raises is answered as not expected).

#include "platform/Dialogs.h"

#include <QApplication>

#include <cstdlib>

namespace fuzz {

inline void startApplication()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    plat::DialogScript::onUnexpected([](const std::string&) {});
}

} // namespace fuzz
