// Bar-range edits that change the values or places of events: adjust, channels, quantize, humanize, slide,
// transpose.

#include "engine/edit/BarEdits.h"
#include "engine/edit/BarEditsSupport.h"

#include <random>

namespace tq::edit {

using namespace detail;

namespace {

// Holds the seed between calls. While one is set, humanize starts its generator from it anew on
// each call, so the same input gives the same result; an empty value returns to random seeds.
std::optional<std::uint64_t>& humanizeSeedSlot()
{
    static std::optional<std::uint64_t> seed;
    return seed;
}

// The grid of a quantize resolution as a fraction of a quarter: {numerator, denominator}.
bool quantizeGrid(std::int32_t resolution, std::int64_t& num, std::int64_t& den)
{
    // At 480 ticks per quarter, {2, 3} gives 320 ticks between points and {1, 12} gives 40.
    static const std::int64_t grids[8][2] = {{1, 1}, {2, 3}, {1, 2}, {1, 3}, {1, 4}, {1, 6}, {1, 8}, {1, 12}};
    if (resolution < 0 || resolution > 7) return false;
    num = grids[resolution][0];
    den = grids[resolution][1];
    return true;
}

// The grid point of the tick's bar nearest to it (the later of two as near); the bar's end counts as a point.
Ticks nearestGridPoint(const TimeMap& map, Ticks tick, std::int64_t step, std::int64_t den)
{
    // step / den ticks between grid points.
    const Position p = map.positionOf(tick);
    // The grid starts afresh at each bar, so a bar whose length is no multiple of the grid does
    // not shift the points of the bars after it.
    const Ticks barStart = map.ticksOf(p.bar, 1, 0);
    const Ticks barEnd = map.ticksOf(p.bar + 1, 1, 0);
    const std::int64_t off = std::int64_t(tick) - barStart;
    const std::int64_t k = off * den / step;
    // Points are worked out from their number instead of by adding a rounded step, so rounding
    // does not build up: with 100 / 3 ticks they fall on 0, 33, 66 and 100, not 99.
    const std::int64_t lower = barStart + k * step / den;
    // In a bar of 720 ticks with a grid of 480, the point after 480 would be 960; it is cut to
    // 720, and an offset of 650 goes there.
    const std::int64_t upper = std::min<std::int64_t>(barStart + (k + 1) * step / den, barEnd);
    // On a tie the strict comparison picks the later point: offset 300 lies 60 from both 240 and
    // 360 and becomes 360.
    return clampTick(tick - lower < upper - tick ? lower : upper);
}

// Maps 0..127 in a straight line onto newFirst..newLast, rounded to the nearest value; the ends
// may be reversed. With 0 to 100, a value of 64 gives (12800 + 127) / 254 = 50. The rounding term
// takes the sign of the slope because integer division cuts towards zero.
std::int32_t mapIntoRange(std::int32_t v, std::int32_t newFirst, std::int32_t newLast, std::int32_t lowest)
{
    const std::int64_t mapped =
        newFirst + (std::int64_t(v) * (newLast - newFirst) * 2 + (newLast >= newFirst ? 127 : -127)) / 254;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(mapped, lowest, 127));
}

} // namespace

ChannelSet channelsOf(const char* selection)
{
    ChannelSet set{};
    if (!selection) return set;
    // The size is tested first, so a selection of 16 characters is not read beyond its last one.
    // Copy uses this function for its kind boxes as well.
    for (std::size_t i = 0; i < set.size() && selection[i] != '\0'; ++i)
        set[i] = selection[i] == '1';
    return set;
}

void setHumanizeSeed(std::optional<std::uint64_t> seed)
{
    humanizeSeedSlot() = seed;
}

Outcome adjust(Sequence& s, BarNumber first, BarNumber last, const ChannelSet& channels, bool notes, bool controllers,
               std::int32_t controllerType, std::int32_t newFirst, std::int32_t newLast)
{
    Outcome out;
    // Two zeros stand for a range that was not given, so mapping everything to 0 cannot be asked
    // for.
    if (newFirst == 0 && newLast == 0) {
        out.message = "Adjust events: no new value range is given";
        return out;
    }
    const SequenceData& d = s.peek();
    const TickRange range = barRange(d, first, last);
    std::vector<Event> events = d.events();
    for (Event& e : events) {
        if (!range.holds(e.tick) || !channelChosen(channels, e.status)) continue;
        std::int32_t v = e.d2;
        // Notes have a floor of 1 because MIDI reads a note-on of velocity 0 as a note-off;
        // controllers may reach 0. The controller type counts from 1, so 8 means d1 of 7, and 0 or
        // less means all controllers.
        if (notes && isNote(e.status))
            v = mapIntoRange(e.d2, newFirst, newLast, 1);
        else if (controllers && kindOf(e.status) == status::Controller &&
                 (controllerType <= 0 || e.d1 == controllerType - 1))
            v = mapIntoRange(e.d2, newFirst, newLast, 0);
        // A value that maps to itself does not count as a change.
        if (v != e.d2) {
            e.d2 = v;
            out.changed = true;
        }
    }
    if (out.changed) commitEvents(s, "Adjust events", std::move(events), true);
    return out;
}

