#include "core/App.h"
#include "documents/FileTypes.h"
#include "app/edition.h"
#include "shell/AppCommands.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelmora"));
    FileTypes::_Initialize();
    App app(zel::buildEdition());
    _ApplicationAddMenuHandlers(app);
    const int code = app.run();
    FileTypes::_Release();
    return code;
}
