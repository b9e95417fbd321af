/*
 * Checks the chase: when playback is set to a bar, the last program, bank and controller events up
 * to there are found for each of the sixteen channels and then sent. Tests add raw events, call
 * SequencerSetBar, which fills the channel records and the walk position, and then
 * SequencerSendChannels, which sends from those records, so the order of the two calls matters.
 * What was sent is read from the capture, starting at a count taken just before the send. A last
 * test compares the chase with a plain walk through real songs.
 */
#include "core/ViewRegistry.h"
#include "playback_test_support.h"

#include "support/TestData.h"

#include <QCoreApplication>
#include <QTimer>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace playbacktest;
using GlobalStuff::SeqChannel;

namespace {

class Chase : public PlaybackTest
{
  protected:
    void SetUp() override
    {
        // The base class goes first; the defaults are then set to known values, which defaultsFor
        // repeats.
        PlaybackTest::SetUp();
        GlobalStuff::ctrlDefault1 = 0;
        GlobalStuff::ctrlDefault7 = 100;
        GlobalStuff::ctrlDefault10 = 64;
        GlobalStuff::ctrlDefault91 = 40;
        GlobalStuff::ctrlDefault93 = 5;
    }
    // Takes the channel from 0 to 15, as in the low half of a status byte.
    static CSeqChannel& ch(int i) { return *SeqChannel.at(size_t(i)); }
};

// The six messages a channel without bank select gets: program 0 and the five default controllers.
std::vector<Bytes> defaultsFor(int c)
{
    // A status byte is the kind of message plus the channel: 0xB0 + 3 gives 0xB3, a controller on
    // channel index 3.
    const uint8_t cc = uint8_t(0xB0 + c);
    return {{uint8_t(0xC0 + c), 0}, {cc, 1, 0}, {cc, 7, 100}, {cc, 10, 64}, {cc, 91, 40}, {cc, 93, 5}};
}

} // namespace

TEST_F(Chase, EmptySongSendsProgramZeroAndDefaultsOnEverySixteenChannels)
{
    // A stale position, to show that setting the bar clears it when the song has no events.
    GlobalStuff::SequencerPlayEventId = 555;
    GlobalStuff::SequencerSetBar(1);
    EXPECT_EQ(GlobalStuff::SequencerPlayEventId, 0);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(ch(c).PatchEventId, 0);
        EXPECT_EQ(ch(c).Events, 0);
        EXPECT_EQ(ch(c).VolEventId, 0);
    }
    // The capture keeps growing, so the count taken here marks where this send begins.
    const int32_t before = TestCaptureCount();
    GlobalStuff::SequencerSendChannels();
    std::vector<Bytes> expected;
    for (int c = 0; c < 16; ++c)
        for (const Bytes& b : defaultsFor(c))
            expected.push_back(b);
    EXPECT_EQ(captured(before), expected);
}

TEST_F(Chase, OnTheUiThreadTheSendRunsNoOtherEventInBetween)
{
    GlobalStuff::SequencerSetBar(1);
    QObject context;
    bool ran = false;
    // Due at once: it would fire during the send if the send ran the event loop.
    QTimer::singleShot(0, &context, [&ran] { ran = true; });
    const int32_t before = TestCaptureCount();
    GlobalStuff::SequencerSendChannels();
    EXPECT_EQ(captured(before).size(), 16u * defaultsFor(0).size());
    EXPECT_FALSE(ran) << "the channels are sent in one go, not between other events";
    QCoreApplication::processEvents();
    // Shows that the timer really was pending, so the check above could have failed.
    EXPECT_TRUE(ran);
}

