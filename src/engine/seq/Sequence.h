#pragma once

// One sequence of the store: its contents, undo history, dirty mark and name.
//
// The contents are an immutable snapshot (see SequenceStore.h for how readers on other threads use it):
// once a SequenceData is shared (kept in the undo history, or published) it is never changed again.
// Thread ownership: everything here except the SnapshotCell belongs to the program's thread (inside ApiCall).

#include "engine/seq/SequenceData.h"
#include "engine/seq/SnapshotCell.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tq {

class Sequence
{
  public:
    using Snapshot = std::shared_ptr<const SequenceData>;

    Sequence();

    // The contents. A reference taken here stays valid for the rest of the engine call: an edit later in the
    // same call works on a copy.
    const SequenceData& data() const;
    // The contents, for reading values out before an edit in the same call; the reference must not be used
    // after that edit.
    const SequenceData& peek() const { return *current_; }
    Snapshot snapshot() const { return current_; }
    const SnapshotCell<SequenceData>& published() const { return cell_; }

    // Starts an edit described by `description`: records the undo step (unless a batch is open), marks the
    // sequence dirty and returns the private copy to change. Call commit() when the edit is done.
    // With withEvents false the copy holds no events (the caller assigns them all); inside an open step the
    // contents may still be the current ones, events and all.
    SequenceData& beginEdit(const std::string& description, bool withEvents = true);
    // Publishes the edited contents.
    void commit();
    // Adds an event (its id new) as one undo step described by `description`, or into the open step. The step
    // keeps only the event, not the contents before it, and the contents from before the previous such step
    // are reused for the next when nothing else holds them, so adding one event after another costs no copy
    // of the whole sequence.
    void insertEvent(const std::string& description, Event e);

    // Replaces the contents without an undo step (new, loaded); clears history and dirty mark.
    void reset(std::shared_ptr<SequenceData> contents);

    bool dirty() const { return dirty_; }
    // Changes with every change of the contents (an edit begun, an added event, an undo, a reset); no two
    // states of any sequence share one.
    std::uint64_t changeStamp() const { return changeStamp_; }
    void setDirty(bool d) { dirty_ = d; }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // Undo.
    std::string undoDescription() const;
    bool undo();
    // Bracket: the first call opens a step, the second with the same description closes it. While a step is
    // open, the edits of one engine call after another change one private copy in place, and the readers on
    // other threads see them when the step closes (or at publishPending).
    void batch(const std::string& description);
    // Publishes edits held back by an open step (before playback takes the sequence).
    void publishPending();
    // Records an undo point now under the description.
    void saveUndoPoint(const std::string& description);
    bool batchOpen() const { return openBatch_.has_value(); }
    std::size_t undoDepth() const { return history_.size(); }

    // Bytes kept between SmfSavePrepare and SmfSaveGetBuffer.
    std::vector<std::uint8_t> prepared;

    static constexpr std::size_t kMaxUndoSteps = 50;
    static constexpr std::size_t kMaxUndoEvents = 2000000; // events kept over all steps

  private:
    // Hands current_ to the readers (the player among them).
    void publishCurrent();
    // An undo step: the contents before it, or for an added event (before null) the event and the insertion
    // counter before it.
    struct Step
    {
        std::string description;
        Snapshot before;
        std::vector<Event> added;
        std::uint64_t serialBefore = 0;
    };
    void pushStep(const std::string& description);
    void trimHistory();
    // The spare brought up to the current contents, when nothing else holds it; else nullptr.
    std::shared_ptr<SequenceData> takeSpare();
    // Lets go of the spare; contents read earlier in this engine call are kept to its end.
    void dropSpare();

    Snapshot current_;
    std::shared_ptr<SequenceData> editing_;    // the private copy during an edit
    std::shared_ptr<SequenceData> batchOwned_; // current_ while an open step owns it alone
    // The contents before the last step while that step added events: what undo puts back, and what the next
    // added event is made in (after the last step's events are added to it again).
    std::shared_ptr<SequenceData> spare_;
    std::uint64_t spareReadGeneration_ = 0; // readGeneration_ of the spare while it was current
    std::vector<Snapshot> keptForCall_;     // let go of in call keptGeneration_, still read in it
    std::uint64_t keptGeneration_ = 0;
    bool unpublished_ = false;                 // current_ is newer than what cell_ holds
    mutable std::uint64_t readGeneration_ = 0; // the engine call that last took a reference from data()
    SnapshotCell<SequenceData> cell_;
    std::vector<Step> history_;
    std::optional<std::string> openBatch_;
    bool dirty_ = false;
    std::uint64_t changeStamp_ = 0;
    void stampChange();
    std::string name_;
};

} // namespace tq
