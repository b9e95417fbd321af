// Bar triggers: notes that mark where bars begin. They can snap to the notes of another channel, and the song's
// bars can be rebuilt on them: the time between two triggers becomes one bar (in the meter at the song's start)
// and the tempo of that bar keeps the time it sounds, so the song sounds as before.

#include "engine/edit/BarEdits.h"
#include "engine/edit/BarEditsSupport.h"
#include "engine/seq/SequenceStore.h"

namespace tq::edit {

using namespace detail;

namespace {

// Microseconds from the start to each tick, following the tempo events.
class TriggerClock
{
  public:
    // Builds a list of points, one for each tick where the tempo changes, holding the time already
    // elapsed there. Later lookups then need only the point before a tick and one multiplication.
    explicit TriggerClock(const SequenceData& d) : division_(d.division())
    {
        // This point at tick 0 keeps the list from being empty, which points_.back() and both
        // lookups rely on.
        points_.push_back({0, 0, d.initialTempoUs()});
        for (const Event& e : d.events()) {
            if (e.status != status::Tempo || e.d1 <= 0) continue;
            const Point& last = points_.back();
            // The stretch since the last point is charged at that point's tempo, in microseconds
            // per quarter. With a division of 480 and a tempo of 500000, 960 ticks add 1000000.
            const std::int64_t micros = last.micros + (std::int64_t(e.tick) - last.tick) * last.tempo / division_;
            // A tempo on the same tick replaces the earlier one, so a tempo event at tick 0
            // overrides the initial tempo and the last of several on one tick wins.
            if (e.tick == last.tick)
                points_.back().tempo = e.d1;
            else
                points_.push_back({e.tick, micros, e.d1});
        }
    }
    std::int64_t microsAt(Ticks t) const
    {
        auto it =
            std::upper_bound(points_.begin(), points_.end(), t, [](Ticks v, const Point& p) { return v < p.tick; });
        // upper_bound gives the first point after t, so the one before it is in force at t. The
        // begin() case arises only for a negative t.
        const Point& p = *(it == points_.begin() ? it : it - 1);
        return p.micros + (std::int64_t(t) - p.tick) * p.tempo / division_;
    }
    std::int64_t tempoAt(Ticks t) const
    {
        auto it =
            std::upper_bound(points_.begin(), points_.end(), t, [](Ticks v, const Point& p) { return v < p.tick; });
        return (it == points_.begin() ? it : it - 1)->tempo;
    }

