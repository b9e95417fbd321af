/*
 * Checks that each edit of a song can be taken back exactly and that whoever holds earlier
 * contents never sees them change. The edits go through the Smf calls, and each step is recorded
 * under a description that undoText returns while the step is on top. Batch calls join several
 * edits into one step, which readers see when it closes. The later tests look below the calls at
 * the contents themselves: SongState copies everything an undo has to restore, and contentsAddress
 * tells which buffer is in use. Blocks with their own ApiCall keep it open just for the direct
 * access to the engine.
 */
#include "EngineFixture.h"

#include "engine/Engine.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using tqtest::EngineTest;

class UndoTest : public EngineTest
{
};

TEST_F(UndoTest, NothingToUndoGivesAnEmptyDescription)
{
    EXPECT_EQ(undoText(0), "");
    EXPECT_EQ(undoText(77), "") << "an unused sequence";
    // Without a recorded step an undo does nothing, for a sequence never used as well. The id 0
    // returned below means that there is no event.
    SmfUndo(0);
    SmfUndo(77);
    EXPECT_EQ(SmfGetNextEventId(0, 0), 0);
}

TEST_F(UndoTest, EachEditIsOneStepWithItsDescription)
{
    const int32_t a = SmfAddEventNoPointer(0, 0, 144, 60, 100, 0, "");
    EXPECT_EQ(undoText(0), "Add event");
    SmfSetEventValue1(0, a, "64");
    EXPECT_EQ(undoText(0), "Edit event");
    const int32_t b = SmfInsertEvent(0, a, 2, 0, 0);
    EXPECT_EQ(undoText(0), "Insert event");
    // The call takes a pointer to the id, so it is given a copy, and b stays available for the
    // comparison after the undo.
    int32_t del = b;
    SmfDeleteEvent(0, &del);
    EXPECT_EQ(undoText(0), "Delete event");
    SmfSetTempo(0, 90);
    EXPECT_EQ(undoText(0), "Change tempo");

    // Five edits were made, so five undos follow in reverse order. Each takes back one edit and
    // brings up the description of the step below it; after the first, the tempo is the default
    // 120 again.
    SmfUndo(0);
    EXPECT_EQ(SmfGetTempo(0), 120);
    EXPECT_EQ(undoText(0), "Delete event");
    SmfUndo(0);
    EXPECT_EQ(ids(0), (std::vector<int32_t>{b, a})) << "the deleted controller is back with its id, before the note";
    SmfUndo(0);
    EXPECT_EQ(ids(0), std::vector<int32_t>{a});
    SmfUndo(0);
    EXPECT_EQ(value1(0, a), "60");
    SmfUndo(0);
    EXPECT_TRUE(ids(0).empty());
    EXPECT_EQ(undoText(0), "");
}

TEST_F(UndoTest, BatchBracketMakesOneStep)
{
    SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "before");
    // The first call with a description opens the step and the second call with the same
    // description closes it. The description is already visible while the step is open.
    SmfBatchMut(0, "Karaoke recording");
    EXPECT_EQ(undoText(0), "Karaoke recording");
    for (int i = 0; i < 10; ++i)
        SmfAddEventNoPointer(0, i * 480, 5, 0, 0, 0, "la ");
    // The bracket may hold different kinds of edit. One event from before plus ten added minus
    // this one leaves ten, and the single undo goes back to the one event from before the bracket.
    int32_t first = SmfGetNextEventId(0, 0);
    SmfDeleteEvent(0, &first);
    SmfBatchMut(0, "Karaoke recording");
    EXPECT_EQ(undoText(0), "Karaoke recording");
    EXPECT_EQ(ids(0).size(), 10u);
    SmfUndo(0);
    ASSERT_EQ(ids(0).size(), 1u);
    EXPECT_EQ(value1(0, ids(0)[0]), "before");
    EXPECT_EQ(undoText(0), "Add event");
}

