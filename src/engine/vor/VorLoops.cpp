/*
 * Cuts a sequence into loops at its markers. A loop runs from its marker to the next one, or for
 * the last marker to the end of a bar, and takes its program, bank and volume from the channel
 * events ahead of its first note. Marks are gathered first, because a loop's end depends on the
 * mark after it. The scan for a loop stops at its end and the starting point only moves forward,
 * so the events must be in tick order.
 */
#include "engine/vor/VorLoops.h"

#include "engine/seq/TimeMap.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tq::vor {

namespace {

struct LoopMark
{
    Ticks tick;
    std::string name;
};

} // namespace

std::vector<Loop> readLoops(const SequenceData& data)
{
    const std::vector<Event>& events = data.events();
    std::vector<LoopMark> marks;
    for (const Event& e : events) {
        if (e.status != status::Marker || e.tick < 0) continue;
        if (!marks.empty() && marks.back().tick == e.tick)
            marks.back().name = e.text; // the later of two markers at one tick names the loop
        else
            marks.push_back({e.tick, e.text});
        // One mark beyond the maximum is kept, so that the last loop allowed still finds its end.
        if (marks.size() > kMaxLoops) break;
    }
    std::vector<Loop> loops;
    const TimeMap& tm = data.timeMap();
    std::size_t from = 0; // first event at or after the current loop's start
    for (std::size_t m = 0; m < marks.size() && loops.size() < kMaxLoops; ++m) {
        Loop loop;
        loop.start = marks[m].tick;
        loop.name = marks[m].name.substr(0, kMaxLoopName);
        while (from < events.size() && events[from].tick < loop.start)
            ++from;
        const Ticks limit = m + 1 < marks.size() ? marks[m + 1].tick : -1;
        int channel = -1;
        std::int64_t last = loop.start;
        Ticks firstNote = -1;
        for (std::size_t i = from; i < events.size(); ++i) {
            const Event& e = events[i];
            if (limit >= 0 && e.tick >= limit) break;
            if (!isChannelStatus(e.status)) continue;
            // The section's first channel event fixes the loop's channel; events on other channels
            // are then passed over.
            if (channel < 0) channel = channelOf(e.status);
            if (channelOf(e.status) != channel) continue;
            last = std::max<std::int64_t>(last,
                                          std::int64_t(e.tick) + std::max<Ticks>(0, isNote(e.status) ? e.length : 0));
            if (isNote(e.status)) {
                if (firstNote < 0) firstNote = e.tick;
                continue;
            }
            // Settings after the first note are ignored; where one is repeated before it, the last
            // value wins.
            if (firstNote >= 0) continue;
            const int kind = kindOf(e.status);
            if (kind == status::Program) {
                loop.program = std::clamp(e.d1, 0, 127);
            } else if (kind == status::Controller && e.d1 == 0) {
                loop.msb = std::clamp(e.d2, 0, 127);
            } else if (kind == status::Controller && e.d1 == 32) {
                loop.lsb = std::clamp(e.d2, 0, 127);
            } else if (kind == status::Controller && e.d1 == 7) {
                loop.volume = std::clamp(e.d2, 0, 127);
                loop.volumeEvent = e.tick;
            }
        }
        // A mark without channel events yields no loop, yet it still ends the loop before it.
        if (channel < 0) continue;
        loop.channel = channel;
        const Meter& meter = tm.meterAt(loop.start);
        loop.beatTicks = std::max<Ticks>(1, meter.beatTicks);
        if (limit >= 0) {
            loop.end = limit;
        } else {
            // The last loop lasts to the end of the bar that holds its last event.
            const std::int64_t barTicks =
                std::max<Ticks>(1, tm.meterAt(static_cast<Ticks>(std::min<std::int64_t>(last, INT32_MAX))).barTicks);
            const std::int64_t into = last - loop.start;
            // Rounded up to whole bars, at least one: with bars of 1920 ticks, 2000 becomes 3840
            // and 0 becomes 1920.
            const std::int64_t span = std::max<std::int64_t>(barTicks, (into + barTicks - 1) / barTicks * barTicks);
            loop.end = static_cast<Ticks>(std::min<std::int64_t>(INT32_MAX, loop.start + span));
        }
        const std::int64_t beats = (std::int64_t(loop.end) - loop.start) / loop.beatTicks;
        if (beats < 1) continue;
        loop.beats = static_cast<int>(std::min<std::int64_t>(beats, kMaxLoopBeats));
        // The end is pulled back to whole beats: a section of 1000 ticks with beats of 480 keeps 2
        // beats and ends 960 after its start.
        loop.end = static_cast<Ticks>(
            std::min<std::int64_t>(INT32_MAX, std::int64_t(loop.start) + std::int64_t(loop.beats) * loop.beatTicks));
        loops.push_back(std::move(loop));
    }
    return loops;
}

} // namespace tq::vor
