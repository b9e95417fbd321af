#pragma once

// Bars, beats and ticks of a sequence, following its time-signature changes.
// A time signature change starts a new bar at its tick, also when the bar before it is incomplete.

#include "engine/seq/Units.h"

#include <string>
#include <vector>

namespace tq {

struct Meter
{
    Ticks start = 0;        // first tick of the meter's first bar
    BarNumber firstBar = 1; // number of that bar
    std::int32_t numerator = 4;
    std::int32_t denominator = 4; // note value
    Ticks beatTicks = 480;        // ticks of one beat (the denominator's note value)
    Ticks barTicks = 1920;
};

struct Position
{
    BarNumber bar = 1;
    BeatNumber beat = 1;
    Ticks tick = 0; // within the beat
};

class TimeMap
{
  public:
    struct Change
    {
        Ticks tick;
        std::int32_t numerator;
        std::int32_t denominator;
    };

    // changes: time signatures in tick order; one at tick 0 replaces the base meter.
    TimeMap(std::int32_t division, std::int32_t numerator, std::int32_t denominator,
            const std::vector<Change>& changes);

    const Meter& meterAt(Ticks tick) const;
    const Meter& meterOfBar(BarNumber bar) const;
    std::int32_t division() const { return division_; }

    // Bar holding the tick, from 1; 0 for a negative tick.
    BarNumber barOf(Ticks tick) const;
    Position positionOf(Ticks tick) const;
    // First tick of bar (bar <= 0 counts as 1); beat from 1 (values <= 0 count as 1), tick within the beat.
    Ticks ticksOf(BarNumber bar, BeatNumber beat, Ticks tick) const;

    // Position text "bar:beat:tick" ("%d:%02d:%04d").
    std::string positionText(Ticks tick) const;
    // A duration starting at `start` as "bars:beats:ticks" in the meter there, beats from 0.
    std::string lengthText(Ticks start, Ticks length) const;
    Ticks lengthFromParts(Ticks start, std::int32_t bars, std::int32_t beats, Ticks ticks) const;

    static Ticks beatTicksFor(std::int32_t division, std::int32_t denominator);

  private:
    std::int32_t division_;
    std::vector<Meter> meters_; // never empty; meters_[0].start == 0
};

// Parses "a:b:c" (any widths, leading zeros, missing trailing parts = 0); false when the text is no such form.
bool parseTimeParts(const std::string& text, std::int32_t& a, std::int32_t& b, std::int32_t& c, bool* hadB = nullptr,
                    bool* hadC = nullptr);

} // namespace tq