TEST_F(UndoTest, BatchWithAnotherDescriptionClosesAndOpens)
{
    SmfBatchMut(0, "One");
    SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "a");
    // A different description closes the open step "One" and opens "Two" in the same call, and the
    // third call closes "Two". That makes two steps of one event each.
    SmfBatchMut(0, "Two");
    SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "b");
    SmfBatchMut(0, "Two");
    EXPECT_EQ(undoText(0), "Two");
    SmfUndo(0);
    EXPECT_EQ(ids(0).size(), 1u);
    EXPECT_EQ(undoText(0), "One");
    SmfUndo(0);
    EXPECT_TRUE(ids(0).empty());
}

TEST_F(UndoTest, SaveBatchMutRecordsAnUndoPoint)
{
    SmfAddEventNoPointer(0, 0, -2, 0, 0, 0, "C");
    // Records a step without changing the song. The undo therefore removes just the step: the
    // event stays, and the description of its add comes up again.
    SmfSaveBatchMut(0, "Generate");
    EXPECT_EQ(undoText(0), "Generate");
    SmfUndo(0);
    EXPECT_EQ(ids(0).size(), 1u);
    EXPECT_EQ(undoText(0), "Add event");
}

TEST_F(UndoTest, HistoryIsBounded)
{
    for (int i = 0; i < 80; ++i)
        SmfAddEventNoPointer(0, i, 1, 0, 0, 0, "x");
    int undone = 0;
    // The limit of 200 ends the loop if the description should never become empty. Of the 80 adds
    // the last 50 can be undone, which leaves 30 events.
    while (undoText(0) != "" && undone < 200) {
        SmfUndo(0);
        ++undone;
    }
    EXPECT_EQ(undone, 50);
    EXPECT_EQ(ids(0).size(), 30u);
}

TEST_F(UndoTest, DirtyFlag)
{
    EXPECT_EQ(SmfIsDirty(0), 0);
    const int32_t a = SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "x");
    EXPECT_EQ(SmfIsDirty(0), 1);
    SmfInit(0);
    EXPECT_EQ(SmfIsDirty(0), 0);
    EXPECT_EQ(undoText(0), "") << "a new song has no history";
    SmfSetDirty(0);
    EXPECT_EQ(SmfIsDirty(0), 1);
    SmfInit(0);
    // The id belongs to the song that SmfInit threw away, so the edit finds no event and must not
    // set the mark.
    SmfSetEventValue1(0, a, "y"); // unknown after the reset
    EXPECT_EQ(SmfIsDirty(0), 0);
    SmfSetTempo(0, 120);
    EXPECT_EQ(SmfIsDirty(0), 0) << "the same tempo changes nothing";
    SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "x");
    // Starting a new song drops the steps as well, so this undo has nothing to bring back and the
    // song stays clean.
    SmfInit(0);
    SmfUndo(0);
    EXPECT_EQ(SmfIsDirty(0), 0);
    SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "x");
    SmfInit(1);
    SmfAddEventNoPointer(1, 0, 1, 0, 0, 0, "x");
    SmfInit(1);
    EXPECT_EQ(SmfIsDirty(0), 1) << "sequences keep their own mark";
    EXPECT_EQ(SmfIsDirty(1), 0);
    EXPECT_EQ(SmfIsDirty(123), 0);
}

TEST_F(UndoTest, ReadersKeepTheirSnapshotWhileTheProgramEdits)
{
    SmfAddEventNoPointer(0, 0, 144, 60, 100, 0, "");
    tq::Sequence* s = tq::engine().sequences.find(0);
    ASSERT_NE(s, nullptr);
    tq::Sequence::Snapshot playing;
    ASSERT_TRUE(s->published().tryRead(playing));
    ASSERT_EQ(playing->size(), 1u);
    // The reader still shares ownership of the contents it read, so this add must not be made in
    // that object. The reader gets the new event by reading again.
    SmfAddEventNoPointer(0, 480, 144, 62, 100, 0, "");
    EXPECT_EQ(playing->size(), 1u) << "the reader's snapshot does not change under it";
    ASSERT_TRUE(s->published().tryRead(playing));
    EXPECT_EQ(playing->size(), 2u) << "the next pass sees the edit";
}

} // namespace

