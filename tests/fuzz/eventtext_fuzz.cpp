// Fuzzes typed event entry: an event of a kind the input chooses gets the input's texts as its first and
// second value, position, channel and length (as the event list's fields hand them over), then every event
// shows its values as text again. Whatever the texts, the engine returns cleanly and the event stays.

#include "FuzzSupport.h"

#include "engine/tqseq.h"

#include <array>
#include <string>
#include <vector>

namespace {

constexpr const char* kName = "eventtext_fuzz";

// Status, values, text of the event typed into.
struct Kind
{
    std::int32_t status, v1, v2, v3;
    const char* text;
};
constexpr Kind kKinds[] = {
    {0x90, 60, 100, 480, ""}, {0x80, 60, 0, 0, ""},   {0xA3, 60, 50, 0, ""},   {0xB1, 7, 100, 0, ""},
    {0xC2, 5, 0, 0, ""},      {0xD4, 40, 0, 0, ""},   {0xEF, 0, 64, 0, ""},    {1, 0, 0, 0, "text"},
    {2, 0, 0, 0, "(c)"},      {3, 0, 0, 0, "name"},   {5, 0, 0, 0, "la"},      {6, 0, 0, 0, "Verse"},
    {81, 500000, 0, 0, ""},   {88, 3, 2, 24, ""},     {89, 0, 0, 0, ""},       {-1, 0, 0, 0, "F0 7E F7"},
    {-2, 0, 2, -1, ""},       {-3, 0, 0, 0, "a.sty"}, {-4, 0, 0, 0, "Main A"}, {-5, 1, 0, 0, ""},
    {-8, 10, 5, 0, ""},       {-9, 0, 0, 0, "A"},     {-6, 0, 0, 0, ""},       {-10, 0, 0, 0, ""},
};

void walk(std::int32_t seq)
{
    std::int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
    int count = 0;
    for (SmfGetNextEvent(seq, &id, &tick, &status, &d1, &d2, &d3); id != 0;
         SmfGetNextEvent(seq, &id, &tick, &status, &d1, &d2, &d3)) {
        if (++count > 100) fuzz::failWith(kName, "events appeared from nowhere");
        std::array<char, 1024> v1{}, text{};
        std::array<char, 512> v2{}, time{};
        std::int32_t at = id;
        SmfGetEventValue1(seq, &at, v1.data());
        SmfGetEventValue2(seq, id, v2.data());
        SmfGetEventString(seq, id, text.data());
        SmfGetTimeA(seq, tick, time.data());
        if (v1.back() != 0 || v2.back() != 0 || text.back() != 0 || time.back() != 0)
            fuzz::failWith(kName, "a value text fills its buffer");
        if (tick < 0) fuzz::failWith(kName, "an event before the start");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ObjectsInit(4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const Kind& k = kKinds[data[0] % std::size(kKinds)];
    // The texts: the rest of the input cut at line feeds (a zero byte ends a text, as in the C interface).
    std::vector<std::string> texts(6);
    std::size_t field = 0;
    for (std::size_t i = 1; i < size && field < texts.size(); ++i) {
        if (data[i] == '\n')
            ++field;
        else
            texts[field].push_back(char(data[i]));
    }
    SmfInit(1);
    SmfAddEventNoPointer(1, 0, 81, 500000, 0, 0, "");
    SmfAddEventNoPointer(1, 0, 88, 4, 2, 24, "");
    const std::int32_t id = SmfAddEventNoPointer(1, 960, k.status, k.v1, k.v2, k.v3, k.text);
    if (id < 100) fuzz::failWith(kName, "the event was not added");
    std::array<char, 512> message{};
    SmfSetEventValue1(1, id, texts[0].c_str());
    SmfSetEventValue2(1, id, texts[1].c_str());
    std::int32_t moved = id;
    SmfSetEventTicks(1, &moved, texts[2].c_str());
    if (moved != id) fuzz::failWith(kName, "the event was lost when moved");
    SmfSetEventChannel(1, id, texts[3].c_str());
    SmfSetEventLength(1, id, texts[4].c_str());
    walk(1);
    // The texts shown are accepted back as they stand.
    std::array<char, 1024> v1{};
    std::int32_t at = id;
    SmfGetEventValue1(1, &at, v1.data());
    if (at < 0) fuzz::failWith(kName, "the event is gone");
    SmfSetEventValue1(1, id, v1.data());
    if (!texts[5].empty())
        SmfSetEventType(1, id, std::int32_t(static_cast<unsigned char>(texts[5][0])) - 16,
                        texts[5].size() > 1 ? texts[5][1] % 17 : 0);
    walk(1);
    while (GetTqSeqMessage(message.data()), message[0] != 0) {
    }
    return 0;
}