  private:
    struct Point
    {
        Ticks tick;
        std::int64_t micros;
        std::int64_t tempo;
    };
    std::int64_t division_;
    std::vector<Point> points_;
};

std::int32_t triggerTempo(std::int64_t microsPerQuarter)
{
    // Keeps the value within 1 to 16777215, the largest that the three-byte tempo of a MIDI file
    // holds. Zero must not occur, since TriggerClock skips tempos that are not positive.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(microsPerQuarter, 1, 0xFFFFFF));
}

} // namespace

// Works on a copy of the events and commits once at the end. Snapping runs before the bars are
// built, so the bars follow the snapped triggers.
Outcome processBarTriggers(SequenceStore& store, Sequence& s, std::int32_t triggerChannel, std::int32_t triggerNote,
                           std::int32_t snapChannel, std::int32_t snapResolution, bool snap, bool createBars)
{
    Outcome out;
    if (triggerChannel < 0 || triggerChannel > 15 || snapChannel < 0 || snapChannel > 15 || triggerNote < -1 ||
        triggerNote > 127 || snapResolution < 0 || snapResolution > 2) {
        out.message = "Process bar triggers: the channels, note or resolution are out of range";
        return out;
    }
    const SequenceData& d = s.peek();
    // A triggerNote of -1 lets every note of the trigger channel count as a trigger.
    auto isTrigger = [&](const Event& e) {
        return isNote(e.status) && channelOf(e.status) == triggerChannel && (triggerNote < 0 || e.d1 == triggerNote);
    };
    std::vector<Event> events = d.events();

    if (snap) {
        // Triggers are left out of the targets, because with the same channel for both each
        // trigger would find itself at distance 0 and never move. The binary search below needs
        // these ticks in ascending order, which they take from the event order.
        std::vector<Ticks> starts;
        for (const Event& e : events)
            if (isNote(e.status) && channelOf(e.status) == snapChannel && !isTrigger(e)) starts.push_back(e.tick);
        // Half a quarter, half an eighth or half a sixteenth: with a division of 480 the window is
        // 240, 120 or 60 ticks for resolutions 0, 1 and 2.
        const Ticks window = d.division() / (2 << snapResolution);
        for (Event& e : events) {
            if (!isTrigger(e) || starts.empty()) continue;
            auto it = std::lower_bound(starts.begin(), starts.end(), e.tick);
            Ticks best = it == starts.end() ? starts.back() : *it;
            // The earlier neighbour wins only when strictly nearer. A trigger at 240 between
            // starts at 0 and 480 goes to 480.
            if (it != starts.begin() && e.tick - *(it - 1) < best - e.tick) best = *(it - 1);
            if (best != e.tick && std::abs(std::int64_t(best) - e.tick) <= window) {
                e.tick = best;
                out.changed = true;
            }
        }
        // Moved triggers may now stand out of tick order, and the trigger list below drops
        // duplicates by comparing neighbours only.
        stableSortEvents(events);
    }

    if (createBars) {
        std::vector<Ticks> triggers;
        // Several triggers on one tick count once. Otherwise two neighbours would span 0 ticks and
        // warp would divide by zero.
        for (const Event& e : events)
            if (isTrigger(e) && (triggers.empty() || triggers.back() != e.tick)) triggers.push_back(e.tick);
        if (triggers.size() >= 2) {
            const std::int64_t barTicks = d.timeMap().meterAt(0).barTicks;
            const std::int64_t division = d.division();
            const std::int64_t t0 = triggers.front();
            // Rounds the first trigger up to a bar line. With bars of 1920 ticks, a trigger at 100
            // goes to 1920, while one at 0 or 1920 stays.
            const std::int64_t b0 = (t0 + barTicks - 1) / barTicks * barTicks;
            const std::size_t k = triggers.size() - 1;
            const std::int64_t lastSpan = std::max<std::int64_t>(1, triggers[k] - triggers[k - 1]);
            // Maps an old tick to its new one in proportion within its stretch: the lead-in fills
            // 0 to b0, and each span between triggers fills one bar. With 1920-tick bars and
            // triggers at 1000 and 1960, tick 1480 lands 960 ticks into its bar.
            auto warp = [&](std::int64_t t) -> std::int64_t {
                if (t < t0) return t0 == 0 ? t : t * b0 / t0;
                // Index of the last trigger at or before t. Note ends are computed in 64 bits, so
                // t is capped before it is narrowed to Ticks.
                const std::size_t i = static_cast<std::size_t>(
                    std::upper_bound(triggers.begin(), triggers.end(),
                                     static_cast<Ticks>(std::min<std::int64_t>(t, std::numeric_limits<Ticks>::max()))) -
                    triggers.begin() - 1);
                const std::int64_t bi = b0 + std::int64_t(i) * barTicks;
                if (i < k) return bi + (t - triggers[i]) * barTicks / (triggers[i + 1] - triggers[i]);
                return bi + (t - triggers[k]) * barTicks / lastSpan;
            };
            const TriggerClock clock(d);
            std::vector<Event> rebuilt;
            rebuilt.reserve(events.size() + triggers.size() + 2);
            for (const Event& e : events) {
                if (e.status == status::Tempo || (e.status == status::TimeSignature && e.tick > 0))
                    continue; // the bars get their own tempo; the meter is the start's throughout
                Event w = e;
                w.tick = clampTick(warp(e.tick));
                // The end of the note is warped separately from its start, since the two may lie
                // in stretches with different scales. Rounding could shrink a short note to
                // nothing, hence the minimum of 1.
                if (isNote(e.status))
                    w.length =
                        static_cast<Ticks>(std::max<std::int64_t>(1, warp(std::int64_t(e.tick) + e.length) - w.tick));
                rebuilt.push_back(std::move(w));
            }
            // Each new tempo: the microseconds its stretch sounded, over the quarters it now spans.
            std::vector<Event> tempos;
            auto addTempo = [&](std::int64_t tick, std::int64_t micros, std::int64_t ticks) {
                Event t;
                t.status = status::Tempo;
                t.tick = clampTick(tick);
                // 1500000 microseconds over 1920 ticks at a division of 480 are four quarters of
                // 375000 each.
                t.d1 = triggerTempo(micros * division / std::max<std::int64_t>(1, ticks));
                tempos.push_back(std::move(t));
            };
            // The lead-in needs its own tempo because its t0 ticks now fill b0 ticks. With the
            // first trigger at 0 there is no lead-in, and the first bar's tempo already stands at
            // tick 0.
            if (t0 > 0) addTempo(0, clock.microsAt(static_cast<Ticks>(t0)), b0);
            for (std::size_t i = 0; i < k; ++i)
                addTempo(b0 + std::int64_t(i) * barTicks, clock.microsAt(triggers[i + 1]) - clock.microsAt(triggers[i]),
                         barTicks);
            // After the last trigger the last bar's stretch goes on, at the tempo in force there.
            addTempo(b0 + std::int64_t(k) * barTicks, clock.tempoAt(triggers[k]) * lastSpan / division, barTicks);
            const EventId firstId = store.newEventIds(tempos.size());
            // Nothing has been committed at this point, so the sequence stays as it was, and the
            // result reports no change even if triggers were snapped in the copy.
            if (firstId == 0) {
                out.message = "Process bar triggers: no more event ids available";
                return Outcome{false, 0, 0, out.message};
            }
            // The new tempos take serials after the last one in use, so they don't share one with
            // an existing event.
            std::uint64_t serial = d.lastSerial();
            for (std::size_t i = 0; i < tempos.size(); ++i) {
                tempos[i].id = firstId + static_cast<EventId>(i);
                tempos[i].serial = ++serial;
                rebuilt.push_back(std::move(tempos[i]));
            }
            events = std::move(rebuilt);
            out.changed = true;
        }
    }
    if (out.changed) commitEvents(s, "Process bar triggers", std::move(events), false);
    return out;
}

} // namespace tq::edit
