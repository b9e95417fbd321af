#pragma once

// The piano roll's layout: one page of one channel's notes as rectangles on a pitch-and-time grid (a row of
// `pxPerSemitone` pixels per note, lowest note at the bottom; `pxPerBeat` pixels per quarter note from the left
// tick), the beat and bar lines of the page, and the mouse edits made on it.
//
// Cost: a page is laid out from the first note that can reach into it, found by binary search with the longest
// note of the snapshot (kept per snapshot); the work is that of the page, whatever the sequence's length.
// Edits: an insert and a delete are one undo step each; a move or resize is shown in the layout while the mouse
// drags it and recorded as one undo step when the mouse is let go.

#include "engine/seq/Sequence.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tq::views {

struct RollBeat
{
    std::int32_t bar = 1, beat = 1, x = 0;
};

struct RollNote
{
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    EventId eventId = -1;
    std::int32_t velocity = 0;
    bool dragged = false;
    Ticks tick = 0, length = 0;
};

struct RollRequest
{
    SeqId seq = 0;
    std::int32_t channel = 0;
    Ticks leftTick = 0;
    std::int32_t bottomNote = 0;
    std::int32_t pxPerBeat = 20;
    std::int32_t pxPerSemitone = 5;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Hit kinds of the pointer over a note: 1 its start (moves it in time), 2 its body (moves it in pitch), 3 its
// end (changes its length); 0 no note.
enum RollHit : std::int32_t { RollHitNone = 0, RollHitStart = 1, RollHitBody = 2, RollHitEnd = 3 };

class RollLayout
{
  public:
    // Lays the page out; returns the left tick used (never negative).
    // `cacheable` false: the snapshot may still change (an open undo bracket), so nothing of it is kept.
    Ticks prepare(const Sequence::Snapshot& data, bool cacheable, const RollRequest& request);

    const RollBeat* beat(std::int32_t index) const;
    const RollNote* note(std::int32_t index) const;
    // The note under the point (the last drawn wins), -1 none.
    std::int32_t notePointed(std::int32_t x, std::int32_t y) const;
    RollHit hitAt(std::int32_t x, std::int32_t y, std::int32_t* index = nullptr) const;

    // Mouse editing on sequence `seq` of the last layout. mode 0 modify, 1 insert, 2 delete; grid 0..8 (none,
    // quarter, quarter triplet, eighth, ... 32nd triplet). Returns the event inserted, taken or deleted, -1 none.
    EventId mouseDown(Sequence* seq, std::int32_t x, std::int32_t y, std::int32_t mode, std::int32_t length,
                      std::int32_t velocity, std::int32_t channel, std::int32_t grid, bool contextual, EventId newId);
    // Pointer move; during a modify drag, the drag step. Writes the hit kind, whether the drag step changed the
    // note, and the pointed note.
    void mouseMove(std::int32_t x, std::int32_t y, std::int32_t& hitKind, bool& changed, std::int32_t& pointed);
    // Ends the edit: a changed drag becomes one undo step on `seq`.
    void mouseUp(Sequence* seq);
    bool dragging() const { return drag_.has_value(); }

    // The note of the page playing at `tick` of `seq`: 1 with its index; 3 once when the tick has left the page
    // to the right; 0 nothing.
    std::int32_t liveDisplay(SeqId seq, Ticks tick, std::int32_t& noteIndex);
    // The first tick after `tick` at which liveDisplay can answer otherwise (a note of the page starts or ends,
    // the page is left); `tick` itself while a page exit waits to be reported; kNoLiveChange when none.
    Ticks nextLiveChangeAfter(SeqId seq, Ticks tick) const;

    SeqId sequence() const { return request_.seq; }
    Ticks rightTick() const { return rightTick_; }
    void clear();

    // Ticks of a grid step for a division, 0 for no grid.
    static Ticks gridTicks(std::int32_t division, std::int32_t grid);

  private:
    Ticks tickAtX(std::int32_t x) const;
    std::int32_t pitchAtY(std::int32_t y) const;
    std::int32_t xOf(Ticks tick) const;
    Ticks snap(Ticks tick) const;
    Ticks longestNote(const Sequence::Snapshot& data, bool cacheable);

    struct Drag
    {
        Event original;
        Event pending;
        RollHit hit = RollHitNone;
        std::int32_t startX = 0, startY = 0;
    };

    RollRequest request_;
    std::int32_t division_ = 480;
    std::int32_t grid_ = 0;
    Ticks rightTick_ = 0;
    std::vector<RollBeat> beats_;
    std::vector<RollNote> notes_;
    std::optional<Drag> drag_;
    Ticks lastLength_ = 0; // the last valid insert length (0: a quarter note)
    bool pageExitReported_ = false;

    std::weak_ptr<const SequenceData> longestOf_;
    const SequenceData* longestKey_ = nullptr;
    Ticks longest_ = 0;
};

RollLayout& rollView();

} // namespace tq::views
