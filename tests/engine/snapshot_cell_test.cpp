// The hand-over of snapshots to readers: what the writer keeps for them, and when it lets go.

#include "EngineFixture.h"

#include "engine/Engine.h"
#include "engine/seq/SnapshotCell.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

TEST(SnapshotCellTest, ASnapshotPublishedAgainIsKeptOnceAndFreedWhenNothingHoldsIt)
{
    tq::SnapshotCell<int> cell;
    auto a = std::make_shared<const int>(1);
    // Watches the snapshot without keeping it alive, so expiry shows that the cell has let go too.
    const std::weak_ptr<const int> weakA = a;
    cell.publish(a);
    cell.publish(std::make_shared<const int>(2)); // `a` retired; the caller still holds it (as an undo step does)
    cell.publish(a);                              // `a` current again (undone)
    cell.publish(std::make_shared<const int>(3));
    // The snapshot 2, which nobody else held, is not in the count either.
    EXPECT_EQ(cell.retiredCount(), 1u) << "`a` once";
    // From here only the cell can be holding the snapshot, so collect() has to free it.
    a.reset();
    cell.collect();
    EXPECT_TRUE(weakA.expired());
    EXPECT_EQ(cell.retiredCount(), 0u);
}

TEST(SnapshotCellTest, AReaderKeepsWhatItTookWhileTheSnapshotComesAndGoes)
{
    tq::SnapshotCell<int> cell;
    auto a = std::make_shared<int>(1);
    cell.publish(a);
    std::shared_ptr<const int> read;
    ASSERT_TRUE(cell.tryRead(read));
    cell.publish(std::make_shared<const int>(2));
    cell.publish(a);
    cell.publish(std::make_shared<const int>(3));
    EXPECT_FALSE(cell.reclaim(a)) << "not handed back for a change while the reader holds it";
    a.reset();
    cell.collect();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, 1) << "the reader's snapshot is not freed under it";
    // Reading into the same pointer drops the reader's hold on snapshot 1. That was the last one
    // outside the cell, so the next collect() can empty the retired list.
    ASSERT_TRUE(cell.tryRead(read));
    EXPECT_EQ(*read, 3);
    cell.collect();
    EXPECT_EQ(cell.retiredCount(), 0u);
}

class SnapshotCellEditTest : public tqtest::EngineTest
{
};

TEST_F(SnapshotCellEditTest, AddsAndUndosOneAfterAnotherKeepNothingBehind)
{
    SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "first");
    for (int i = 0; i < 100; ++i) {
        SmfAddEventNoPointer(0, 480, 1, 0, 0, 0, "again");
        SmfUndo(0);
    }
    EXPECT_EQ(ids(0).size(), 1u);
    tq::ApiCall call("test");
    // The bound does not depend on the number of rounds: one snapshot left behind by each add and
    // undo would give at least 100.
    EXPECT_LE(tq::engine().sequences.find(0)->published().retiredCount(), 2u);
}

} // namespace
