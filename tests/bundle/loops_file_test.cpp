// The loops file "midiloops.mid", loaded by the engine as sequence 96: loops laid one after another from bar
// lines, each opened by a marker with its name, on one channel, choosing its sound at its first tick. And the
// loops tool's messages for a description it cannot build.

#include "BundleTools.h"

#include "engine/tqseq.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t kLoops = 96;

// Status values from 128 to 239 are channel events, with the channel in the remainder by 16. Below
// that the tests use two meta event types, 3 for a track name and 6 for a marker.
struct LoopEvent
{
    int32_t id, tick, status, d1, d2, d3;
};

// start belongs to the loop and end does not, so a tick on a bar line between two loops counts for
// the second. A program of -1 means that none was chosen at the first tick.
struct FoundLoop
{
    std::string name;
    int32_t start = 0, end = 0;
    std::set<int> channels;
    std::map<int, int> controllers; // at the first tick: number -> value
    int program = -1;
    int notes = 0;
    bool notesInside = true;
    std::set<int> pitches;
};

std::string eventText(int32_t id)
{
    // The buffer is zeroed first, so the text is empty if the engine writes nothing into it.
    char buf[1024] = {};
    SmfGetEventString(kLoops, id, buf);
    return buf;
}

// A note's length from its "bars:beats:ticks" text.
int32_t noteLength(int32_t id, int32_t beatsPerBar, int32_t division)
{
    char buf[512] = {};
    SmfGetEventNoteLengthA(kLoops, id, buf);
    int bars = 0, beats = 0, ticks = 0;
    if (std::sscanf(buf, "%d:%d:%d", &bars, &beats, &ticks) != 3) return -1;
    // With 4 beats to the bar and 120 ticks to the beat, "0:1:60" gives (0 * 4 + 1) * 120 + 60 =
    // 180. Text of another form gives -1, which the check of the notes counts as a fault.
    return (bars * beatsPerBar + beats) * division + ticks;
}

