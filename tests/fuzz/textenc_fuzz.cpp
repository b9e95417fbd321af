// Fuzzes the text encodings: Windows-1252 to UTF-8 and back keeps every byte, UTF-8 checking agrees with the
// decoder, the song sheet's code points survive a round trip, and the program's text conversion returns.

#include "FuzzSupport.h"
#include "QtFuzzSupport.h"

#include "core/GlobalStuff.h"
#include "platform/TextEncoding.h"
#include "songsheet/SheetText.h"

#include <QString>

namespace {
constexpr const char* kName = "textenc_fuzz";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication(true);
    // The conversion table is the same for every input (the program makes it once at start).
    GlobalStuff::ConvertInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = plat::windows1252ToUtf8(bytes);
    if (!plat::isValidUtf8(utf8)) fuzz::failWith(kName, "Windows-1252 gave malformed UTF-8");
    if (plat::utf8ToWindows1252(utf8) != bytes) fuzz::failWith(kName, "a Windows-1252 byte did not survive UTF-8");

    const bool valid = plat::isValidUtf8(bytes);
    const std::u32string chars = zel::sheet::toChars(bytes);
    if (valid && zel::sheet::toUtf8(chars) != bytes) fuzz::failWith(kName, "valid UTF-8 changed through code points");
    if (valid && QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUtf8().toStdString() != bytes)
        fuzz::failWith(kName, "isValidUtf8 accepts what Qt does not keep");
    if (!plat::isValidUtf8(zel::sheet::toUtf8(chars)))
        fuzz::failWith(kName, "the sheet's code points give malformed UTF-8");
    zel::sheet::trimBlanks(std::string_view(bytes));

    for (auto encoding : {plat::Encoding::UTF8, plat::Encoding::WindowsANSI, plat::Encoding::Unknown}) {
        const plat::EncodedString s = plat::DefineEncoding(bytes, encoding);
        const std::string shown = s.toUtf8();
        // Bytes declared UTF-8 are shown as they are.
        if (encoding != plat::Encoding::UTF8 && !plat::isValidUtf8(shown))
            fuzz::failWith(kName, "an encoded string shows malformed UTF-8");
        s.toQString();
        plat::ConvertEncoding(s, plat::Encoding::UTF8);
        plat::ConvertEncoding(s, plat::Encoding::WindowsANSI);
    }
    GlobalStuff::Unicode = size % 2 == 0;
    GlobalStuff::Convert(bytes);
    return 0;
}