Outcome switchChannels(Sequence& s, BarNumber first, BarNumber last, const std::array<std::uint8_t, 16>& map)
{
    Outcome out;
    const SequenceData& d = s.peek();
    const TickRange range = barRange(d, first, last);
    std::vector<Event> events = d.events();
    for (Event& e : events) {
        if (!range.holds(e.tick) || !isChannelStatus(e.status)) continue;
        // The map holds channels from 0, and only the low four bits are used. Each event is looked
        // up once by its old channel, so a map that sends 0 to 1 and 1 to 0 swaps the two without
        // mixing them.
        const int to = map[static_cast<std::size_t>(channelOf(e.status))] & 0x0F;
        if (to != channelOf(e.status)) {
            e.status = kindOf(e.status) + to;
            out.changed = true;
        }
    }
    if (out.changed) commitEvents(s, "Switch channels", std::move(events), true);
    return out;
}

Outcome quantize(Sequence& s, BarNumber first, BarNumber last, const ChannelSet& channels, std::int32_t resolution)
{
    Outcome out;
    std::int64_t num = 0, den = 0;
    if (!quantizeGrid(resolution, num, den)) {
        out.message = "Quantize: unknown resolution " + std::to_string(resolution);
        return out;
    }
    const SequenceData& d = s.peek();
    const TickRange range = barRange(d, first, last);
    const std::int64_t step = std::int64_t(d.division()) * num; // ticks between grid points, times den
    std::vector<Event> events = d.events();
    std::vector<std::uint32_t> movedAt; // places of the moved notes, in store order
    for (std::size_t i = 0; i < events.size(); ++i) {
        Event& e = events[i];
        if (!range.holds(e.tick) || !isNote(e.status) || !channelChosen(channels, e.status)) continue;
        const Ticks to = nearestGridPoint(d.timeMap(), e.tick, step, den);
        // Notes already on the grid are left out, so quantizing a second time with nothing to move
        // records no step.
        if (to == e.tick) continue;
        e.tick = to;
        movedAt.push_back(static_cast<std::uint32_t>(i));
    }
    if (movedAt.empty()) return out;
    out.changed = true;
    // Often the moved notes do not pass any neighbour, and then the list can be committed as it
    // stands.
    if (!std::is_sorted(events.begin(), events.end(), eventOrder)) {
        // The nearest grid point never reverses two ticks: the moved notes stay in tick order among themselves,
        // and so do the others; the two runs are merged.
        std::vector<Event> moved;
        moved.reserve(movedAt.size());
        std::vector<bool> isMoved(events.size(), false);
        for (const std::uint32_t i : movedAt) {
            moved.push_back(std::move(events[i]));
            isMoved[i] = true;
        }
        // The notes that stay are closed up in place; the write position cannot overtake the read
        // position.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < events.size(); ++i)
            if (!isMoved[i]) events[kept++] = std::move(events[i]);
        events.resize(kept);
        // Notes from different ticks may now share one, where store order also depends on more
        // than the tick.
        orderWithinTicks(moved);
        events = mergeInOrder(std::move(events), std::move(moved));
    }
    commitEvents(s, "Quantize", std::move(events), true);
    return out;
}

// The draws are made event by event in list order, and a variety of 0 makes none. With a fixed
// seed, adding, removing or reordering a draw therefore changes the results of everything after
// it.
Outcome humanize(Sequence& s, BarNumber first, BarNumber last, const ChannelSet& channels, std::int32_t bassPatch,
                 std::int32_t pitch, std::int32_t velocity, std::int32_t noteStart, std::int32_t noteLength)
{
    Outcome out;
    auto variety = [](std::int32_t v) { return std::clamp(v, 0, 10); };
    bassPatch = variety(bassPatch);
    pitch = variety(pitch);
    velocity = variety(velocity);
    noteStart = variety(noteStart);
    noteLength = variety(noteLength);
    // The values are clamped to 0..10 above, so a sum of 0 means that every one of them is 0.
    if (bassPatch + pitch + velocity + noteStart + noteLength == 0) return out;
    std::mt19937_64 random(humanizeSeedSlot() ? *humanizeSeedSlot() : std::random_device{}());
    // Hits v times in ten: 3 for the draws 0, 1 and 2, and 10 for every draw.
    auto chance = [&](std::int32_t v) { return std::int32_t(random() % 10) < v; };
    auto spread = [&](std::int64_t width) { // uniform in -width..width
        return width <= 0 ? 0 : static_cast<std::int64_t>(random() % std::uint64_t(2 * width + 1)) - width;
    };
    const SequenceData& d = s.peek();
    const TickRange range = barRange(d, first, last);
    const std::int64_t division = d.division();
    std::vector<Event> events = d.events();
    for (Event& e : events) {
        if (!range.holds(e.tick) || !channelChosen(channels, e.status)) continue;
        const Event before = e;
        // The new program is drawn from the whole family, so it may be the one already there.
        if (kindOf(e.status) == status::Program && e.d1 >= 32 && e.d1 <= 39 && bassPatch > 0 && chance(bassPatch))
            e.d1 = 32 + static_cast<std::int32_t>(random() % 8);
        if (isNote(e.status)) {
            if (pitch > 0 && chance(pitch)) {
                const std::int32_t to = e.d1 + (random() % 2 ? 1 : -1);
                // A step below 0 or above 127 is dropped and the pitch stays.
                if (to >= 0 && to <= 127) e.d1 = to;
            }
            if (velocity > 0)
                e.d2 = static_cast<std::int32_t>(std::clamp<std::int64_t>(e.d2 + spread(3 * velocity), 1, 127));
            // The width follows the division: at 480 ticks, variety 1 shifts the start by up to 5
            // ticks and the length below by up to 10. A start may thereby leave the chosen bars,
            // but not fall below tick 0.
            if (noteStart > 0) e.tick = clampTick(e.tick + spread(noteStart * division / 96));
            if (noteLength > 0)
                e.length = static_cast<Ticks>(std::clamp<std::int64_t>(e.length + spread(noteLength * division / 48), 1,
                                                                       std::numeric_limits<Ticks>::max()));
        }
        out.changed |= !e.sameContent(before);
    }
    // Starts may have passed one another, so the list is sorted on commit.
    if (out.changed) commitEvents(s, "Humanize", std::move(events), false);
    return out;
}

