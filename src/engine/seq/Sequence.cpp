#include "engine/seq/Sequence.h"

#include "engine/EngineState.h"

#include <algorithm>
#include <atomic>

namespace tq {

namespace {

// Contents made for added events: deleted with their last reference, unless takeSpare hands them on to a new
// owner. Handed on, the contents change while caches that keep a weak reference to them (the views) see that
// reference expire.
struct ContentsDeleter
{
    bool handedOn = false;
    void operator()(SequenceData* d) const
    {
        if (!handedOn) delete d;
    }
};

} // namespace

Sequence::Sequence() : current_(std::make_shared<const SequenceData>())
{
    stampChange();
    publishCurrent();
}

void Sequence::stampChange()
{
    static std::atomic<std::uint64_t> lastStamp{0};
    changeStamp_ = ++lastStamp;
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
        dropSpare();
        if (!openBatch_) pushStep(description);
        // Inside an open step the contents may change in place when nothing else holds them: not the undo
        // history, not a reader, not a reference taken earlier in this call.
        const bool inPlace = openBatch_ && batchOwned_ && batchOwned_ == current_ && current_.use_count() == 2 &&
                             readGeneration_ != callGeneration();
        editing_ = inPlace      ? batchOwned_
                   : withEvents ? std::make_shared<SequenceData>(*current_)
                                : current_->copyWithoutEvents();
    }
    dirty_ = true;
    stampChange();
    return *editing_;
}

void Sequence::commit()
{
    TQ_ASSERT_CALLER_THREAD();
    if (!editing_) return;
    if (openBatch_) {
        batchOwned_ = editing_;
        current_ = std::move(editing_);
        editing_.reset();
        unpublished_ = true;
        return;
    }
    current_ = std::move(editing_);
    editing_.reset();
    publishCurrent();
}

void Sequence::insertEvent(const std::string& description, Event e)
{
    TQ_ASSERT_CALLER_THREAD();
    if (openBatch_ || editing_) {
        beginEdit(description).insert(std::move(e));
        commit();
        return;
    }
    if (keptGeneration_ != callGeneration()) keptForCall_.clear();
    std::shared_ptr<SequenceData> next = takeSpare();
    if (!next) next = std::shared_ptr<SequenceData>(new SequenceData(*current_), ContentsDeleter{});
    Step step{description, nullptr, {}, next->lastSerial()};
    if (e.serial == 0) e.serial = next->nextSerial();
    step.added.push_back(e);
    next->insert(std::move(e));
    history_.push_back(std::move(step));
    trimHistory();
    dirty_ = true;
    stampChange();
    // The contents replaced are kept as the spare: they are what this step's undo gives back.
    spare_ = std::const_pointer_cast<SequenceData>(std::move(current_));
    spareReadGeneration_ = readGeneration_;
    current_ = std::move(next);
    readGeneration_ = 0;
    publishCurrent();
}

std::shared_ptr<SequenceData> Sequence::takeSpare()
{
    // Not when a reference to it was taken in this call, or a reader, the history or a view holds it.
    ContentsDeleter* deleter = std::get_deleter<ContentsDeleter>(spare_);
    if (!spare_ || !deleter || history_.empty() || history_.back().before || spareReadGeneration_ == callGeneration() ||
        !cell_.reclaim(spare_)) {
        dropSpare();
        return nullptr;
    }
    // Under a new control block: weak references to the contents as they were expire.
    std::unique_ptr<SequenceData> contents(spare_.get());
    deleter->handedOn = true;
    spare_.reset();
    std::shared_ptr<SequenceData> spare(contents.release(), ContentsDeleter{});
    for (const Event& e : history_.back().added)
        spare->insert(e);
    return spare;
}

void Sequence::dropSpare()
{
    if (keptGeneration_ != callGeneration()) keptForCall_.clear();
    if (spare_ && spareReadGeneration_ == callGeneration()) {
        keptForCall_.push_back(std::move(spare_));
        keptGeneration_ = callGeneration();
    }
    spare_.reset();
}

void Sequence::publishPending()
{
    batchOwned_.reset();
    if (!unpublished_) return;
    unpublished_ = false;
    publishCurrent();
}

void Sequence::reset(std::shared_ptr<SequenceData> contents)
{
    TQ_ASSERT_CALLER_THREAD();
    editing_.reset();
    batchOwned_.reset();
    dropSpare();
    unpublished_ = false;
    current_ = contents ? std::move(contents) : std::make_shared<SequenceData>();
    history_.clear();
    openBatch_.reset();
    dirty_ = false;
    stampChange();
    prepared.clear();
    publishCurrent();
}

std::string Sequence::undoDescription() const
{
    if (openBatch_) return *openBatch_;
    return history_.empty() ? std::string() : history_.back().description;
}

bool Sequence::undo()
{
    TQ_ASSERT_CALLER_THREAD();
    editing_.reset();
    openBatch_.reset();
    publishPending();
    if (history_.empty() || history_.back().before) {
        dropSpare();
        if (history_.empty()) return false;
    }
    Step step = std::move(history_.back());
    history_.pop_back();
    if (step.before) {
        current_ = std::move(step.before);
    } else if (spare_) {
        current_ = std::move(spare_);
        readGeneration_ = std::max(readGeneration_, spareReadGeneration_);
    } else {
        auto back = std::make_shared<SequenceData>(*current_);
        for (auto it = step.added.rbegin(); it != step.added.rend(); ++it)
            back->erase(it->id);
        back->restoreLastSerial(step.serialBefore);
        current_ = std::move(back);
    }
    dirty_ = true;
    stampChange();
    publishCurrent();
    return true;
}

void Sequence::batch(const std::string& description)
{
    publishPending();
    dropSpare();
    if (openBatch_ && *openBatch_ == description) {
        openBatch_.reset(); // closes the step
        return;
    }
    // A different description closes the open step and opens a new one. An undo point recorded just before
    // under the same description, with nothing changed since, becomes the step itself.
    if (openBatch_ || history_.empty() || history_.back().description != description ||
        history_.back().before != current_)
        pushStep(description);
    openBatch_ = description;
}

void Sequence::saveUndoPoint(const std::string& description)
{
    publishPending();
    dropSpare();
    openBatch_.reset();
    pushStep(description);
}

void Sequence::pushStep(const std::string& description)
{
    history_.push_back({description, current_, {}, 0});
    trimHistory();
}

void Sequence::trimHistory()
{
    const auto kept = [](const Step& s) { return s.before ? s.before->size() : s.added.size(); };
    std::size_t events = 0;
    for (const Step& s : history_)
        events += kept(s);
    std::size_t drop = 0;
    while (history_.size() - drop > 1 && (history_.size() - drop > kMaxUndoSteps || events > kMaxUndoEvents)) {
        events -= kept(history_[drop]);
        ++drop;
    }
    history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(drop));
}

void Sequence::publishCurrent()
{
    cell_.publish(current_);
    ringPlayNotify(); // a play of these contents may now move otherwise than its waits told
}

} // namespace tq
