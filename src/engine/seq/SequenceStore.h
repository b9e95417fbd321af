#pragma once

// All sequences of the engine by id, and the event-id allocator.
//
// Reading while the program edits (the player thread):
// - Each sequence's contents are an immutable SequenceData snapshot held by shared_ptr. The program's thread
//   edits a private copy (Sequence::beginEdit), which becomes the new snapshot on commit; the snapshot it
//   replaces is kept as the undo step, so an edit copies the sequence once and undo costs nothing more.
// - Each commit publishes the snapshot in the sequence's SnapshotCell. The player takes it with tryRead()
//   once per pass: it never waits for the program (a busy cell means "keep the snapshot you have"), and an
//   edit during playback reaches it at its next pass.
// - Snapshots are freed only on the program's thread: the cell keeps each published snapshot until no
//   reader holds it, so the player never frees memory.
// Thread ownership: the store, its sequences and their histories belong to the program's thread (inside
// ApiCall); other threads touch only SnapshotCell::tryRead.

#include "engine/seq/Sequence.h"

#include <map>
#include <memory>

namespace tq {

// How sequences are written as Standard MIDI Files.
struct SmfSaveOptions
{
    int format = 1;       // 0 or 1
    int subType = 0;      // format 1: 0 one track per channel, 1 the tracks as loaded
    bool xfChords = true; // chords as XF chord meta events, else as markers
};

class SequenceStore
{
  public:
    // The sequence, created empty when the id is new (any id is accepted).
    Sequence& obtain(SeqId id);
    // The sequence, or nullptr when the id was never used.
    Sequence* find(SeqId id);
    // The contents of the sequence, or an empty sequence's for an unused id.
    const SequenceData& dataOf(SeqId id);
    // As dataOf, for reading values out before an edit in the same call (Sequence::peek).
    const SequenceData& peekOf(SeqId id);
    void clear();

    // A new event id: >= 100, never given out twice in a session. 0 when exhausted.
    EventId newEventId();
    // The first of n new consecutive event ids (as n calls of newEventId: the ids past the range are 0).
    EventId newEventIds(std::size_t n);

  private:
    std::map<SeqId, std::unique_ptr<Sequence>> sequences_;
    SequenceData empty_;
    std::int64_t nextId_ = kFirstEventId;
};

} // namespace tq
