// Fuzzes a MIDI file through the engine's loader into a sequence: whatever the input, SmfLoad returns cleanly
// (a refusal leaves a message, and so does a file cut short); a loaded sequence shows every event's values as text,
// saves, and the saved file loads again with as many events and saves to the same bytes. The conversion on several
// threads (whatever the input's size) gives what it gives on one.

#include "FuzzSupport.h"

#include "engine/seq/SmfConvert.h"
#include "engine/tqseq.h"

#include <array>

namespace {

constexpr const char* kName = "smfload_fuzz";

std::vector<std::uint8_t> save(std::int32_t seq)
{
    const std::int32_t size = SmfSavePrepare(seq, "");
    if (size <= 0) fuzz::failWith(kName, "a loaded sequence does not save");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (SmfSaveGetBuffer(seq, bytes.data()) < 0) fuzz::failWith(kName, "the prepared file is not there");
    return bytes;
}

// Every event's values as text; the number of events.
std::size_t walk(std::int32_t seq)
{
    std::size_t count = 0;
    std::int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
    for (SmfGetNextEvent(seq, &id, &tick, &status, &d1, &d2, &d3); id != 0;
         SmfGetNextEvent(seq, &id, &tick, &status, &d1, &d2, &d3)) {
        if (++count > 10'000'000) fuzz::failWith(kName, "the events have no end");
        std::array<char, 1024> v1{};
        std::array<char, 512> v2{};
        std::int32_t at = id;
        SmfGetEventValue1(seq, &at, v1.data());
        SmfGetEventValue2(seq, id, v2.data());
        if (v1.back() != 0 || v2.back() != 0) fuzz::failWith(kName, "a value text fills its buffer");
        if (tick < 0) fuzz::failWith(kName, "an event before the start");
    }
    return count;
}

// Loads on one thread and on four: the same result. Whether the file was cut short, as read.
bool checkThreads(const std::uint8_t* data, std::size_t size)
{
    const auto ids = [](std::size_t) { return tq::EventId(100); };
    std::string error1, error4;
    std::vector<std::string> warnings1, warnings4;
    std::vector<std::size_t> places1, places4;
    tq::smf::Cut cut1, cut4;
    const auto one = tq::smfconv::load(data, size, ids, error1, warnings1, &places1, 1, &cut1);
    const auto four = tq::smfconv::load(data, size, ids, error4, warnings4, &places4, 4, &cut4);
    if (!one != !four || error1 != error4) fuzz::failWith(kName, "loading on four threads reads otherwise");
    if (!one) return false;
    if (warnings1 != warnings4 || places1 != places4 || one->trackEnds != four->trackEnds ||
        one->size() != four->size())
        fuzz::failWith(kName, "loading on four threads gives other warnings, places, track ends or events");
    if (cut1.track != cut4.track || cut1.lastTick != cut4.lastTick || cut1.missingTracks != cut4.missingTracks)
        fuzz::failWith(kName, "loading on four threads finds the file cut otherwise");
    if (cut1.track < 0 || std::size_t(cut1.track) > one->trackEnds.size() || cut1.missingTracks < 0)
        fuzz::failWith(kName, "a cut track that the file does not hold");
    for (std::size_t i = 0; i < one->size(); ++i) {
        const tq::Event& a = one->events()[i];
        const tq::Event& b = four->events()[i];
        if (!a.sameContent(b) || a.id != b.id || a.serial != b.serial || a.track != b.track ||
            a.offVelocity != b.offVelocity)
            fuzz::failWith(kName, "loading on four threads gives another event");
    }
    return cut1.any();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ObjectsInit(4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool cut = checkThreads(data, size);
    SmfInit(1);
    SmfInit(2);
    std::array<char, 512> message{};
    if (SmfLoad(1, data, std::int32_t(size)) < 0) {
        GetTqSeqMessage(message.data());
        if (message[0] == 0) fuzz::failWith(kName, "refused without a message");
        return 0;
    }
    // A file cut short is told.
    if (cut &&
        (GetTqSeqMessage(message.data()), std::string(message.data()).rfind("The MIDI file is cut short", 0) != 0))
        fuzz::failWith(kName, "a file cut short loads untold");
    while (GetTqSeqMessage(message.data()), message[0] != 0) {
    }
    const std::size_t events = walk(1);
    const std::vector<std::uint8_t> first = save(1);
    if (SmfLoad(2, first.data(), std::int32_t(first.size())) < 0) {
        GetTqSeqMessage(message.data());
        fuzz::failWith(kName, std::string("the saved file does not load: ") + message.data());
    }
    const std::size_t again = walk(2);
    if (again != events)
        fuzz::failWith(kName, "saving and loading changed the event count: " + std::to_string(events) + " vs " +
                                  std::to_string(again));
    if (save(2) != first) fuzz::failWith(kName, "saving the reloaded sequence gives other bytes");
    return 0;
}