class LoopsFile : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        folder_ = new QTemporaryDir;
        ASSERT_TRUE(folder_->isValid());
        const auto run =
            bundletest::runTool("make_loops", {QString(ZEL_TEST_SOURCE_DIR) + "/../bundle/loops/midiloops.txt",
                                               folder_->filePath("midiloops.mid")});
        ASSERT_TRUE(run.started) << bundletest::toolPath("make_loops").toStdString() << " is not built";
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    // Loads the file into freshly opened engine objects for each test and sorts its events into
    // loops. The order matters: the ends of the loops must be known before an event can be given
    // to one.
    void SetUp() override
    {
        ObjectsClose();
        ObjectsInit(2);
        QFile f(folder_->filePath("midiloops.mid"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ASSERT_GE(SmfLoad(kLoops, bytes.constData(), int32_t(bytes.size())), 0);
        SmfGetTimesig(kLoops, &beatsPerBar_, &denominator_, &division_);
        // The product comes before the division to keep whole numbers. With 120 ticks to a
        // quarter, 4/4 gives 480 and 6/8 gives 6 * 120 * 4 / 8 = 360.
        barTicks_ = beatsPerBar_ * division_ * 4 / denominator_;
        for (int32_t id = 0;;) {
            LoopEvent e{};
            SmfGetNextEvent(kLoops, &id, &e.tick, &e.status, &e.d1, &e.d2, &e.d3);
            // The engine is asked for the event after id, starting from 0, and an id of 0 coming
            // back means the end. The check stands before the event is stored.
            if (id == 0) break;
            e.id = id;
            events_.push_back(e);
        }
        // Markers open the loops; a loop ends at the next marker, the last at the end of its last bar.
        for (const LoopEvent& e : events_)
            if (e.status == 6) loops_.push_back({eventText(e.id), e.tick, 0, {}, {}, -1, 0, true, {}});
        int32_t last = 0;
        // A note reaches to its tick plus its length, so the last loop is not cut off where its
        // last note begins.
        for (const LoopEvent& e : events_)
            last = std::max(last, e.status >= 144 && e.status < 160 ? e.tick + noteLength(e.id, beatsPerBar_, division_)
                                                                    : e.tick);
        for (std::size_t k = 0; k < loops_.size(); ++k)
            loops_[k].end =
                k + 1 < loops_.size() ? loops_[k + 1].start : (last + barTicks_ - 1) / barTicks_ * barTicks_;
        for (const LoopEvent& e : events_) {
            if (e.status < 128 || e.status > 239) continue;
            FoundLoop* l = nullptr;
            for (FoundLoop& candidate : loops_)
                if (e.tick >= candidate.start && e.tick < candidate.end) l = &candidate;
            if (!l) {
                ADD_FAILURE() << "a channel event at tick " << e.tick << " belongs to no loop";
                continue;
            }
            l->channels.insert(e.status % 16);
            // Splits the status into kind and channel: 185 is kind 176, a controller, on channel
            // 9.
            const int kind = e.status - e.status % 16;
            if (kind == 176 && e.tick == l->start) l->controllers[e.d1] = e.d2;
            if (kind == 192 && e.tick == l->start) {
                int32_t program = -1, msb = -1, lsb = -1;
                SmfGetPatchMsbLsb(kLoops, e.id, &program, &msb, &lsb);
                l->program = program;
                EXPECT_EQ(msb, l->controllers.count(0) ? l->controllers[0] : -2) << l->name << ": bank before program";
                EXPECT_EQ(lsb, l->controllers.count(32) ? l->controllers[32] : -2) << l->name;
            }
            if (kind == 144) {
                ++l->notes;
                l->pitches.insert(e.d1);
                const int32_t length = noteLength(e.id, beatsPerBar_, division_);
                // A note may end exactly at the loop's end, but not after it.
                if (length <= 0 || e.tick + length > l->end) l->notesInside = false;
            }
        }
    }
    void TearDown() override { ObjectsClose(); }

    static QTemporaryDir* folder_;
    int32_t beatsPerBar_ = 0, denominator_ = 0, division_ = 0, barTicks_ = 1;
    std::vector<LoopEvent> events_;
    std::vector<FoundLoop> loops_;
};

QTemporaryDir* LoopsFile::folder_ = nullptr;

TEST_F(LoopsFile, LoopsFollowEachOtherFromBarLinesEachOnOneChannelWithItsSound)
{
    ASSERT_GE(loops_.size(), 20u);
    EXPECT_EQ(loops_.front().start, 0);
    std::set<std::string> names;
    for (std::size_t k = 0; k < loops_.size(); ++k) {
        const FoundLoop& l = loops_[k];
        SCOPED_TRACE(l.name);
        EXPECT_FALSE(l.name.empty());
        // One of the 512 bytes is needed for the closing zero.
        EXPECT_LT(l.name.size(), 512u) << "the loop's name fits the name buffer";
        EXPECT_TRUE(names.insert(l.name).second) << "names are unique";
        EXPECT_EQ(l.start % barTicks_, 0) << "a loop starts on a bar line";
        EXPECT_GT(l.end, l.start);
        EXPECT_EQ((l.end - l.start) % barTicks_, 0) << "a loop lasts whole bars";
        // Loops without a channel event have an empty set here and fail too.
        ASSERT_EQ(l.channels.size(), 1u) << "a loop plays on one channel";
        EXPECT_EQ(l.controllers.count(0), 1u) << "bank select MSB at the loop's start";
        EXPECT_EQ(l.controllers.count(32), 1u) << "bank select LSB at the loop's start";
        EXPECT_EQ(l.controllers.count(7), 1u) << "volume at the loop's start";
        EXPECT_GE(l.program, 0) << "a program at the loop's start";
        EXPECT_GT(l.notes, 0);
        EXPECT_TRUE(l.notesInside) << "every note ends within its loop";
    }
}

TEST_F(LoopsFile, OffersDrumBassAndInstrumentLoopsOnTheirChannels)
{
    std::map<std::string, int> byRow; // drum row (channel 9), bass row (10), instrument rows
    std::set<int> instrumentPrograms;
    for (const FoundLoop& l : loops_) {
        if (l.channels.size() != 1) continue;
        // Channels count from 0, so 9 is the drum channel, the tenth in MIDI's usual counting.
        const int channel = *l.channels.begin();
        if (channel == 9) {
            ++byRow["drums"];
            EXPECT_TRUE(std::set<int>({0, 8, 16, 24, 25, 32, 40, 48}).count(l.program)) << l.name << ": a drum kit";
            for (int key : l.pitches)
                EXPECT_TRUE(key >= 27 && key <= 87) << l.name << ": key " << key << " has a drum name";
        } else if (channel == 10) {
            ++byRow["bass"];
            // The set is sorted, so its last element is the highest pitch. The empty case is
            // tested first because rbegin() has nothing to point to there.
            EXPECT_TRUE(!l.pitches.empty() && *l.pitches.rbegin() <= 60) << l.name << " plays low";
        } else {
            ++byRow["instruments"];
            instrumentPrograms.insert(l.program);
        }
    }
    EXPECT_GE(byRow["drums"], 6);
    EXPECT_GE(byRow["bass"], 4);
    EXPECT_GE(byRow["instruments"], 8);
    EXPECT_GE(instrumentPrograms.size(), 8u) << "instrument loops of several sounds";
}

TEST_F(LoopsFile, EachLoopHasATrackOfItsName)
{
    std::map<int32_t, std::set<std::string>> trackNames;
    // Several tracks may be named at the same tick, so the names are gathered in a set. A start
    // tick without names gives an empty set below, and the count of 0 fails the check.
    for (const LoopEvent& e : events_)
        if (e.status == 3) trackNames[e.tick].insert(eventText(e.id));
    for (const FoundLoop& l : loops_)
        EXPECT_EQ(trackNames[l.start].count(l.name), 1u) << l.name;
}

TEST(LoopsTool, ADescriptionItCannotBuildIsNamedWithItsLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case
    {
        const char* text;
        const char* message;
    };
    // The expected line is the one at fault, except where a loop lacks something: then it is the
    // line that opens the loop.
    const Case cases[] = {
        {"loop A\nchannel 10\nsound Standard\ndrum bongo x...\n", "line 4: unknown drum \"bongo\""},
        {"loop A\nchannel 1\nsound Grand Banjo\n", "line 3: unknown instrument"},
        {"loop A\nchannel 1\nsound Flute\nnotes C4 C4 C4 C4 C4 C4 C4\n", "line 4: a bar of 7 steps"},
        {"loop A\nchannel 1\nsound Flute\nnotes - C4\n", "line 4: \"-\" holds no note"},
        {"loop A\nchannel 1\nsound Flute\nnotes H4\n", "line 4: \"H4\" is not a note"},
        {"loop A\nchannel 3\n", "line 1: the loop \"A\" needs a channel, a sound and at least one row"},
        {"channel 3\n", "line 1: a loop's line before its \"loop\" line"},
        {"loop A\nchannel 10\nsound Standard\ndrum kick x\nloop A\n", "line 5: a second loop named \"A\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString source = folder.filePath("loops.txt");
        QFile f(source);
        // The same source file is written again in each round, so it is truncated; otherwise the
        // rest of a longer text would stay behind a shorter one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        // Closing writes out what is buffered, so the tool finds the whole text.
        f.close();
        const QString target = folder.filePath("out.mid");
        const auto run = bundletest::runTool("make_loops", {source, target});
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.toStdString().find(c.message), std::string::npos) << run.output.toStdString();
        // The target keeps the same name in all rounds, so a file written in one would fail the
        // later ones too.
        EXPECT_FALSE(QFile::exists(target)) << "nothing is written";
    }
}

} // namespace
