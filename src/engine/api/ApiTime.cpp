// Time, tempo and bars.

#include "engine/api/ApiSupport.h"
#include "engine/tqseq.h"

#include <algorithm>
#include <vector>

using namespace tq;
using namespace tq::api;

namespace {

// Powers of two only, since a MIDI file stores the denominator as an exponent of two and could not
// express 3 or 6.
bool validDenominator(int32_t d)
{
    return d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32;
}

} // namespace

extern "C" {

// Reports the tempo at the start, in whole beats per minute; tempo changes later in the song do
// not show here.
TQSEQ_API int32_t SmfGetTempo(int32_t seqId)
{
    ApiCall call("SmfGetTempo");
    return bpmFromUs(store().dataOf(seqId).initialTempoUs());
}

TQSEQ_API int32_t SmfSetTempo(int32_t seqId, int32_t bpm)
{
    ApiCall call("SmfSetTempo");
    // A quarter note at 4 bpm lasts 15,000,000 microseconds, which fits the 24-bit tempo of a MIDI
    // file (at most 16,777,215). At 3 bpm it would be 20,000,000 and would not fit.
    if (bpm < 4 || bpm > 1000) {
        userError(call, "a tempo of " + std::to_string(bpm) + " beats per minute is out of range (4 to 1000)");
        return -1;
    }
    Sequence& s = store().obtain(seqId);
    const std::int32_t us = usFromBpm(bpm);
    // Compared in whole beats per minute, so setting the tempo that SmfGetTempo already reports
    // opens no edit and keeps the exact microseconds stored.
    if (bpmFromUs(s.data().initialTempoUs()) == bpm) return 0;
    SequenceData& d = s.beginEdit("Change tempo");
    EventId tempoAtStart = 0;
    // Events come in tick order, so the search can stop at the first one past tick 0. An id of 0
    // stands for none found.
    for (const Event& e : d.events()) {
        if (e.tick > 0) break;
        if (e.status == status::Tempo) {
            tempoAtStart = e.id;
            break;
        }
    }
    // A tempo event at tick 0 is changed in place; only without one does the base tempo take the
    // value. Later tempo events are not touched in either case.
    if (tempoAtStart != 0)
        d.modify(tempoAtStart, [&](Event& e) { e.d1 = us; });
    else
        d.setBaseTempoUs(us);
    s.commit();
    return 0;
}

// Each output may be null, so a caller can ask for just the resolution. The signature is the one
// at the start of the sequence.
TQSEQ_API int32_t SmfGetTimesig(int32_t seqId, int32_t* numerator, int32_t* denominator, int32_t* ticksPerQuarter)
{
    ApiCall call("SmfGetTimesig");
    const SequenceData& d = store().dataOf(seqId);
    const auto [num, den] = d.initialTimeSignature();
    if (numerator) *numerator = num;
    if (denominator) *denominator = den;
    if (ticksPerQuarter) *ticksPerQuarter = d.division();
    return 0;
}

// Both checks come before the edit begins, so a refused call leaves the sequence and its
// resolution unchanged.
TQSEQ_API int32_t SmfSetTimesig(int32_t seqId, int32_t numerator, int32_t denominator, int32_t ticksPerQuarter)
{
    ApiCall call("SmfSetTimesig");
    if (numerator < 1 || numerator > 32 || !validDenominator(denominator)) {
        userError(call, "Invalid time signature " + std::to_string(numerator) + "/" + std::to_string(denominator) +
                            ": the numerator must be 1 to 32 and the denominator 1, 2, 4, 8, 16 or 32.");
        return -1;
    }
    if (ticksPerQuarter < 1 || ticksPerQuarter > kMaxDivision) {
        userError(call, "Invalid resolution " + std::to_string(ticksPerQuarter) +
                            ": the ticks per quarter note must be 1 to " + std::to_string(kMaxDivision) + ".");
        return -1;
    }
    Sequence& s = store().obtain(seqId);
    SequenceData& d = s.beginEdit("Change time signature");
    d.rescaleDivision(ticksPerQuarter);
    // The signature applies to the whole sequence: the one at the start takes it, later changes go.
    std::vector<EventId> signatures;
    // Ids are collected first because the next loop modifies and erases events, which must not
    // happen while iterating over them.
    for (const Event& e : d.events())
        if (e.status == status::TimeSignature) signatures.push_back(e.id);
    bool first = true;
    for (EventId id : signatures) {
        // Looked up afresh for each id, as an earlier modify or erase may have moved the events.
        // Each id is visited once, so its event is still there.
        const Event* e = d.find(id);
        // With signatures at ticks 0, 0 and 1920, the first takes the new values and the other two
        // are erased. If the earliest is at tick 960, all are erased and the base signature below
        // carries the new one alone.
        if (first && e->tick == 0) {
            d.modify(id, [&](Event& ev) {
                ev.d1 = numerator;
                ev.d2 = denominator;
            });
            first = false;
        } else {
            d.erase(id);
        }
    }
    d.setBaseTimeSignature(numerator, denominator);
    s.commit();
    return 0;
}

// The buffer must hold kTimeBuf (512) bytes, as the function takes no size. The result is 0 with
// or without a buffer.
TQSEQ_API int32_t SmfGetTimeA(int32_t seqId, int32_t tick, char* buf)
{
    ApiCall call("SmfGetTimeA");
    if (!call.require(buf, "time buffer")) return 0;
    copyOut(buf, kTimeBuf, store().dataOf(seqId).timeMap().positionText(tick));
    return 0;
}

TQSEQ_API int32_t SmfTicksToBars(int32_t seqId, int32_t tick)
{
    ApiCall call("SmfTicksToBars");
    return store().dataOf(seqId).timeMap().barOf(tick);
}

TQSEQ_API int32_t SmfBarBeatTickToTicks(int32_t seqId, int32_t bar, int32_t beat, int32_t tick)
{
    ApiCall call("SmfBarBeatTickToTicks");
    return store().dataOf(seqId).timeMap().ticksOf(bar, beat, tick);
}

TQSEQ_API int32_t SmfGetLastBar(int32_t seqId)
{
    ApiCall call("SmfGetLastBar");
    const SequenceData& d = store().dataOf(seqId);
    // Must come before back(), which is undefined on an empty list.
    if (d.empty()) return 0;
    // The bar in which the last event ends: a note ending on a bar line ends in the bar before it.
    Ticks lastStart = d.events().back().tick;
    const Ticks end = d.lastTick();
    // With bars of 1920 ticks, a note from 1440 to 1920 gives max(1440, 1919) = 1919, in the first
    // bar. An event without length at 1920 still counts in the second bar, because its start sets
    // the lower limit.
    return d.timeMap().barOf(std::max(lastStart, end - 1));
}

TQSEQ_API int32_t SmfGetLastTick(int32_t seqId)
{
    ApiCall call("SmfGetLastTick");
    return store().dataOf(seqId).lastTick();
}

} // extern "C"
