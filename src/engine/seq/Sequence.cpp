#include "engine/seq/Sequence.h"

#include "engine/EngineState.h"

namespace tq {

Sequence::Sequence() : current_(std::make_shared<const SequenceData>())
{
    cell_.publish(current_);
}

const SequenceData& Sequence::data() const
{
    readGeneration_ = callGeneration();
    return *current_;
}

SequenceData& Sequence::beginEdit(const std::string& description, bool withEvents)
{
    TQ_ASSERT_CALLER_THREAD();
    if (!editing_) {
        if (!openBatch_)
            pushStep(description);
        // Inside an open step the contents may change in place when nothing else holds them: not the undo
        // history, not a reader, not a reference taken earlier in this call.
        const bool inPlace = openBatch_ && batchOwned_ && batchOwned_ == current_ && current_.use_count() == 2 &&
                             readGeneration_ != callGeneration();
        editing_ = inPlace      ? batchOwned_
                   : withEvents ? std::make_shared<SequenceData>(*current_)
                                : current_->copyWithoutEvents();
    }
    dirty_ = true;
    return *editing_;
}

void Sequence::commit()
{
    TQ_ASSERT_CALLER_THREAD();
    if (!editing_)
        return;
    if (openBatch_) {
        batchOwned_ = editing_;
        current_ = std::move(editing_);
        editing_.reset();
        unpublished_ = true;
        return;
    }
    current_ = std::move(editing_);
    editing_.reset();
    cell_.publish(current_);
}

void Sequence::publishPending()
{
    batchOwned_.reset();
    if (!unpublished_)
        return;
    unpublished_ = false;
    cell_.publish(current_);
}

void Sequence::reset(std::shared_ptr<SequenceData> contents)
{
    TQ_ASSERT_CALLER_THREAD();
    editing_.reset();
    batchOwned_.reset();
    unpublished_ = false;
    current_ = contents ? std::move(contents) : std::make_shared<SequenceData>();
    history_.clear();
    openBatch_.reset();
    dirty_ = false;
    prepared.clear();
    cell_.publish(current_);
}

std::string Sequence::undoDescription() const
{
    if (openBatch_)
        return *openBatch_;
    return history_.empty() ? std::string() : history_.back().description;
}

bool Sequence::undo()
{
    TQ_ASSERT_CALLER_THREAD();
    editing_.reset();
    openBatch_.reset();
    publishPending();
    if (history_.empty())
        return false;
    current_ = std::move(history_.back().before);
    history_.pop_back();
    dirty_ = true;
    cell_.publish(current_);
    return true;
}

void Sequence::batch(const std::string& description)
{
    publishPending();
    if (openBatch_ && *openBatch_ == description) {
        openBatch_.reset(); // closes the step
        return;
    }
    // A different description closes the open step and opens a new one.
    pushStep(description);
    openBatch_ = description;
}

void Sequence::saveUndoPoint(const std::string& description)
{
    publishPending();
    openBatch_.reset();
    pushStep(description);
}

void Sequence::pushStep(const std::string& description)
{
    history_.push_back({description, current_});
    trimHistory();
}

void Sequence::trimHistory()
{
    std::size_t events = 0;
    for (const Step& s : history_)
        events += s.before->size();
    std::size_t drop = 0;
    while (history_.size() - drop > 1 && (history_.size() - drop > kMaxUndoSteps || events > kMaxUndoEvents)) {
        events -= history_[drop].before->size();
        ++drop;
    }
    history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(drop));
}

} // namespace tq