namespace {

// Edits inside an open step change one private copy; what others hold stays as it was.
TEST_F(UndoTest, EditsInsideAStepLeaveHeldSnapshotsAndTheReadersCopyAlone)
{
    SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "before");
    // The sequence is looked up in a block of its own so that the ApiCall has ended before the Smf
    // calls follow. The pointer is used beyond the block.
    tq::Sequence* s = nullptr;
    {
        tq::ApiCall call("test");
        s = &tq::engine().sequences.obtain(0);
    }
    SmfBatchMut(0, "Sheet");
    SmfAddEventNoPointer(0, 480, 5, 0, 0, 0, "one ");
    tq::Sequence::Snapshot held;
    {
        tq::ApiCall call("test");
        // Taken while the step is open, this snapshot holds "before" and "one ". The next add may
        // then no longer write into the step's working copy, because it is shared from here on.
        held = s->snapshot();
    }
    // Adds 39 events to the two already there, which gives 41.
    for (int i = 2; i <= 40; ++i)
        SmfAddEventNoPointer(0, i * 480, 5, 0, 0, 0, "la ");
    EXPECT_EQ(held->size(), 2u) << "a snapshot taken inside the step keeps its contents";
    EXPECT_EQ(ids(0).size(), 41u) << "the program reads its own edits at once";

    std::shared_ptr<const tq::SequenceData> seen;
    // The program's own reads give 41 events at this point, but the published contents are still
    // those from before the bracket. They are replaced when the step closes, so a reader never
    // gets a half-finished step.
    ASSERT_TRUE(s->published().tryRead(seen));
    EXPECT_EQ(seen->size(), 1u) << "readers on other threads see the step when it closes";
    SmfBatchMut(0, "Sheet");
    ASSERT_TRUE(s->published().tryRead(seen));
    EXPECT_EQ(seen->size(), 41u);

    SmfUndo(0);
    EXPECT_EQ(ids(0).size(), 1u) << "one undo step takes the whole bracket back";
}

} // namespace

