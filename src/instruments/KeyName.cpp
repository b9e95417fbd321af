#include "instruments/KeyName.h"

#include "core/Errors.h"
#include "engine/tqseq.h"
#include "platform/Keyboard.h"

#include <cctype>

namespace GlobalStuff {

std::string KeyName(int32_t position)
{
    std::string name;
    zel::guard("Global.KeyName", [&] {
        const int32_t code = GetKeyCode(position);
        if (code == 50) {
            name = "`";
            return;
        }
        if (code == 39) {
            name = "'";
            return;
        }
        name = plat::Keyboard::KeyName(code);
        if (name == "PageDown")
            name = "PageDn";
        else if (name.size() == 1)
            name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    });
    return name;
}

std::string NoteName(int32_t n)
{
    char buffer[10] = {};
    GetNoteName(n, buffer);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

} // namespace GlobalStuff