TEST_F(Chase, SongWithBankProgramAndControllersSendsTheChasedValuesInOrder)
{
    // Channel 3: bank 5/3, program 24, volume 90 and pan 30; channel 9: program 0 with chorus 70.
    add(0, 0xB3, 0, 5);
    add(0, 0xB3, 32, 3);
    add(0, 0xC3, 24);
    add(0, 0xB3, 7, 90);
    add(10, 0xB3, 10, 30);
    add(20, 0xC9, 0);
    add(20, 0xB9, 93, 70);
    GlobalStuff::SequencerSetBar(1);
    const int32_t before = TestCaptureCount();
    GlobalStuff::SequencerSendChannels();
    const std::vector<Bytes> got = captured(before);

    std::vector<Bytes> expected;
    for (int c = 0; c < 16; ++c) {
        if (c == 3) {
            // The bank messages go before the program, because a bank select takes effect with the
            // next program change. The controllers follow in a fixed order, with the default for
            // each one the song does not set.
            expected.insert(expected.end(), {{0xB3, 0, 5},
                                             {0xB3, 32, 3},
                                             {0xC3, 24},
                                             {0xB3, 1, 0},
                                             {0xB3, 7, 90},
                                             {0xB3, 10, 30},
                                             {0xB3, 91, 40},
                                             {0xB3, 93, 5}});
        } else if (c == 9) {
            expected.insert(expected.end(),
                            {{0xC9, 0}, {0xB9, 1, 0}, {0xB9, 7, 100}, {0xB9, 10, 64}, {0xB9, 91, 40}, {0xB9, 93, 70}});
        } else {
            for (const Bytes& b : defaultsFor(c))
                expected.push_back(b);
        }
    }
    EXPECT_EQ(got, expected);
    // Two bank messages, a program, a volume and a pan make five; defaults that are merely sent do
    // not count.
    EXPECT_EQ(ch(3).Events, 5);
    EXPECT_EQ(ch(9).Events, 2);
}

TEST_F(Chase, EventsUpToTheFirstTickOfTheNextBarAreChased)
{
    const int32_t bar3 = barTick(3);
    ASSERT_GT(bar3, 0);
    const int32_t inBar2 = add(barTick(2) + 5, 0xC0, 10);
    const int32_t atBar3 = add(bar3, 0xC0, 11);
    const int32_t afterBar3 = add(bar3 + 1, 0xC0, 12);

    GlobalStuff::SequencerSetBar(2);
    // The target for bar 2 is the first tick of bar 3, and an event exactly there is still chased,
    // so program 11 wins over program 10.
    EXPECT_EQ(ch(0).PatchEventId, atBar3);
    // The walk position excludes the event at the target tick.
    EXPECT_EQ(GlobalStuff::SequencerPlayEventId, inBar2);

    GlobalStuff::SequencerSetBar(3);
    // The target is now the start of bar 4, which takes in the event one tick after bar 3 begins.
    EXPECT_EQ(ch(0).PatchEventId, afterBar3);
    EXPECT_EQ(ch(0).Events, 3);

    GlobalStuff::SequencerSetBar(0);
    const int32_t zero = ch(0).PatchEventId;
    // Bar 0 is treated as bar 1, so both calls have to give the same result.
    GlobalStuff::SequencerSetBar(1);
    EXPECT_EQ(ch(0).PatchEventId, zero);
    EXPECT_EQ(zero, 0); // bar 1 reaches to the first tick of bar 2 only
    // With nothing before the target the walk starts at the first event of the song.
    EXPECT_EQ(GlobalStuff::SequencerPlayEventId, inBar2);
}

TEST_F(Chase, LastOfTwoVolumesAtOneTickWinsAndNoteOffsAreNotCounted)
{
    add(0, 0xB9, 7, 50);
    // Same tick and same controller as the line above: the later event in the song has to win.
    const int32_t second = add(0, 0xB9, 7, 60);
    add(0, 0x99, 36, 100);  // note on: counted
    add(10, 0x99, 38, 0);   // note on with velocity 0: not counted
    add(20, 0xE9, 0, 64);   // pitch wheel: counted
    add(30, 0xB9, 64, 127); // an unchased controller: counted
    GlobalStuff::SequencerSetBar(1);
    EXPECT_EQ(ch(9).VolEventId, second);
    // Two volumes, one note on, the pitch wheel and controller 64 make five; the note on with
    // velocity 0 counts as a note off and is left out.
    EXPECT_EQ(ch(9).Events, 5);
    const int32_t before = TestCaptureCount();
    GlobalStuff::SequencerSendChannels();
    const std::vector<Bytes> got = captured(before);
    const Bytes vol9{0xB9, 7, 60};
    EXPECT_NE(std::find(got.begin(), got.end(), vol9), got.end());
}

TEST_F(Chase, InvalidChasedIdIsLoggedAndStillSent)
{
    const std::string log = openLog();
    // An id that no event has, put straight into the record, since SequencerSetBar would fill in
    // real ids.
    ch(4).VolEventId = 99999;
    const int32_t before = TestCaptureCount();
    GlobalStuff::SequencerSendChannels();
    EXPECT_NE(coretest::readFile(log).find("Invalid eventId in SequencerSendChannels vol"), std::string::npos);
    const std::vector<Bytes> got = captured(before);
    ASSERT_EQ(got.size(), 16u * 6u);
    // The volume message still goes out in its place, with the values the engine left (none).
    EXPECT_EQ(got[4 * 6 + 2], (Bytes{0xB4, 0, 0}));
}