namespace {

// Everything an undo must give back of a sequence: each event with all its fields, the insertion counter, the
// song's end and the meter the time map reads.
struct SongState
{
    // The serial is compared along with the visible fields, so an undo that restored the right
    // events with different insertion numbers would still fail.
    struct Ev
    {
        int32_t id, tick, status, d1, d2, d3, length, offVelocity, track;
        std::uint64_t serial;
        std::string text;
        bool operator==(const Ev&) const = default;
    };
    std::vector<Ev> events;
    std::uint64_t lastSerial = 0;
    int32_t lastTick = 0;
    std::vector<int32_t> meter;
    bool operator==(const SongState&) const = default;
};

// GoogleTest calls this when a comparison fails, in place of printing raw bytes. It is found
// through the argument's type and so has to stay in the namespace of SongState.
void PrintTo(const SongState& s, std::ostream* os)
{
    *os << s.events.size() << " events, last serial " << s.lastSerial << ", last tick " << s.lastTick;
}

SongState songState(int32_t seq)
{
    tq::ApiCall call("test");
    const tq::SequenceData& d = tq::engine().sequences.dataOf(seq);
    // Values are copied out, text included, and no snapshot is kept. A held snapshot would itself
    // be an owner of the contents and could change which buffer the next add uses.
    SongState out;
    for (const tq::Event& e : d.events())
        out.events.push_back({e.id, e.tick, e.status, e.d1, e.d2, e.d3, e.length, e.offVelocity, e.track, e.serial,
                              std::string(static_cast<const std::string&>(e.text))});
    out.lastSerial = d.lastSerial();
    out.lastTick = d.lastTick();
    // The meter is sampled at 41 ticks, from 0 to 76800. The meter changes that addNumber makes
    // lie at 28800 or earlier, so they are all within the sampled stretch.
    for (int32_t tick = 0; tick <= 40 * 1920; tick += 1920) {
        const tq::Meter& m = d.timeMap().meterAt(tick);
        out.meter.insert(out.meter.end(), {m.numerator, m.denominator});
    }
    return out;
}

// The snapshot is released on return, so that the helper doesn't keep the contents shared. The
// result is good for comparing addresses and must not be dereferenced.
const tq::SequenceData* contentsAddress(int32_t seq)
{
    tq::ApiCall call("test");
    return tq::engine().sequences.find(seq)->snapshot().get();
}

// Adds of every kind and place: at the end, before earlier events, at a tick that holds events of lower and
// higher rank, meter and tempo changes.
int32_t addNumber(int i)
{
    // Scatters the adds over 31 ticks from 0 to 28800: i = 1 gives 14 * 960 = 13440, i = 2 gives
    // 26880, i = 3 gives 10560. As 31 is prime, each tick comes up once before the pattern
    // repeats, so add i + 31 meets the tick of add i.
    const int32_t tick = (i * 7919) % 31 * 960;
    switch (i % 6) {
    case 0:
        return SmfAddEventNoPointer(0, tick, 144 + i % 16, 40 + i % 40, 100, 0, "");
    case 1:
        return SmfAddEventNoPointer(0, tick, 176, 7, i % 128, 0, "");
    case 2:
        return SmfAddEventNoPointer(0, tick, -2, 0, 0, 0, i % 4 ? "Am7" : "G/B");
    case 3:
        return SmfAddEventNoPointer(0, tick, 88, 3 + i % 3, 4, 24, "");
    case 4:
        return SmfAddEventNoPointer(0, i * 1920, 5, 0, 0, 0, "la ");
    default:
        return SmfAddEventNoPointer(0, tick, 81, 400000 + i, 0, 0, "");
    }
}

TEST_F(UndoTest, SingleAddsUndoneOneByOneGiveBackEachEarlierSongExactly)
{
    SmfAddEventNoPointer(0, 0, 3, 0, 0, 0, "Song");
    std::vector<SongState> before;
    for (int i = 0; i < 60; ++i) {
        // Entry i is the song before add i, the state that undoing add i has to give back.
        before.push_back(songState(0));
        ASSERT_GE(addNumber(i), 100) << message();
        EXPECT_EQ(undoText(0), "Add event");
    }
    const SongState full = songState(0);
    ASSERT_EQ(full.events.size(), 61u);
    // Goes from add 59 down to add 10, which is 50 undos and uses up the history. The extra undo
    // after the loop must leave the song at before[10].
    for (int i = 59; i >= 10; --i) {
        SmfUndo(0);
        ASSERT_EQ(songState(0), before[static_cast<std::size_t>(i)]) << "undo of add " << i;
    }
    EXPECT_EQ(undoText(0), "") << "the history keeps the last fifty steps";
    SmfUndo(0);
    EXPECT_EQ(songState(0), before[10]);

    // Added again, the same events take the same places and serials.
    for (int i = 10; i < 60; ++i)
        addNumber(i);
    SongState again = songState(0);
    ASSERT_EQ(again.events.size(), full.events.size());
    // Ids are not given out twice, so the repeated events have new ones, and these are evened out
    // before the comparison. Serials are left alone: they match because the undos also turned the
    // insertion counter back.
    for (std::size_t k = 0; k < again.events.size(); ++k)
        again.events[k].id = full.events[k].id; // new ids
    EXPECT_EQ(again, full);
}

TEST_F(UndoTest, AddsOneAfterAnotherTakeTurnsInTwoBuffers)
{
    SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "a");
    const tq::SequenceData* first = contentsAddress(0);
    // A weak reference doesn't count as a holder, so it doesn't prevent the buffer from being used
    // again. It has to expire when that happens, or a cache would take the changed contents for
    // those it drew.
    std::weak_ptr<const tq::SequenceData> cached; // as a view keeps what it drew
    {
        tq::ApiCall call("test");
        cached = tq::engine().sequences.find(0)->snapshot();
    }
    SmfAddEventNoPointer(0, 480, 1, 0, 0, 0, "b");
    const tq::SequenceData* second = contentsAddress(0);
    // After the second add the first contents are still alive, because they are what an undo would
    // return to.
    EXPECT_FALSE(cached.expired());
    SmfAddEventNoPointer(0, 960, 1, 0, 0, 0, "c");
    EXPECT_NE(first, second);
    EXPECT_EQ(contentsAddress(0), first) << "the third add is made in the contents from before the second";
    EXPECT_TRUE(cached.expired()) << "a weak reference to the contents as they were does not see them changed";
    SmfAddEventNoPointer(0, 1440, 1, 0, 0, 0, "d");
    EXPECT_EQ(contentsAddress(0), second);
    // Before this undo the second buffer holds a, b, c and d. The first holds a, b and c since the
    // third add, so going back is a change of buffer and leaves three events.
    SmfUndo(0);
    EXPECT_EQ(contentsAddress(0), first) << "undo gives back the contents from before the step";
    EXPECT_EQ(ids(0).size(), 3u);
}

