#pragma once

#include <cstdint>

// The chased state of one MIDI channel at the current bar: the engine ids of the events in force (0 = none),
// the channel's event count, and the controller values that a recording edits (-1 = none).
class CSeqChannel
{
  public:
    int32_t PatchEventId = 0;
    int32_t Events = 0;
    int32_t ModEventId = 0;
    int32_t VolEventId = 0;
    int32_t PanEventId = 0;
    int32_t ReverbEventId = 0;
    int32_t ChorusEventId = 0;
    int32_t MsbEventId = 0;
    int32_t LsbEventId = 0;
    int32_t ChorusRecordingValue = -1;
    int32_t ModRecordingValue = -1;
    int32_t PanRecordingValue = -1;
    int32_t ReverbRecordingValue = -1;
    int32_t VolRecordingValue = -1;

    // The field that keeps the event id of a controller (bank select 0 and 32, 1, 7, 10, 91, 93); nullptr for a
    // controller the record does not keep.
    int32_t* ControllerEventId(int32_t controller)
    {
        switch (controller) {
        case 0:
            return &MsbEventId;
        case 32:
            return &LsbEventId;
        case 1:
            return &ModEventId;
        case 7:
            return &VolEventId;
        case 10:
            return &PanEventId;
        case 91:
            return &ReverbEventId;
        case 93:
            return &ChorusEventId;
        default:
            return nullptr;
        }
    }
};

namespace zel::chase {

// The sequence whose events the records' ids name (the last chase); -1 when none, or when that sequence was
// replaced since. Ids are read only in the sequence they were chased from.
inline int32_t& sequence()
{
    static int32_t chased = -1;
    return chased;
}

// A sequence's contents were replaced: ids chased from it name nothing any more.
inline void forget(int32_t seqId)
{
    if (sequence() == seqId) sequence() = -1;
}

} // namespace zel::chase