TEST_F(Chase, OutsideTheStyleEditorTheMappingIsTheIdentity)
{
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
    GlobalStuff::CurrentSeqId = 0;
    // Style 3 is set all along, but counts only once the style editor is the current window: the
    // sequence is then 103 instead of 0.
    GlobalStuff::CurrentStyleId = 3;
    EXPECT_EQ(GlobalStuff::DefinedSeqId(), 0);
    EXPECT_EQ(GlobalStuff::SimpleTrackToChan(-1, 7), 7);
    EXPECT_EQ(GlobalStuff::SimpleChanToTrack(0, 12), 12);
    EXPECT_FALSE(GlobalStuff::IsAlternate(5));
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::StyleEditor);
    EXPECT_EQ(GlobalStuff::DefinedSeqId(), 103);
}

namespace {

// The chase as the sequencer took it before: the song walked one event at a time through SmfGetNextEvent.
struct WalkedChase
{
    // The order must match the array built from the channel records in the test below, since the
    // two are compared as a whole.
    std::array<std::array<int32_t, 9>, 16> channels{}; // events, program, controllers 0, 32, 1, 7, 10, 91, 93
    int32_t playEventId = 0;
};

// A slow but simple reference for the chase. The count of events takes in the whole song, while
// programs and controllers stop at the target tick.
WalkedChase walkEventByEvent(int32_t seq, int32_t bar)
{
    const int32_t b = bar == 0 ? 1 : bar;
    // The target is the first tick of the bar after the chosen one.
    const int32_t target = SmfBarBeatTickToTicks(seq, b + 1, 1, 0);
    const int32_t chased[] = {0, 32, 1, 7, 10, 91, 93};
    WalkedChase w;
    int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
    // Starting from id 0 gives the first event; id 0 coming back means the end of the song.
    SmfGetNextEvent(seq, &id, &tick, &status, &d1, &d2, &d3);
    w.playEventId = id;
    while (id != 0) {
        if (status >= 128) {
            // The remainder by 16 is the channel: 0xB3 is 179, which gives 3.
            auto& c = w.channels[size_t(status % 16)];
            // A note off is status 128 to 143, or a note on, up to 159, with velocity 0.
            const bool noteOff = status <= 143 || (status <= 159 && d2 == 0);
            if (!noteOff) ++c[0];
            if (tick <= target && status >= 192 && status <= 207) c[1] = id;
            // Later events overwrite earlier ones, so the last at or before the target stays.
            // Volume, controller 7, is at position 3 of the list and goes to slot 5.
            if (tick <= target && status >= 176 && status <= 191)
                for (size_t k = 0; k < std::size(chased); ++k)
                    if (d1 == chased[k]) c[2 + k] = id;
        }
        // Strictly before the target, unlike the chase above: the event at the target tick is left
        // for playback.
        if (tick < target) w.playEventId = id;
        SmfGetNextEvent(seq, &id, &tick, &status, &d1, &d2, &d3);
    }
    return w;
}

} // namespace

TEST_F(Chase, EveryRealSongChasesAsTheEventByEventWalkAtEveryKindOfBar)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi");
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(zeltest::testDataPath("midi")))
        if (e.path().extension() == ".mid" || e.path().extension() == ".kar") files.push_back(e.path());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(SmfLoad(0, bytes.data(), int32_t(bytes.size())), 0);
        const int32_t last = SmfGetLastBar(0);
        // Covers bar 0, the first bars, the middle, the last bar and one past the end. The max
        // keeps the middle from becoming 0 in a song of one bar.
        for (const int32_t bar : {0, 1, 2, std::max(1, last / 2), last, last + 3}) {
            SCOPED_TRACE("bar " + std::to_string(bar));
            const WalkedChase walked = walkEventByEvent(0, bar);
            GlobalStuff::SequencerSetBar(bar);
            EXPECT_EQ(GlobalStuff::SequencerPlayEventId, walked.playEventId);
            int32_t events = 0;
            for (int c = 0; c < 16; ++c) {
                const CSeqChannel& r = ch(c);
                const std::array<int32_t, 9> got{r.Events,     r.PatchEventId,  r.MsbEventId,
                                                 r.LsbEventId, r.ModEventId,    r.VolEventId,
                                                 r.PanEventId, r.ReverbEventId, r.ChorusEventId};
                EXPECT_EQ(got, walked.channels[size_t(c)]) << "channel " << c + 1;
                events += r.Events;
            }
            // Guards against two empty results that agree.
            EXPECT_GT(events, 0);
        }
    }
}
