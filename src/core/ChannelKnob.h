#pragma once

#include "core/CSeqChannel.h"
#include "core/GlobalStuff.h"

#include <cstdint>

namespace zel {

// A controller knob of the channel overview (types 8 to 12: modulation, volume, pan, reverb, chorus): the chased
// event's id, the recorded value, the default shown without either, its controller number and its word in hints.
struct ChannelKnob
{
    int32_t* eventId;
    int32_t* recorded;
    int32_t fallback;
    int32_t controller;
    const char* word;
};

inline ChannelKnob channelKnob(int32_t type, CSeqChannel& r)
{
    switch (type) {
    case 8:
        return {&r.ModEventId, &r.ModRecordingValue, GlobalStuff::ctrlDefault1, 1, "mod"};
    case 9:
        return {&r.VolEventId, &r.VolRecordingValue, GlobalStuff::ctrlDefault7, 7, "vol"};
    case 10:
        return {&r.PanEventId, &r.PanRecordingValue, GlobalStuff::ctrlDefault10, 10, "pan"};
    case 11:
        return {&r.ReverbEventId, &r.ReverbRecordingValue, GlobalStuff::ctrlDefault91, 91, "reverb"};
    default:
        return {&r.ChorusEventId, &r.ChorusRecordingValue, GlobalStuff::ctrlDefault93, 93, "chorus"};
    }
}

} // namespace zel
