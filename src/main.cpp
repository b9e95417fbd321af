#include "core/App.h"
#include "documents/FileTypes.h"
#include "edition.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelmora"));
    FileTypes::_Initialize();
    App app(zel::buildEdition());
    const int code = app.run();
    FileTypes::_Release();
    return code;
}
