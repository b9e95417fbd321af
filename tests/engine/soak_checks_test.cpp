// The playback soak's checks (tools/soak) on made-up message streams, lateness, memory samples and log lines.

#include "../../tools/soak/SoakChecks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct StreamCase
{
    const char* label;
    std::vector<Bytes> messages;
    // Entries are "channel:key" with channels counted from 1, so status 0x92 with key 40 gives
    // "3:40"; a held pedal gives "channel:sustain".
    std::vector<std::string> sounding;
    // Cases that leave this out expect 0. A note and a held pedal ended by the same message count
    // 1, and an all-off that finds nothing sounding counts 0.
    long endedByAllOff = 0;
};

TEST(SoakChecksTest, NoteTrackerFindsTheNotesLeftSounding)
{
    const std::vector<StreamCase> cases = {
        {"on then off", {{0x90, 60, 100}, {0x80, 60, 0}}, {}},
        {"note-on with velocity 0 ends it", {{0x91, 62, 90}, {0x91, 62, 0}}, {}},
        {"off on another channel leaves it", {{0x90, 60, 100}, {0x81, 60, 0}}, {"1:60"}},
        {"two ons need two offs", {{0x92, 40, 80}, {0x92, 40, 80}, {0x82, 40, 0}}, {"3:40"}},
        {"all-notes-off ends the channel only", {{0x90, 60, 100}, {0x99, 36, 100}, {0xB0, 123, 0}}, {"10:36"}, 1},
        {"all-sound-off ends notes and pedal", {{0xB3, 64, 127}, {0x93, 50, 100}, {0xB3, 120, 0}}, {}, 1},
        {"all-notes-off after the note-offs", {{0x90, 60, 100}, {0x80, 60, 0}, {0xB0, 123, 0}}, {}, 0},
        {"pedal left down", {{0xB4, 64, 127}, {0x94, 50, 100}, {0x84, 50, 0}}, {"5:sustain"}},
        {"pedal released", {{0xB4, 64, 127}, {0xB4, 64, 0}}, {}},
        {"an off without an on is ignored", {{0x80, 60, 0}, {0x90, 61, 1}}, {"1:61"}},
        {"short messages are ignored", {{0xC0, 5}, {0x90}}, {}},
    };
    for (const StreamCase& c : cases) {
        // A fresh tracker for each case, so notes left sounding by one do not show up in the next.
        soak::NoteTracker t;
        for (const Bytes& m : c.messages)
            t.message(m);
        EXPECT_EQ(t.sounding(), c.sounding) << c.label;
        EXPECT_EQ(t.endedByAllOff(), c.endedByAllOff) << c.label;
    }
}

TEST(SoakChecksTest, LatenessIsSpreadByWindowAndItsGrowthIsFound)
{
    soak::Lateness steady(60);
    soak::Lateness growing(60);
    // The times run from 0 to 179.82 s, which fills three windows of 60 s. The growing series
    // averages 932.5 in the first and 4265 in the last, a rise of 3332.5 that is above both limits
    // passed to growth().
    for (int i = 0; i < 1000; ++i) {
        const double t = i * 0.18; // three windows
        steady.add(t, 100 + i % 7);
        growing.add(t, 100 + i * 5); // +5 ms over the run
    }
    const auto w = steady.windows();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].count + w[1].count + w[2].count, 1000u);
    EXPECT_EQ(w[0].max, 106);
    EXPECT_EQ(w[0].min, 100);
    // The values cycle through 100 to 106, whose mean is 103. The tolerance covers the last cycle,
    // which is cut short because 1000 is not a multiple of 7.
    EXPECT_NEAR(steady.overall().mean, 103, 0.1);
    EXPECT_EQ(steady.growth(1000, 2000), "");
    EXPECT_NE(growing.growth(1000, 2000).find("mean lateness grew"), std::string::npos);

    // One window gives nothing to compare; a late tail alone in the last window is found by its p99.
    soak::Lateness single(600);
    single.add(1, 50);
    EXPECT_EQ(single.growth(1000, 2000), "");
    // Five of the last window's 100 samples are 20000 and the rest 100, so its mean is 1095. That
    // is a rise of only 995, under both limits, while the p99 rises by 19900.
    soak::Lateness tail(10);
    for (int i = 0; i < 200; ++i)
        tail.add(i < 100 ? 1 : 15, i >= 195 ? 20000 : 100);
    EXPECT_NE(tail.growth(1000, 2000).find("p99 lateness grew"), std::string::npos);

    // The input is unsorted on purpose of the check; with so few values the p99 is simply the
    // largest.
    const soak::Spread s = soak::spreadOf({5, 1, 3, 2, 4});
    EXPECT_EQ(s.p99, 5);
    EXPECT_EQ(s.min, 1);
    EXPECT_DOUBLE_EQ(s.mean, 3);
}

TEST(SoakChecksTest, MemoryGrowthCountsOnlyAfterTheWarmUp)
{
    std::vector<soak::MemorySample> flat, leaking, warmingUp;
    for (int i = 0; i <= 300; ++i) {
        const double t = i * 2.0; // ten minutes
        flat.push_back({t, 100000 + (i % 5) * 300});
        leaking.push_back({t, 100000 + i * 100});                      // 3000 KiB a minute
        // The ramp ends at 109000 after 60 samples and then stays at 110000, so skipping the first
        // 120 s leaves a level line, while starting from 0 takes in the whole climb.
        warmingUp.push_back({t, t < 120 ? 50000 + i * 1000 : 110000}); // grows only in the first two minutes
    }
    EXPECT_NEAR(soak::slopeKiBPerMinute(leaking, 0), 3000, 1);
    // The sawtooth of 0 to 1200 KiB repeats every 10 s, so its fitted slope is close to zero but
    // not exactly zero.
    EXPECT_NEAR(soak::slopeKiBPerMinute(flat, 120), 0, 40);
    EXPECT_EQ(soak::memoryGrowth(flat, 120, 40, 4096), "");
    EXPECT_EQ(soak::memoryGrowth(warmingUp, 120, 40, 4096), "");
    EXPECT_NE(soak::memoryGrowth(warmingUp, 0, 40, 4096), "");
    EXPECT_NE(soak::memoryGrowth(leaking, 120, 40, 4096).find("grows"), std::string::npos);
    // Taken literally, 1 KiB in one second would be 60 KiB a minute; so short a series gives 0
    // instead.
    EXPECT_EQ(soak::slopeKiBPerMinute({{0, 1}, {1, 2}}, 0), 0);
}

TEST(SoakChecksTest, LogLinesAreCountedByShapePerMinute)
{
    // Each run of digits becomes one #, whatever its length, so lines that differ only in their
    // numbers share a shape.
    EXPECT_EQ(soak::logShape("1:dropped 12 of 345 messages"), "#:dropped # of # messages");
    soak::LogRepeats r;
    for (int i = 0; i < 50; ++i)
        r.add(i * 2.0, "2:queue full, dropped " + std::to_string(i)); // 30 in the first minute, 20 in the second
    r.add(5, "1:engine ready");
    r.add(70, "1:engine ready");
    const auto worst = r.worst();
    EXPECT_EQ(worst.first, "#:queue full, dropped #");
    // The highest count within a single minute, not the 50 lines of the whole run; totals() gives
    // counts across minutes.
    EXPECT_EQ(worst.second, 30);
    EXPECT_EQ(r.totals().at("#:engine ready"), 2);
    EXPECT_EQ(r.totals().size(), 2u);
}

} // namespace
