// Fuzzes the style-wizard template reader: whatever the input, reading returns cleanly; a file it accepts
// encodes back to the same bytes.

#include "FuzzSupport.h"

#include "style_tools/TemplateFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zel::tmpl::TemplateData t;
    std::string error;
    if (!zel::tmpl::decodeTemplate(data, size, t, error)) {
        if (error.empty()) fuzz::failWith("tmpl_fuzz", "a refused file gives no reason");
        return 0;
    }
    std::vector<std::uint8_t> again;
    if (!zel::tmpl::encodeTemplate(t, again, error))
        fuzz::failWith("tmpl_fuzz", "an accepted file does not encode: " + error);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data))
        fuzz::failWith("tmpl_fuzz", "an accepted file does not encode to its own bytes");
    return 0;
}
