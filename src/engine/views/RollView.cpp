/*
 * Turns one page of a channel's notes into pixel rectangles, and turns mouse positions back into
 * ticks and pitches for editing. prepare sets the scale, the beat lines and the rectangles which
 * the hit tests, the mouse methods and the playback queries then read, so it has to run before
 * them, and again after an insert or a drag step to show the result. mouseDown, mouseMove and
 * mouseUp share one drag; prepare leaves it alone and lays out its pending note in place of the
 * stored one until mouseUp writes it to the sequence.
 */
#include "engine/views/RollView.h"

#include <algorithm>

namespace tq::views {

namespace {

// Pixels at each end of a note that take its start or its end rather than its body.
std::int32_t rollEdgeZone(std::int32_t width)
{
    // A width of 12 gives 3 pixels, a width of 40 gives 4. The lower limit of 1 keeps an edge to
    // grab on notes narrower than 4 pixels.
    return std::max(1, std::min(4, width / 4));
}

} // namespace

// With 480 ticks per quarter, grid 2 gives 320, grid 5 gives 120 and grid 8 gives 40. Callers must
// test for 0 before they divide by the result.
Ticks RollLayout::gridTicks(std::int32_t division, std::int32_t grid)
{
    switch (grid) {
    case 1:
        return division;
    case 2:
        return division * 2 / 3;
    case 3:
        return division / 2;
    case 4:
        return division / 3;
    case 5:
        return division / 4;
    case 6:
        return division / 6;
    case 7:
        return division / 8;
    case 8:
        return division / 12;
    default:
        return 0;
    }
}

Ticks RollLayout::longestNote(const Sequence::Snapshot& data, bool cacheable)
{
    // The address alone does not prove that this is the snapshot measured before, since the
    // address of a freed one can be used again. The weak pointer has expired in that case, and the
    // notes are measured afresh.
    if (cacheable && longestKey_ == data.get() && !longestOf_.expired()) return longest_;
    Ticks longest = 0;
    for (const Event& e : data->events())
        if (isNote(e.status)) longest = std::max(longest, e.length);
    longestOf_ = cacheable ? std::weak_ptr<const SequenceData>(data) : std::weak_ptr<const SequenceData>();
    longestKey_ = cacheable ? data.get() : nullptr;
    longest_ = longest;
    return longest;
}

std::int32_t RollLayout::xOf(Ticks tick) const
{
    return std::int32_t(std::int64_t(tick - request_.leftTick) * request_.pxPerBeat / division_);
}

Ticks RollLayout::tickAtX(std::int32_t x) const
{
    const std::int64_t t = std::int64_t(x) * division_;
    // Rounds down for negative x too, where plain integer division would round towards zero. At
    // 480 ticks and 7 pixels per quarter, x of -1 gives -69 ticks from the left edge, not -68.
    const std::int64_t q = t >= 0 ? t / request_.pxPerBeat : -((-t + request_.pxPerBeat - 1) / request_.pxPerBeat);
    return request_.leftTick + Ticks(q);
}

std::int32_t RollLayout::pitchAtY(std::int32_t y) const
{
    // Counts rows from the bottom edge. With height 100, 5 pixels per row and bottom note 36, y
    // from 95 to 99 gives 36, y 94 gives 37, and y 100, just below the page, gives 35.
    const std::int32_t p = request_.height - 1 - y;
    const std::int32_t n = request_.pxPerSemitone;
    return request_.bottomNote + (p >= 0 ? p / n : -((-p + n - 1) / n));
}

Ticks RollLayout::snap(Ticks tick) const
{
    const Ticks g = gridTicks(division_, grid_);
    if (g <= 0) return tick;
    // Rounds to the nearest step: with a step of 120, tick 59 goes to 0 and tick 60 to 120.
    return std::max<Ticks>(0, (tick + g / 2) / g * g);
}

Ticks RollLayout::prepare(const Sequence::Snapshot& data, bool cacheable, const RollRequest& q)
{
    request_ = q;
    request_.leftTick = std::max<Ticks>(0, q.leftTick);
    // The lower limit of 1 on both scales keeps the divisions in xOf, tickAtX and pitchAtY
    // defined.
    request_.pxPerBeat = std::max(1, q.pxPerBeat);
    request_.pxPerSemitone = std::max(1, q.pxPerSemitone);
    request_.width = std::max(0, q.width);
    request_.height = std::max(0, q.height);
    division_ = data ? std::max(1, data->division()) : kDefaultDivision;
    beats_.clear();
    notes_.clear();
    pageExitReported_ = false;
    const Ticks left = request_.leftTick;
    // Rounded up, so that the last pixel column is covered in full. With a width of 0 the right
    // tick equals the left one and the page holds no notes.
    rightTick_ = Ticks(left + (std::int64_t(request_.width) * division_ + request_.pxPerBeat - 1) / request_.pxPerBeat);
    if (!data) return left;

    // Beats and bars from the left edge to the right edge.
    const TimeMap& map = data->timeMap();
    const Position pos = map.positionOf(left);
    BarNumber bar = pos.bar;
    BeatNumber beat = pos.beat;
    // The walk starts at the beat that holds the left edge. That beat may begin before the edge,
    // and is then stepped over without being stored.
    Ticks t = map.ticksOf(bar, beat, 0);
    const std::size_t maxBeats = std::size_t(request_.width) + 2;
    while (t <= rightTick_ && beats_.size() < maxBeats) {
        if (t >= left) beats_.push_back(RollBeat{bar, beat, xOf(t)});
        if (++beat > map.meterOfBar(bar).numerator) {
            ++bar;
            beat = 1;
        }
        const Ticks next = map.ticksOf(bar, beat, 0);
        // Without this stop, a map that does not advance would keep the loop on the same tick.
        if (next <= t) break;
        t = next;
    }

    // Notes of the channel that reach into the page.
    const std::vector<Event>& events = data->events();
    // A note still sounding at the left edge starts at most the longest length before it, so the
    // search can begin there. This relies on the events being sorted by tick.
    const Ticks from = left - longestNote(data, cacheable);
    auto byTick = [](const Event& e, Ticks v) { return e.tick < v; };
    const EventId draggedId = drag_ ? drag_->original.id : -1;
    const std::int32_t n = request_.pxPerSemitone;
    auto place = [&](const Event& e, bool dragged) {
        if (!isNote(e.status) || channelOf(e.status) != request_.channel) return;
        // A note that ends exactly at the left edge is out, and so is one that starts at the right
        // edge. A length of 0 counts as one tick.
        if (e.tick + std::max<Ticks>(e.length, 1) <= left || e.tick >= rightTick_) return;
        RollNote r;
        r.x = xOf(e.tick);
        r.width = std::max(1, xOf(e.tick + e.length) - r.x);
        r.y = request_.height - (e.d1 - request_.bottomNote + 1) * n;
        r.height = n;
        if (r.y + r.height <= 0 || r.y >= request_.height) return;
        r.eventId = e.id;
        r.velocity = e.d2;
        r.dragged = dragged;
        r.tick = e.tick;
        r.length = e.length;
        notes_.push_back(r);
    };
    for (auto it = std::lower_bound(events.begin(), events.end(), from, byTick);
         it != events.end() && it->tick < rightTick_; ++it)
        if (it->id != draggedId) place(*it, false);
    // Placed last, so that the backwards scan in notePointed meets the dragged note before those
    // it overlaps.
    if (drag_) place(drag_->pending, true);
    return left;
}

const RollBeat* RollLayout::beat(std::int32_t index) const
{
    if (index < 0 || std::size_t(index) >= beats_.size()) return nullptr;
    return &beats_[std::size_t(index)];
}

const RollNote* RollLayout::note(std::int32_t index) const
{
    if (index < 0 || std::size_t(index) >= notes_.size()) return nullptr;
    return &notes_[std::size_t(index)];
}

std::int32_t RollLayout::notePointed(std::int32_t x, std::int32_t y) const
{
    for (std::size_t i = notes_.size(); i-- > 0;) {
        const RollNote& r = notes_[i];
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return std::int32_t(i);
    }
    return -1;
}

RollHit RollLayout::hitAt(std::int32_t x, std::int32_t y, std::int32_t* index) const
{
    const std::int32_t i = notePointed(x, y);
    if (index) *index = i;
    if (i < 0) return RollHitNone;
    const RollNote& r = notes_[std::size_t(i)];
    const std::int32_t zone = rollEdgeZone(r.width);
    // The end is tested first, so a note one pixel wide can be resized. At width 8 the zone is 2:
    // pixels 0 and 1 are the start, 2 to 5 the body, 6 and 7 the end.
    if (x >= r.x + r.width - zone) return RollHitEnd;
    if (x < r.x + zone) return RollHitStart;
    return RollHitBody;
}

EventId RollLayout::mouseDown(Sequence* seq, std::int32_t x, std::int32_t y, std::int32_t mode, std::int32_t length,
                              std::int32_t velocity, std::int32_t channel, std::int32_t grid, bool contextual,
                              EventId newId)
{
    drag_.reset();
    grid_ = grid;
    if (contextual || !seq || seq->peek().division() != division_) return -1;
    if (mode == 1) {
        const std::int32_t pitch = pitchAtY(y);
        if (pitch < 0 || pitch > 127 || channel < 0 || channel > 15 || newId <= 0) return -1;
        if (length > 0) lastLength_ = length; // a length of 0 or less keeps the last valid one
        Event e;
        e.id = newId;
        const Ticks g = gridTicks(division_, grid_);
        const Ticks at = std::max<Ticks>(0, tickAtX(x));
        // Rounds down, unlike snap, so that the note starts in the grid cell under the pointer:
        // with a step of 120, tick 119 gives 0.
        e.tick = g > 0 ? at / g * g : at;
        e.status = status::NoteOn + channel;
        e.d1 = pitch;
        e.d2 = std::clamp(velocity, 1, 127);
        e.length = lastLength_ > 0 ? lastLength_ : division_;
        SequenceData& d = seq->beginEdit("Insert note");
        d.insert(std::move(e));
        seq->commit();
        return newId;
    }
    const std::int32_t i = notePointed(x, y);
    if (i < 0) return -1;
    const EventId id = notes_[std::size_t(i)].eventId;
    const Event* e = seq->peek().find(id);
    if (!e) return -1;
    if (mode == 2) {
        SequenceData& d = seq->beginEdit("Delete note");
        d.erase(id);
        seq->commit();
        // Taken out of the page at once, so that hit tests before the next prepare no longer find
        // the deleted note.
        notes_.erase(notes_.begin() + i);
        return id;
    }
    if (mode != 0) return -1;
    // The drag holds copies of the event, not a pointer into the sequence, and the sequence stays
    // unchanged until mouseUp.
    drag_ = Drag{*e, *e, hitAt(x, y), x, y};
    notes_[std::size_t(i)].dragged = true;
    return id;
}

void RollLayout::mouseMove(std::int32_t x, std::int32_t y, std::int32_t& hitKind, bool& changed, std::int32_t& pointed)
{
    changed = false;
    if (!drag_) {
        hitKind = hitAt(x, y, &pointed);
        return;
    }
    Drag& d = *drag_;
    hitKind = d.hit;
    const Event before = d.pending;
    // Measured from where the drag began and applied to the original, so rounding does not add up
    // over many small moves.
    const Ticks delta = Ticks(std::int64_t(x - d.startX) * division_ / request_.pxPerBeat);
    const Ticks g = gridTicks(division_, grid_);
    switch (d.hit) {
    case RollHitStart:
        d.pending.tick = std::max<Ticks>(0, snap(d.original.tick + delta));
        break;
    case RollHitEnd: {
        const Ticks end = snap(d.original.tick + d.original.length + delta);
        // The end can be pulled past the start, so the length stops at one grid step, or at one
        // tick without a grid.
        d.pending.length = std::max<Ticks>(g > 0 ? g : 1, end - d.pending.tick);
        break;
    }
    case RollHitBody:
        d.pending.d1 = std::clamp(d.original.d1 + pitchAtY(y) - pitchAtY(d.startY), 0, 127);
        break;
    default:
        break;
    }
    changed = !d.pending.sameContent(before);
    pointed = -1;
    for (std::size_t i = 0; i < notes_.size(); ++i)
        if (notes_[i].dragged) pointed = std::int32_t(i);
}

void RollLayout::mouseUp(Sequence* seq)
{
    if (!drag_) return;
    const Drag d = *drag_;
    drag_.reset();
    // The drag is over by now even if nothing is recorded. A note back at its old place, or
    // deleted in the meantime, makes no undo step.
    if (!seq || d.pending.sameContent(d.original) || !seq->peek().find(d.original.id)) return;
    const char* what = d.hit == RollHitEnd ? "Change note length" : "Move note";
    SequenceData& data = seq->beginEdit(what);
    data.modify(d.original.id, [&](Event& e) {
        e.tick = d.pending.tick;
        e.d1 = d.pending.d1;
        e.length = d.pending.length;
    });
    seq->commit();
}

std::int32_t RollLayout::liveDisplay(SeqId seq, Ticks tick, std::int32_t& noteIndex)
{
    noteIndex = -1;
    if (seq != request_.seq || request_.width <= 0 || tick < request_.leftTick) return 0;
    if (tick >= rightTick_) {
        // Set back by prepare and clear alone: returning to the page and leaving it again is not
        // reported a second time.
        if (pageExitReported_) return 0;
        pageExitReported_ = true;
        return 3;
    }
    for (std::size_t i = notes_.size(); i-- > 0;) {
        const RollNote& r = notes_[i];
        if (!r.dragged && r.tick <= tick && tick < r.tick + std::max<Ticks>(r.length, 1)) {
            noteIndex = std::int32_t(i);
            return 1;
        }
    }
    return 0;
}

Ticks RollLayout::nextLiveChangeAfter(SeqId seq, Ticks tick) const
{
    if (seq != request_.seq || request_.width <= 0) return kNoLiveChange;
    if (tick < request_.leftTick) return request_.leftTick;
    if (tick >= rightTick_) return pageExitReported_ ? kNoLiveChange : tick;
    // With notes from 480 to 720 and from 600 to 960, tick 500 gives 600. The page's end is the
    // answer when no note changes earlier.
    Ticks next = rightTick_;
    for (const RollNote& r : notes_) {
        if (r.dragged) continue;
        const Ticks end = r.tick + std::max<Ticks>(r.length, 1);
        if (r.tick > tick)
            next = std::min(next, r.tick);
        else if (tick < end)
            next = std::min(next, end);
    }
    return next;
}

void RollLayout::clear()
{
    request_ = RollRequest();
    beats_.clear();
    notes_.clear();
    drag_.reset();
    rightTick_ = 0;
    pageExitReported_ = false;
    longestOf_.reset();
    longestKey_ = nullptr;
}

RollLayout& rollView()
{
    static RollLayout layout;
    return layout;
}

} // namespace tq::views
