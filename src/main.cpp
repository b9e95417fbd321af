/*
 * Runs the program: file types are initialized before the App is built and released after its run
 * returns.
 */
#include "core/App.h"
#include "documents/FileTypes.h"
#include "app/edition.h"
#include "platform/Application.h"
#include "shell/AppCommands.h"

int main(int argc, char** argv)
{
    plat::Toolkit toolkit(argc, argv, "Zelmora");
    FileTypes::_Initialize();
    App app(zel::buildEdition());
    _ApplicationAddMenuHandlers(app);
    const int code = app.run();
    FileTypes::_Release();
    return code;
}