TEST_F(UndoTest, UndoAfterMixedEditsGivesBackEachEarlierSongExactly)
{
    // Each row is one undo step; the song before it is kept and compared after its undo.
    std::vector<int32_t> added;
    // Looks up an id by the order of the adds, so the rows must run as listed. Index 7 is the note
    // 67 added after the lyrics and index 8 the chord "C" at tick 2400.
    const auto nth = [&](std::size_t k) { return added.at(k); };
    // The functions refer to added and run later, in the loop below. The mix puts edits, deletes,
    // a tempo change, a batch and a bare undo point between single adds, so steps of different
    // kinds lie directly on top of each other.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"Add event", [&] { added.push_back(SmfAddEventNoPointer(0, 0, 144, 60, 100, 0, "")); }},
        {"Add event", [&] { added.push_back(SmfAddEventNoPointer(0, 960, -2, 0, 0, 0, "F")); }},
        {"Edit event", [&] { SmfSetEventValue1(0, nth(0), "64"); }},
        {"Add event", [&] { added.push_back(SmfAddEventNoPointer(0, 480, 88, 3, 4, 24, "")); }},
        {"Delete event",
         [&] {
             int32_t id = nth(1);
             SmfDeleteEvent(0, &id);
         }},
        {"Add event", [&] { added.push_back(SmfAddEventNoPointer(0, 480, 176, 10, 64, 0, "")); }},
        {"Change tempo", [&] { SmfSetTempo(0, 90); }},
        {"Add event", [&] { added.push_back(SmfAddEventNoPointer(0, 0, 5, 0, 0, 0, "one ")); }},
        {"Lyrics",
         [&] {
             SmfBatchMut(0, "Lyrics");
             added.push_back(SmfAddEventNoPointer(0, 960, 5, 0, 0, 0, "two "));
             added.push_back(SmfAddEventNoPointer(0, 1440, 5, 0, 0, 0, "three "));
             SmfBatchMut(0, "Lyrics");
         }},
        {"Add event", [&] { added.push_back(SmfAddEventNoPointer(0, 1920, 144, 67, 90, 0, "")); }},
        {"Generate", [&] { SmfSaveBatchMut(0, "Generate"); }},
        {"Add event", [&] { added.push_back(SmfAddEventNoPointer(0, 2400, -2, 0, 0, 0, "C")); }},
        {"Edit event", [&] { SmfSetEventDB(0, nth(7), 69, 80, 0); }},
        {"Add event", [&] { added.push_back(SmfAddEventNoPointer(0, 2400, 144, 72, 90, 0, "")); }},
        {"Delete event",
         [&] {
             int32_t id = nth(8);
             SmfDeleteEvent(0, &id);
         }},
    };
    std::vector<SongState> before;
    for (const auto& [description, step] : steps) {
        before.push_back(songState(0));
        step();
        EXPECT_EQ(undoText(0), description) << message();
    }
    // Counts from the last step down to 0. The test comes before the decrement, so the unsigned k
    // doesn't wrap inside the loop. The 15 steps fit within the 50 that the history keeps.
    for (std::size_t k = steps.size(); k-- > 0;) {
        EXPECT_EQ(undoText(0), steps[k].first);
        SmfUndo(0);
        ASSERT_EQ(songState(0), before[k]) << "undo of step " << k << " (" << steps[k].first << ")";
    }
    EXPECT_EQ(undoText(0), "");
    EXPECT_TRUE(ids(0).empty());
}