Outcome slide(Sequence& s, BarNumber first, BarNumber last, std::int32_t channel, std::int32_t kind, Ticks ticks)
{
    Outcome out;
    if (kind < 0 || kind > 2) {
        out.message = "Slide events: unknown kind " + std::to_string(kind);
        return out;
    }
    if (ticks == 0) return out;
    const SequenceData& d = s.peek();
    const TickRange range = barRange(d, first, last);
    std::vector<Event> events = d.events();
    for (Event& e : events) {
        if (!range.holds(e.tick)) continue;
        // The channel filters kind 0 only; lyrics and texts are taken whatever channel is given.
        const bool chosen = kind == 0   ? isChannelStatus(e.status) && (channel < 0 || channelOf(e.status) == channel)
                            : kind == 1 ? e.status == status::Lyric
                                        : e.status == status::Text;
        if (!chosen) continue;
        const std::int64_t to = std::int64_t(e.tick) + ticks;
        // Counts events whose target lies before the start: sliding by -240 counts tick 100 but
        // not tick 240, which lands exactly on 0. An event already at 0 is counted too, though it
        // does not move, so a message can come without an undo step.
        if (to < 0) ++out.atStart;
        const Ticks placed = clampTick(to);
        out.changed |= placed != e.tick;
        e.tick = placed;
    }
    if (out.atStart > 0)
        out.message = std::to_string(out.atStart) + " events reached the start of the song and stand at its first tick";
    // Chosen events can pass those left in place, so the order has to be made anew.
    if (out.changed) commitEvents(s, "Slide events", std::move(events), false);
    return out;
}

Outcome transpose(Sequence& s, BarNumber first, BarNumber last, const ChannelSet& channels, std::int32_t semitones,
                  bool chords)
{
    Outcome out;
    if (semitones == 0) return out;
    // Channels count from 0 here, so this is channel 10.
    constexpr int kDrumChannel = 9;
    const SequenceData& d = s.peek();
    const TickRange range = barRange(d, first, last);
    std::vector<Event> events = d.events();
    // The remainder of a negative number is negative in C++, hence the second step: pitch class 2
    // moved by -5 gives -3, then 9.
    auto shiftPitchClass = [&](std::int32_t pc) { return ((pc + semitones) % 12 + 12) % 12; };
    for (Event& e : events) {
        if (!range.holds(e.tick)) continue;
        const int k = kindOf(e.status);
        // Key aftertouch carries its note number in d1 as well and must move along to stay with
        // its note.
        if ((k == status::NoteOn || k == status::KeyAftertouch) && channelChosen(channels, e.status) &&
            channelOf(e.status) != kDrumChannel) {
            const std::int64_t to = std::int64_t(e.d1) + semitones;
            if (to < 0 || to > 127) {
                // Key aftertouch that would leave the range also stays, but the count reported to
                // the user is of notes.
                if (k == status::NoteOn) ++out.notMoved;
                continue;
            }
            e.d1 = static_cast<std::int32_t>(to);
            out.changed = true;
        } else if (chords && e.status == status::Chord) {
            // Negative values are left alone, as the shift would turn them into a real pitch
            // class. Chords are not tied to a channel, so the channel selection does not apply to
            // them.
            if (e.d1 >= 0) e.d1 = shiftPitchClass(e.d1);
            if (e.d3 >= 0) e.d3 = shiftPitchClass(e.d3);
            out.changed = true;
        }
    }
    if (out.notMoved > 0)
        out.message = std::to_string(out.notMoved) + (out.notMoved == 1 ? " note was" : " notes were") +
                      " not transposed: it would leave the notes 0 to 127";
    if (out.changed) commitEvents(s, "Transpose", std::move(events), true);
    return out;
}

} // namespace tq::edit
