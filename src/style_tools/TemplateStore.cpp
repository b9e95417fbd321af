/*
 * Keeps the wizard's template in program-wide state and moves it to and from disk. Loading goes
 * from file to bytes to a decoded local copy and then into the globals, so a damaged file fails
 * before the globals are touched. Saving takes a snapshot of the globals, encodes it, and hands
 * the bytes to an atomic write.
 */
#include "style_tools/TemplateStore.h"

#include "core/GlobalStuff.h"
#include "platform/SafeWrite.h"
#include "style_tools/CTemplatePart.h"

#include <fstream>
#include <iterator>

namespace GlobalStuff {

// The slots start as null pointers. The functions below use the first sixteen, indexes 0 to 15.
std::vector<std::shared_ptr<CTemplatePart>> TemplatePart(17);

namespace {
const bool templatePartReset =
    AddToResetToDefaults([] { TemplatePart = std::vector<std::shared_ptr<CTemplatePart>>(17); });
} // namespace

} // namespace GlobalStuff

namespace zel::tmpl {

TemplateData currentTemplate()
{
    TemplateData d;
    d.midiFile = GlobalStuff::TemplateMidiFile;
    // A null slot or a vector that is too short leaves the default record in place.
    for (std::size_t r = 0; r < kRows; ++r)
        if (r < GlobalStuff::TemplatePart.size() && GlobalStuff::TemplatePart[r])
            d.parts[r] = *GlobalStuff::TemplatePart[r];
    return d;
}

void setCurrentTemplate(const TemplateData& data)
{
    GlobalStuff::TemplateMidiFile = data.midiFile;
    if (GlobalStuff::TemplatePart.size() < kRows) GlobalStuff::TemplatePart.resize(kRows);
    for (std::size_t r = 0; r < kRows; ++r) {
        std::shared_ptr<CTemplatePart>& slot = GlobalStuff::TemplatePart[r];
        // An existing record is overwritten through its pointer, so whoever shares it sees the new
        // values.
        if (!slot) slot = std::make_shared<CTemplatePart>();
        *slot = data.parts[r];
    }
}

bool readTemplateFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "The template file " + path + " cannot be opened.";
        return false;
    }
    // A template is at most 706 + 32767 bytes; read one more to see a longer file as damaged.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kFixedBytes + 32768);
    std::istreambuf_iterator<char> it(in), end;
    for (; it != end && bytes.size() <= kFixedBytes + 32767; ++it)
        bytes.push_back(static_cast<std::uint8_t>(*it));
    TemplateData d;
    // An empty file also ends here, refused as too short.
    if (!decodeTemplate(bytes.data(), bytes.size(), d, error)) return false;
    setCurrentTemplate(d);
    return true;
}

bool saveTemplateFile(const std::string& path, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    if (!encodeTemplate(currentTemplate(), bytes, error)) return false;
    const plat::WriteResult w =
        plat::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!w) {
        error = w.error;
        return false;
    }
    return true;
}

} // namespace zel::tmpl
