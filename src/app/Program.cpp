/*
 * Runs one edition's application object between the set-up and the release of the file types.
 */
#include "app/Program.h"

#include "app/App.h"
#include "documents/FileTypes.h"
#include "platform/Application.h"
#include "shell/AppCommands.h"

namespace zel {

int runProgram(int32_t productCode, const char* name, int argc, char** argv)
{
    plat::Toolkit toolkit(argc, argv, name, App::fontFolder(productCode));
    FileTypes::_Initialize();
    App app(productCode);
    _ApplicationAddMenuHandlers(app);
    const int code = app.run();
    // Both app and toolkit still exist here; they are destroyed at the return, app first.
    FileTypes::_Release();
    return code;
}

} // namespace zel
