#pragma once

// All sequences of the engine by id, and the event-id allocator.
// Belongs to the program's thread (used inside ApiCall); the player reads sequences only through their
// published snapshots (Sequence::published()).

#include "engine/seq/Sequence.h"

#include <map>
#include <memory>

namespace tq {

// How sequences are written as Standard MIDI Files.
struct SmfSaveOptions
{
    int format = 1;        // 0 or 1
    int subType = 0;       // format 1: 0 one track per channel, 1 the tracks as loaded
    bool xfChords = true;  // chords as XF chord meta events, else as markers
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
    void clear();

    // A new event id: >= 100, never given out twice in a session. 0 when exhausted.
    EventId newEventId();

    SmfSaveOptions saveOptions;

private:
    std::map<SeqId, std::unique_ptr<Sequence>> sequences_;
    SequenceData empty_;
    std::int64_t nextId_ = kFirstEventId;
};

} // namespace tq
