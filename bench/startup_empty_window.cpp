// The start-up benchmark's reference: an empty Qt window in a program that links Qt Widgets alone (the
// benchmark itself links the whole program, whose libraries the reference must not load).

#include "StartupProbe.h"

#include <QApplication>
#include <QWidget>

static void installStartupProbe()
{
    startupprobe::installProbe();
}
Q_COREAPP_STARTUP_FUNCTION(installStartupProbe)

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(640, 480);
    w.show();
    return app.exec();
}
