// Fuzzes the configuration image (size and checksum made right, so that every input reaches the sections):
// the decoder returns cleanly; an image it accepts encodes into one that decodes to the same contents; the
// engine's loader applies it or refuses it with a message, and the value list it offers reads to its end.

#include "FuzzSupport.h"

#include "engine/config/ConfigImage.h"
#include "engine/tqseq.h"

#include <algorithm>
#include <array>

namespace cfg = tq::config;

namespace {

bool sameImage(const cfg::ConfigImage& a, const cfg::ConfigImage& b)
{
    if (a.window != b.window || a.installationDefault != b.installationDefault || a.values != b.values ||
        a.state.size() != b.state.size())
        return false;
    for (std::size_t i = 0; i < a.refs.size(); ++i)
        if (a.refs[i].path != b.refs[i].path || a.refs[i].saveInfo != b.refs[i].saveInfo) return false;
    for (std::size_t i = 0; i < a.state.size(); ++i)
        if (a.state[i].tag != b.state[i].tag || a.state[i].payload != b.state[i].payload) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ObjectsInit(4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> image = fuzz::configImageOf(data, size);
    cfg::ConfigImage decoded;
    std::string error;
    const bool accepted = cfg::decodeConfigImage(image.data(), image.size(), decoded, error);
    if (!accepted && error.empty()) fuzz::failWith("config_fuzz", "refused without a reason");
    if (accepted) {
        const std::vector<std::uint8_t> again = cfg::encodeConfigImage(decoded);
        cfg::ConfigImage second;
        if (!cfg::decodeConfigImage(again.data(), again.size(), second, error))
            fuzz::failWith("config_fuzz", "the encoded image is refused: " + error);
        if (!sameImage(decoded, second)) fuzz::failWith("config_fuzz", "the encoded image holds other contents");
    }

    std::array<char, 512> style{}, midi{}, last{};
    std::int32_t window = 0, so = 0, sl = 0, mo = 0, ml = 0, lo = 0, ll = 0, first = 0;
    const std::int32_t loaded = ConfigLoad(image.data(), std::int32_t(image.size()), &window, style.data(), &so, &sl,
                                           midi.data(), &mo, &ml, last.data(), &lo, &ll, "/nonexistent/data/", &first);
    std::array<char, 512> message{};
    GetTqSeqMessage(message.data());
    if (loaded < 0) {
        // The loader also checks the engine's own sections: it may refuse what the decoder accepts.
        if (message[0] == 0) fuzz::failWith("config_fuzz", "the loader refuses without a message");
        return 0;
    }
    if (!accepted) fuzz::failWith("config_fuzz", "the loader accepts an image the decoder refuses");
    for (const std::int32_t* info : {&so, &sl, &mo, &ml, &lo, &ll})
        if (*info < 0 || std::size_t(*info) > image.size())
            fuzz::failWith("config_fuzz", "save information outside the image");
    for (const auto* path : {&style, &midi, &last})
        if (std::find(path->begin(), path->end(), '\0') == path->end())
            fuzz::failWith("config_fuzz", "a path without its end");
    // The value list to its end, as the program reads it: numbers and strings in any order.
    for (int i = 0; i < 100000; ++i) {
        std::int32_t status = 0, value = 0;
        std::array<char, 512> text{};
        if (i % 2 ? GetCfgValue(&status, &value) : GetCfgString(&status, text.data()), status < 0) break;
        if (i == 99999) fuzz::failWith("config_fuzz", "the value list has no end");
    }
    std::int32_t index = 0;
    std::array<char, 512> preset{};
    for (int i = 0; i < 10000 && index >= 0; ++i, ++index)
        ConfigLoadGetPresetStyle(&index, preset.data());

    // What the engine took in saves again and reads back.
    ConfigSaveInit();
    const std::int32_t saved = ConfigSavePrepare(window, "", 0, nullptr, "", 0, nullptr, "", 0, nullptr, 0);
    if (saved <= 0) fuzz::failWith("config_fuzz", "no image prepared");
    std::vector<std::uint8_t> out(static_cast<std::size_t>(saved));
    GetBuffer(out.data());
    cfg::ConfigImage back;
    if (!cfg::decodeConfigImage(out.data(), out.size(), back, error))
        fuzz::failWith("config_fuzz", "the saved image is refused: " + error);
    return 0;
}
