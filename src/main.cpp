#include "core/App.h"
#include "edition.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelmora"));
    App app(zel::buildEdition());
    return app.run();
}
