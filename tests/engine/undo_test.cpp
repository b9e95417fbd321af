#include "EngineFixture.h"

#include "engine/Engine.h"

namespace {

using tqtest::EngineTest;

class UndoTest : public EngineTest
{
};

TEST_F(UndoTest, NothingToUndoGivesAnEmptyDescription)
{
    EXPECT_EQ(undoText(0), "");
    EXPECT_EQ(undoText(77), "") << "an unused sequence";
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
    int32_t del = b;
    SmfDeleteEvent(0, &del);
    EXPECT_EQ(undoText(0), "Delete event");
    SmfSetTempo(0, 90);
    EXPECT_EQ(undoText(0), "Change tempo");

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
    SmfBatchMut(0, "Karaoke recording");
    EXPECT_EQ(undoText(0), "Karaoke recording");
    for (int i = 0; i < 10; ++i)
        SmfAddEventNoPointer(0, i * 480, 5, 0, 0, 0, "la ");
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
    SmfSetEventValue1(0, a, "y"); // unknown after the reset
    EXPECT_EQ(SmfIsDirty(0), 0);
    SmfSetTempo(0, 120);
    EXPECT_EQ(SmfIsDirty(0), 0) << "the same tempo changes nothing";
    SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "x");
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
        held = s->snapshot();
    }
    for (int i = 2; i <= 40; ++i)
        SmfAddEventNoPointer(0, i * 480, 5, 0, 0, 0, "la ");
    EXPECT_EQ(held->size(), 2u) << "a snapshot taken inside the step keeps its contents";
    EXPECT_EQ(ids(0).size(), 41u) << "the program reads its own edits at once";

    std::shared_ptr<const tq::SequenceData> seen;
    ASSERT_TRUE(s->published().tryRead(seen));
    EXPECT_EQ(seen->size(), 1u) << "readers on other threads see the step when it closes";
    SmfBatchMut(0, "Sheet");
    ASSERT_TRUE(s->published().tryRead(seen));
    EXPECT_EQ(seen->size(), 41u);

    SmfUndo(0);
    EXPECT_EQ(ids(0).size(), 1u) << "one undo step takes the whole bracket back";
}

} // namespace
