/*
 * Converts ticks to bar, beat and tick numbers and back for a sequence whose meter can change
 * along the way. The constructor turns the time signature changes into a list of meters, each with
 * its start tick, first bar number and beat and bar lengths. Lookups binary-search that list by
 * tick or by bar, then do plain division or multiplication inside the meter found. The parser at
 * the end stands apart: it only splits typed text into three numbers and knows no meter.
 */
#include "engine/seq/TimeMap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tq {

namespace {

constexpr std::int64_t kTickMax = std::numeric_limits<Ticks>::max();

Ticks clampTicks(std::int64_t t)
{
    return static_cast<Ticks>(std::clamp<std::int64_t>(t, 0, kTickMax));
}

Meter makeMeter(Ticks start, BarNumber firstBar, std::int32_t division, std::int32_t num, std::int32_t den)
{
    Meter m;
    m.start = start;
    m.firstBar = firstBar;
    m.numerator = std::max(1, num);
    m.denominator = den > 0 ? den : 4;
    m.beatTicks = TimeMap::beatTicksFor(division, m.denominator);
    // The product is taken in 64 bits and capped. Both factors are at least 1, so barTicks can be
    // used as a divisor.
    m.barTicks = static_cast<Ticks>(std::min<std::int64_t>(std::int64_t(m.beatTicks) * m.numerator, kTickMax));
    return m;
}

} // namespace

Ticks TimeMap::beatTicksFor(std::int32_t division, std::int32_t denominator)
{
    if (division <= 0) division = kDefaultDivision;
    if (denominator <= 0) denominator = 4;
    // An eighth-note beat at division 480 is 480 * 4 / 8 = 240 ticks. The floor of 1 covers tiny
    // divisions, where the quotient would be 0 and later divisions would fail.
    return std::max<Ticks>(1, static_cast<Ticks>(std::int64_t(division) * 4 / denominator));
}

TimeMap::TimeMap(std::int32_t division, std::int32_t numerator, std::int32_t denominator,
                 const std::vector<Change>& changes)
    : division_(division > 0 ? division : kDefaultDivision)
{
    meters_.push_back(makeMeter(0, 1, division_, numerator, denominator));
    // The changes must come in tick order, because the binary searches below rely on ascending
    // starts and bar numbers.
    for (const Change& c : changes) {
        if (c.tick < 0) continue;
        Meter& last = meters_.back();
        // A change on the tick of the last meter replaces it and keeps its bar number, so the last
        // of several on one tick wins.
        if (c.tick == last.start) {
            last = makeMeter(last.start, last.firstBar, division_, c.numerator, c.denominator);
            continue;
        }
        const std::int64_t span = std::int64_t(c.tick) - last.start;
        // With 1920-tick bars from tick 0, a change at 2400 gives (2400 + 1919) / 1920 = 2, so the
        // new meter begins at bar 3 and bar 2 keeps only 480 ticks.
        const std::int64_t bars = (span + last.barTicks - 1) / last.barTicks; // an incomplete bar counts
        const std::int64_t bar = std::min<std::int64_t>(last.firstBar + bars, std::numeric_limits<BarNumber>::max());
        meters_.push_back(makeMeter(c.tick, static_cast<BarNumber>(bar), division_, c.numerator, c.denominator));
    }
}

const Meter& TimeMap::meterAt(Ticks tick) const
{
    // Finds the first meter starting after the tick; the one before it applies, so a tick equal to
    // a start already belongs to the new meter.
    auto it =
        std::upper_bound(meters_.begin(), meters_.end(), tick, [](Ticks t, const Meter& m) { return t < m.start; });
    return it == meters_.begin() ? meters_.front() : *(it - 1);
}

const Meter& TimeMap::meterOfBar(BarNumber bar) const
{
    auto it = std::upper_bound(meters_.begin(), meters_.end(), bar,
                               [](BarNumber b, const Meter& m) { return b < m.firstBar; });
    return it == meters_.begin() ? meters_.front() : *(it - 1);
}

BarNumber TimeMap::barOf(Ticks tick) const
{
    if (tick < 0) return 0;
    return positionOf(tick).bar;
}

