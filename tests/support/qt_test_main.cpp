// Test entry point for suites that need Qt: a QApplication exists before any test runs, with the program's own
// fonts (those of the bundle built beside the tests) and painting as the program has them, and a dialog that a test did
// not script fails that test even where the program catches the exception it throws.
#include "platform/Application.h"
#include "platform/BandedScrollBars.h"
#include "platform/Dialogs.h"
#include "platform/FontSetUp.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::paintWithOneHelperThread();
    plat::paintScrollBarsInBands();
    plat::FontSetUp::registerFonts("../Zelmora v3.1.app/Contents/Fonts");
    plat::FontSetUp::useSystemFace();
    ::testing::InitGoogleTest(&argc, argv);
    plat::DialogScript::onUnexpected([](const std::string& what) { ADD_FAILURE() << "Unexpected dialog: " << what; });
    return RUN_ALL_TESTS();
}

// LeakSanitizer crashes while it scans the thread-local storage that the printing plugin's libraries set up;
// Qt test processes skip that scan (what only that storage holds is suppressed in lsan.supp).
extern "C" const char* __lsan_default_options()
{
    return "use_tls=0";
}
