// Fuzzes the MIDI loops reader: a MIDI file loaded as the loops' sequence (96) gives loops whose values stay in
// range, and playing the first and the last loop on two channels makes bars whose events stay inside them.

#include "FuzzSupport.h"

#include "engine/EngineState.h"
#include "engine/tqseq.h"
#include "engine/vor/VorArrangement.h"

#include <array>
#include <cstring>

namespace {

// Loads the input as sequence 96, counts its loops, lists them until a negative id comes back, and
// previews an arrangement with the first and last loop active. A failed load ends the run early,
// as the loops are taken from the loaded sequence. The loops are deactivated with -1 at the end,
// because the engine's state lasts from one input to the next.
constexpr const char* kName = "vorloops_fuzz";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ObjectsInit(2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SmfInit(96);
    std::array<char, 512> message{};
    if (SmfLoad(96, data, std::int32_t(size)) < 0) {
        GetTqSeqMessage(message.data());
        return 0;
    }
    // Reads messages until an empty one comes; the comma makes the call fill the buffer before its
    // first character is tested.
    while (GetTqSeqMessage(message.data()), message[0] != 0) {
    }
    const std::int32_t count = VorMidiLoopsInit();
    if (count < 0 || count > 10000) fuzz::failWith(kName, "loop count out of range: " + std::to_string(count));
    std::int32_t listed = 0;
    for (std::int32_t k = 0;; ++k) {
        std::int32_t id = 0, channel = 0, program = 0, msb = 0, lsb = 0, volume = 0;
        std::array<char, 512> name{};
        // Filled with a non-zero character so that a terminator found below must come from the
        // call.
        name.fill('x');
        VorGetLoop(k, &id, &channel, &program, &msb, &lsb, &volume, name.data());
        if (std::memchr(name.data(), 0, name.size()) == nullptr) fuzz::failWith(kName, "a loop name fills its buffer");
        if (id < 0) break;
        if (id != k || channel < 0 || channel > 15 || program < 0 || program > 127 || msb < 0 || msb > 127 || lsb < 0 ||
            lsb > 127 || volume < 0 || volume > 127)
            fuzz::failWith(kName, "a loop value out of range");
        // Also stops a list that never ends: with a count of 2, the third entry fails.
        if (++listed > count) fuzz::failWith(kName, "more loops listed than counted");
    }
    if (listed != count) fuzz::failWith(kName, "fewer loops listed than counted");
    // Without loops, count - 1 would be -1, the value used below to deactivate.
    if (count == 0) return 0;
    VorSetArrangement(0, 0, 50, 120, 3, 4, "C Am,F");
    VorActivateMidiLoop(0, 0);
    VorActivateMidiLoop(10, count - 1);
    std::vector<tq::Event> events;
    {
        tq::ApiCall call(kName);
        events = tq::vor::arrangement().preview(3);
    }
    // Three bars of three 480-tick beats: 4320, so 4319 is the last allowed tick.
    const tq::Ticks end = 3 * 3 * 480;
    for (const tq::Event& e : events) {
        if (e.tick < 0 || e.tick >= end) fuzz::failWith(kName, "a made event lies outside its bars");
        if (tq::isNote(e.status) && (e.d1 < 0 || e.d1 > 127 || e.length < 0))
            fuzz::failWith(kName, "a made note is out of range");
    }
    VorActivateMidiLoop(0, -1);
    VorActivateMidiLoop(10, -1);
    return 0;
}
