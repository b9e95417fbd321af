#include "core/GlobalStuff.h"
#include "platform/EditField.h"
#include "platform/Window.h"

namespace GlobalStuff {

plat::EncodedString Encode(const std::string& bytes)
{
    return plat::DefineEncoding(bytes, Unicode ? plat::Encoding::UTF8 : plat::Encoding::WindowsANSI);
}

namespace {

// A hidden window with one text field, through which each byte's text passes as the platform's fields keep it.
class ConversionWindow : public plat::Window
{
  public:
    ConversionWindow() { Visible(false); }
    plat::EditField txt{this, "txt"};
};

} // namespace

void ConvertInit()
{
    ConversionWindow window;
    for (int i = 0; i < 128; ++i) {
        const std::string t(1, char(128 + i));
        window.txt.Text(plat::windows1252ToUtf8(t));
        ConvertTable[i] = window.txt.Text();
        // A field that keeps nothing of an unassigned byte: the entry takes the byte's own UTF-8 form, so
        // that no entry is empty.
        if (ConvertTable[i].empty()) ConvertTable[i] = plat::windows1252ToUtf8(t);
    }
}

std::string Convert(const std::string& text)
{
    if (Unicode) return text;
    if (ConvertTable[0].empty()) // not made yet (the start-up makes it once the first window is up)
        ConvertInit();
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[pos]);
        if (byte < 128) {
            out += char(byte);
            ++pos;
            continue;
        }
        bool matched = false;
        for (int i = 0; i < 128; ++i) {
            const std::string& entry = ConvertTable[i];
            if (!entry.empty() && text.compare(pos, entry.size(), entry) == 0 && text.size() - pos >= entry.size()) {
                out += char(128 + i);
                pos += entry.size();
                matched = true;
                break;
            }
        }
        if (!matched) ++pos; // no Windows ANSI form: the byte is dropped
    }
    return out;
}

} // namespace GlobalStuff