Position TimeMap::positionOf(Ticks tick) const
{
    Position p;
    if (tick < 0) return Position{0, 0, 0};
    const Meter& m = meterAt(tick);
    const Ticks rel = tick - m.start;
    // In 4/4 at division 480, tick 2410 gives bar 1 + 2410 / 1920 = 2, with 490 ticks left for
    // beat 2, tick 10.
    const std::int64_t bar = std::int64_t(m.firstBar) + rel / m.barTicks;
    p.bar = static_cast<BarNumber>(std::min<std::int64_t>(bar, std::numeric_limits<BarNumber>::max()));
    const Ticks inBar = rel % m.barTicks;
    p.beat = inBar / m.beatTicks + 1;
    p.tick = inBar % m.beatTicks;
    return p;
}

Ticks TimeMap::ticksOf(BarNumber bar, BeatNumber beat, Ticks tick) const
{
    bar = std::max(bar, 1);
    beat = std::max(beat, 1);
    const Meter& m = meterOfBar(bar);
    // Beat and tick are not limited to the bar: beat 5 of a 4/4 bar lands on the next bar's first
    // beat.
    const std::int64_t t = std::int64_t(m.start) + std::int64_t(bar - m.firstBar) * m.barTicks +
                           std::int64_t(beat - 1) * m.beatTicks + tick;
    return clampTicks(t);
}

std::string TimeMap::positionText(Ticks tick) const
{
    const Position p = positionOf(std::max(tick, 0));
    char buf[48];
    // A whole-note beat at division 9999 lasts 39996 ticks, so the tick is capped to stay within
    // four digits.
    std::snprintf(buf, sizeof buf, "%d:%02d:%04d", p.bar, p.beat, std::min(p.tick, 9999));
    return buf;
}

std::string TimeMap::lengthText(Ticks start, Ticks length) const
{
    // The meter at the start measures the whole length, even if a change falls inside it.
    const Meter& m = meterAt(std::max(start, 0));
    length = std::max(length, 0);
    const std::int32_t bars = length / m.barTicks;
    const std::int32_t beats = (length % m.barTicks) / m.beatTicks;
    const Ticks ticks = length % m.beatTicks;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d:%02d:%04d", bars, beats, std::min(ticks, 9999));
    return buf;
}

Ticks TimeMap::lengthFromParts(Ticks start, std::int32_t bars, std::int32_t beats, Ticks ticks) const
{
    const Meter& m = meterAt(std::max(start, 0));
    // Parts may be negative or exceed a bar: 1 bar and -1 beat in 4/4 at 480 give 1440.
    const std::int64_t t = std::int64_t(bars) * m.barTicks + std::int64_t(beats) * m.beatTicks + ticks;
    return clampTicks(t);
}

bool parseTimeParts(const std::string& text, std::int32_t& a, std::int32_t& b, std::int32_t& c, bool* hadB, bool* hadC)
{
    std::int64_t parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    skipBlanks();
    while (count < 3) {
        bool negative = false;
        if (i < n && (text[i] == '-' || text[i] == '+')) {
            negative = text[i] == '-';
            ++i;
        }
        std::size_t digits = 0;
        std::int64_t v = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            // Further digits are consumed but no longer added, so v stays below 10^10 however long
            // the number is; clamp32 then limits it.
            if (v < 1000000000) v = v * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        // Every part needs a digit, so empty text, a lone sign or "1:" fails, leaving the outputs
        // untouched.
        if (digits == 0) return false;
        parts[count++] = negative ? -v : v;
        skipBlanks();
        if (i < n && text[i] == ':') {
            ++i;
            skipBlanks();
            continue;
        }
        break;
    }
    skipBlanks();
    if (i != n) return false;
    auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -1000000000, 1000000000));
    };
    a = clamp32(parts[0]);
    b = clamp32(parts[1]);
    c = clamp32(parts[2]);
    // Lets the caller tell "5" from "5:0", which yield the same numbers.
    if (hadB) *hadB = count >= 2;
    if (hadC) *hadC = count >= 3;
    return true;
}

} // namespace tq