TEST_F(UndoTest, AReaderHoldingAnEarlierSongKeepsItWhileEventsAreAdded)
{
    SmfAddEventNoPointer(0, 0, 144, 60, 100, 0, "");
    tq::Sequence* s = tq::engine().sequences.find(0);
    ASSERT_NE(s, nullptr);
    tq::Sequence::Snapshot playing;
    ASSERT_TRUE(s->published().tryRead(playing));
    const SongState seen = songState(0);
    // Adds may reuse an older buffer, so a single one would prove little. Over six adds the held
    // contents would be written to if the reader's ownership were overlooked; id and pitch are
    // compared too, as a replaced event would leave the size at 1.
    for (int i = 1; i <= 6; ++i) {
        SmfAddEventNoPointer(0, i * 480, 144, 60 + i, 100, 0, "");
        ASSERT_EQ(playing->size(), 1u) << "add " << i;
        EXPECT_EQ(playing->events()[0].id, seen.events[0].id);
        EXPECT_EQ(playing->events()[0].d1, 60);
    }
    ASSERT_TRUE(s->published().tryRead(playing));
    EXPECT_EQ(playing->size(), 7u) << "the next pass sees every add";
    // The snapshot read while an add's step was on top is kept through its undo.
    SmfUndo(0);
    EXPECT_EQ(playing->size(), 7u);
    EXPECT_EQ(ids(0).size(), 6u);
    // The undo took the seven-event contents off the song, but the reader still holds them.
    // Neither of these adds may use that buffer, and the song goes from 6 to 8 events on its own.
    SmfAddEventNoPointer(0, 4800, 144, 80, 100, 0, "");
    SmfAddEventNoPointer(0, 5280, 144, 81, 100, 0, "");
    EXPECT_EQ(playing->size(), 7u);
    EXPECT_EQ(ids(0).size(), 8u);
}

TEST_F(UndoTest, ContentsReadInACallStayAsTheyWereThroughAddsLaterInThatCall)
{
    SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "a");
    SmfAddEventNoPointer(0, 480, 1, 0, 0, 0, "b");
    tq::ApiCall call("test");
    tq::Sequence& s = tq::engine().sequences.obtain(0);
    // This is a plain reference and owns nothing. The contents behind it must nevertheless stay
    // alive and unchanged while the call is open, even though three steps are added meanwhile.
    const tq::SequenceData& read = s.data();
    for (int i = 0; i < 3; ++i) {
        tq::Event e;
        e.id = tq::engine().sequences.newEventId();
        e.tick = 960 + i;
        e.status = 1;
        e.text = "c";
        s.insertEvent("Add event", e);
    }
    EXPECT_EQ(read.size(), 2u);
    // Asking again gives the current contents, 2 + 3 events, so code that needs its own changes
    // has to call data() anew after an insert.
    EXPECT_EQ(s.data().size(), 5u);
}

} // namespace
