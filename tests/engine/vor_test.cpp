// The loop and arrangement engine: the loops of sequence 96, note and percussion generators, arrangement playback
// on the capture port.

#include "PlaybackFixture.h"

#include "engine/play/PlayPosition.h"
#include "engine/style/Transposer.h"
#include "engine/vor/VorArrangement.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

using namespace tqtest;
namespace vor = tq::vor;

namespace {

// Base of the loop and arrangement tests. The helpers build events, list loops and render an
// arrangement without playing it. Channels are counted from 0 in the calls and results, so channel
// 10 here is the one a musician calls 11.
class VorTest : public PlaybackTest
{
  protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // Sequence 96 is where the loops are read from, so it is initialised before a test adds
        // its own events.
        SmfInit(96);
    }
    void TearDown() override
    {
        // Playback is stopped while the base fixture is still set up, since an arrangement left
        // running would go on using what the base tears down.
        VorPlayStop();
        PlaybackTest::TearDown();
    }

    // A loop begins at a marker and takes its name from the marker's text, which the event helper
    // doesn't set.
    static tq::Event marker(int32_t tick, const std::string& name)
    {
        tq::Event e = event(tick, tq::status::Marker, 0);
        e.text = name;
        return e;
    }

    // Two loops in 4/4 at 480: "Bass line" on channel 11 (bar 1, C2 quarter notes), "Keys" on channel 1 (bars 2-3,
    // a C-E-G chord at each bar), then a marker with nothing after it.
    static void twoLoops()
    {
        // Controllers 0 and 32 select the bank, 7 sets the volume. "Keys" gets none of these, so
        // that the values reported for a loop without them can be tested too.
        std::vector<tq::Event> ev = {marker(0, "Bass line"),
                                     event(0, tq::status::Controller + 10, 0, 8),
                                     event(0, tq::status::Controller + 10, 32, 1),
                                     event(0, tq::status::Program + 10, 33),
                                     event(0, tq::status::Controller + 10, 7, 101),
                                     marker(1920, "Keys"),
                                     event(1920, tq::status::Program + 0, 4),
                                     marker(5760, "Empty")};
        for (int i = 0; i < 4; ++i)
            ev.push_back(event(i * 480, tq::status::NoteOn + 10, 36, 90, 400));
        // The chords start at 1920 and 3840, so "Keys" spans two bars and ends at the next marker,
        // 5760.
        for (int bar = 0; bar < 2; ++bar)
            for (int p : {60, 64, 67})
                ev.push_back(event(1920 + bar * 1920, tq::status::NoteOn + 0, p, 80, 1800));
        addEvents(ev, 96);
    }

    // Collects the loops through the public calls by asking for index 0, 1, 2 and so on. The list
    // is initialised again on each call, so a test can use this after changing sequence 96 and see
    // the change.
    static std::vector<vor::Loop> listedLoops()
    {
        std::vector<vor::Loop> out;
        VorMidiLoopsInit();
        for (int32_t k = 0;; ++k) {
            vor::Loop l;
            int32_t id = 0, ch = 0, prog = 0, msb = 0, lsb = 0, vol = 0;
            char name[512];
            VorGetLoop(k, &id, &ch, &prog, &msb, &lsb, &vol, name);
            // The list has no count call here: a negative id marks the first index past its end.
            if (id < 0) break;
            EXPECT_EQ(id, k);
            l.name = name;
            l.channel = ch;
            l.program = prog;
            l.msb = msb;
            l.lsb = lsb;
            l.volume = vol;
            out.push_back(l);
        }
        return out;
    }

    // Renders the arrangement into events with ticks from 0, without a clock or a port. It reaches
    // the engine object directly, so an ApiCall is held for as long as the arrangement is used.
    static std::vector<tq::Event> preview(int bars)
    {
        tq::ApiCall call("test");
        return vor::arrangement().preview(bars);
    }

    static std::vector<tq::Event> notesOn(const std::vector<tq::Event>& events, int channel)
    {
        std::vector<tq::Event> out;
        for (const tq::Event& e : events)
            if (tq::isNote(e.status) && tq::channelOf(e.status) == channel) out.push_back(e);
        return out;
    }

    // At the default tempo of 600 a beat lasts 100 ms and a 4/4 bar 400 ms, which keeps the tests
    // that really play short. The fixed first argument 0 turns recording off, and 50 is the
    // conductor's balance.
    static void setChords(const char* chords, int tempo = 600, int beats = 4, int steps = 4, int autoConductor = 0)
    {
        VorSetArrangement(0, autoConductor, 50, tempo, beats, steps, chords);
    }

    // The three frequencies apply to steps on the bar line, on the other beats and between beats.
    // They run from 0, never, to 8, at every such step. The result is an id, and a channel plays
    // the generator when it is given 100000 plus that id, which keeps generators apart from loop
    // numbers.
    static int32_t addGenerator(int type, int subtype, int lo, int hi, int bar, int beat, int tick)
    {
        return VorAddInstrument(0, 0, 0, type, subtype, lo, hi, bar, beat, tick, 90, 90);
    }
};

TEST_F(VorTest, LoopsOfTheLoopsSequence)
{
    twoLoops();
    const std::vector<vor::Loop> loops = listedLoops();
    ASSERT_EQ(loops.size(), 2u); // the marker with nothing after it is no loop
    EXPECT_EQ(loops[0].name, "Bass line");
    EXPECT_EQ(loops[0].channel, 10);
    EXPECT_EQ(loops[0].program, 33);
    EXPECT_EQ(loops[0].msb, 8);
    EXPECT_EQ(loops[0].lsb, 1);
    EXPECT_EQ(loops[0].volume, 101);
    EXPECT_EQ(loops[1].name, "Keys");
    EXPECT_EQ(loops[1].channel, 0);
    EXPECT_EQ(loops[1].program, 4);
    EXPECT_EQ(loops[1].volume, 100); // no volume controller

    tq::ApiCall call("test");
    // The same loops read straight from the sequence, which also gives the start, end and length
    // that VorGetLoop doesn't report.
    const std::vector<vor::Loop> read = vor::readLoops(tq::engine().sequences.peekOf(96));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].beats, 4);
    EXPECT_EQ(read[1].start, 1920);
    EXPECT_EQ(read[1].end, 5760);
    // From 1920 to 5760 are 3840 ticks, and at 480 a beat that makes 8 beats.
    EXPECT_EQ(read[1].beats, 8);
}

TEST_F(VorTest, ChordSequenceText)
{
    // Spaces and the bar sign separate bars, a comma puts two chords into one bar. The text
    // therefore has five bars: C, Am, F with G7, the repeat sign, and a word that is no chord.
    const std::vector<vor::ChordBar> bars = vor::parseChordSequence("C  Am | F,G7 % x");
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_EQ(bars[0].endOffset, 1);
    // The offset is where the bar's text ends: "Am" stands at 3 and 4, so its bar ends at 5. The
    // playing position is reported in the same offsets.
    EXPECT_EQ(bars[1].endOffset, 5);
    EXPECT_EQ(bars[1].chords[0].root, 9);
    ASSERT_EQ(bars[2].chords.size(), 2u);
    EXPECT_EQ(bars[2].chords[0].root, 5);
    EXPECT_EQ(bars[2].chords[1].root, 7);
    // The chord before is the last one of the previous bar, G7 with root 7, and not the F that
    // opened that bar.
    EXPECT_EQ(bars[3].chords[0].root, 7); // "%" repeats the chord before
    EXPECT_EQ(bars[4].chords[0].root, 7); // no chord: the one before
    EXPECT_TRUE(vor::parseChordSequence("   ").empty());
}

// Each generator over the fixture sequence C Am F G: every note a chord tone of the bar's chord within the range.
TEST_F(VorTest, GeneratorNotesFollowTheChords)
{
    setChords("C Am F G");
    // Pitch classes of the roots of C, Am, F and G, indexed by bar.
    const int roots[4] = {0, 9, 5, 7};
    struct Case
    {
        int type, subtype, lo, hi;
        // The most notes the generator may play on one step: up to six for type 1, a single note
        // for the others.
        int maxPerStep;
    };
    const Case cases[] = {
        {1, 1, 48, 72, 6}, {2, 1, 48, 72, 1}, {2, 2, 48, 72, 1}, {2, 3, 48, 72, 1}, {3, 1, 28, 50, 1}};
    int channel = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " subtype " + std::to_string(c.subtype));
        const int32_t id = addGenerator(c.type, c.subtype, c.lo, c.hi, 8, 8, 8);
        // Only the channel of this case gets a generator. The others are set to -1, so that a
        // generator from an earlier case can't add notes to the preview.
        for (int ch = 0; ch < 16; ++ch)
            VorActivateMidiLoop(ch, ch == channel ? 100000 + id : -1);
        const std::vector<tq::Event> notes = notesOn(preview(4), channel);
        std::set<int32_t> ticks;
        std::set<int> pitches;
        for (const tq::Event& e : notes) {
            const int bar = e.tick / 1920;
            ASSERT_LT(bar, 4);
            ticks.insert(e.tick);
            pitches.insert(e.d1);
            EXPECT_GE(e.d1, c.lo);
            EXPECT_LE(e.d1, c.hi);
            // The distance above the bar's root, brought into 0 to 11 even where the difference is
            // negative. Pitch 52 over A gives 43, and 43 % 12 = 7, a fifth.
            const int iv = ((e.d1 - roots[bar]) % 12 + 12) % 12;
            // Type 3 keeps to root and fifth. The other types may also play a third, and both the
            // minor (3) and the major (4) are accepted here whatever the chord.
            if (c.type == 3) {
                EXPECT_TRUE(iv == 0 || iv == 7) << e.d1;
            } else {
                EXPECT_TRUE(iv == 0 || iv == 3 || iv == 4 || iv == 7) << e.d1;
            }
        }
        // The set drops notes that share a tick, so this counts steps: 4 bars of 4 beats with 4
        // steps each are 64.
        EXPECT_EQ(ticks.size(), 4u * 16u); // every step at 100%
        EXPECT_LE(notes.size(), 4u * 16u * static_cast<unsigned>(c.maxPerStep));
        if (c.type == 1) {
            EXPECT_GE(notes.size(), 4u * 16u * 3u); // a triad at each step
        }
        if (c.type == 2 && c.subtype == 2) {
            EXPECT_GE(pitches.size(), 4u); // it walks
        }
        ++channel;
    }
}

TEST_F(VorTest, FrequenciesChooseTheSteps)
{
    setChords("C");
    const int32_t id = addGenerator(2, 1, 48, 72, 8, 0, 0); // only at the bar
    VorActivateMidiLoop(0, 100000 + id);
    // Three bars with a note on the bar line alone give ticks 0, 1920 and 3840.
    std::vector<tq::Event> notes = notesOn(preview(3), 0);
    ASSERT_EQ(notes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(notes[i].tick, static_cast<int32_t>(i) * 1920);
    // Changes the generator that channel 0 plays, without a new activation. Its bar frequency is
    // now 0 and its beat frequency 8, so the notes fall on 480, 960 and 1440.
    VorSetChannelInstr(0, 0, 0, 0, 2, 1, 48, 72, 0, 8, 0, 90, 90); // beats 2..4 only
    notes = notesOn(preview(1), 0);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].tick, 480);
    // Three steps a beat in 3/4.
    setChords("C", 600, 3, 3);
    // Three steps to a beat of 480 are 160 ticks apart. With bar and beat at 0, the two steps
    // inside each of the three beats remain, which makes six notes, the first at 160 and 320.
    VorSetChannelInstr(0, 0, 0, 0, 2, 1, 48, 72, 0, 0, 8, 90, 90);
    notes = notesOn(preview(1), 0);
    ASSERT_EQ(notes.size(), 6u);
    EXPECT_EQ(notes[0].tick, 160);
    EXPECT_EQ(notes[1].tick, 320);
}

TEST_F(VorTest, PercussionSlotsAndNewDefinitions)
{
    setChords("C");
    int32_t end = 0, tag = 0, drum = 0, bar = 0, beat = 0, tick = 0, vel = 0;
    int32_t count = 0;
    // The comma operator makes the call first and then tests the end value it has just filled. A
    // negative end means the index lies past the last definition.
    while (VorGetPerc(count, &end, &tag, &drum, &bar, &beat, &tick, &vel), end >= 0)
        ++count;
    ASSERT_GT(count, 0);
    // Setting an empty slot makes a new definition; Cancel (restore) takes it away again.
    VorSavePerc(3);
    // Drum 56 at frequency 8 on the bar and the beats, 0 between them, with velocity 100.
    VorSetPerc(3, 56, 8, 8, 0, 100);
    VorGetSlotPerc(3, &tag, &drum, &bar, &beat, &tick, &vel);
    EXPECT_GE(tag, 0);
    EXPECT_EQ(drum, 56);
    // Percussion goes out on channel 9. Two bars of four beats give eight strokes, since the bar
    // line counts as a beat as well.
    std::vector<tq::Event> strokes = notesOn(preview(2), 9);
    ASSERT_EQ(strokes.size(), 8u);
    for (const tq::Event& e : strokes) {
        EXPECT_EQ(e.d1, 56);
        EXPECT_EQ(e.tick % 480, 0);
    }
    VorRestorePerc(3);
    EXPECT_EQ(VorGetSlotPerc(3, &tag, &drum, &bar, &beat, &tick, &vel), -1);
    EXPECT_LT(tag, 0);
    // Counting again shows that the new definition has left the list and not only the slot.
    int32_t after = 0;
    while (VorGetPerc(after, &end, &tag, &drum, &bar, &beat, &tick, &vel), end >= 0)
        ++after;
    EXPECT_EQ(after, count);
    // An existing definition: changed, then restored.
    VorGetPerc(0, &end, &tag, &drum, &bar, &beat, &tick, &vel);
    const int32_t firstTag = tag, firstDrum = drum;
    // Puts the first definition into slot 1, so that the slot and index 0 of the list refer to the
    // same definition.
    VorActivatePercussion(1, firstTag);
    // The state to go back to is taken here, so this has to come before the change.
    VorSavePerc(1);
    VorSetPerc(1, 81, 0, 0, 8, 50);
    // Read through the list and not the slot: a change made in a slot reaches the definition
    // itself, not a copy held by the slot.
    VorGetPerc(0, &end, &tag, &drum, &bar, &beat, &tick, &vel);
    EXPECT_EQ(drum, 81);
    VorRestorePerc(1);
    VorGetSlotPerc(1, &tag, &drum, &bar, &beat, &tick, &vel);
    EXPECT_EQ(tag, firstTag);
    EXPECT_EQ(drum, firstDrum);
}

TEST_F(VorTest, GeneratorSaveRestoreAddDelete)
{
    // The frequencies 1, 2 and 3 differ from each other, so values restored in the wrong order
    // would be noticed.
    const int32_t id = addGenerator(2, 1, 40, 80, 1, 2, 3);
    VorActivateMidiLoop(4, 100000 + id);
    EXPECT_EQ(VorGetChannelIdent(4), 100000 + id);
    // Remembers the generator that channel 4 plays. Restoring without this would have nothing from
    // this test to return to.
    VorSaveInstrument(4);
    VorSetChannelInstr(4, 5, 1, 2, 1, 1, 50, 60, 8, 8, 8, 30, 40);
    int32_t v[12];
    // The twelve values come back in the order VorSetChannelInstr takes them after the channel, so
    // v[0] is the 5 and v[10] the 30 set above.
    VorGetChannelInstr(4, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[10], 30);
    VorRestoreInstrument(4);
    VorGetChannelInstr(4, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]);
    const std::vector<int32_t> restored(v, v + 12);
    EXPECT_EQ(restored, (std::vector<int32_t>{0, 0, 0, 2, 1, 40, 80, 1, 2, 3, 90, 90}));
    // A second channel plays the same generator, so that the deletion through channel 4 can be
    // seen to reach channel 5 too.
    VorActivateMidiLoop(5, 100000 + id);
    VorDeleteInstrument(4);
    EXPECT_EQ(VorGetChannelIdent(4), -1);
    EXPECT_EQ(VorGetChannelIdent(5), -1); // every channel that played it
    int32_t end = 0, gid = 0, x = 0;
    // x takes all the values this test doesn't look at, each overwriting the one before.
    VorGetInstr(id, &end, &gid, &x, &x, &x, &x, &x, &x, &x, &x, &x, &x, &x, &x);
    // An end of 0 says that the id still lies inside the list. The negative generator id alone
    // tells that the place is empty.
    EXPECT_EQ(end, 0);
    EXPECT_LT(gid, 0); // the place stays, without a generator
}

TEST_F(VorTest, LoopActivationPlaysTheLoopOverTheChords)
{
    twoLoops();
    VorMidiLoopsInit();
    setChords("C Am");
    // Numbers below 100000 are loop indices in the order of the list, here 1 for "Keys". The loop
    // may play on another channel than the one it was recorded on.
    VorActivateMidiLoop(2, 1);  // Keys on channel 3
    VorActivateMidiLoop(10, 0); // the bass line
    int32_t loopChannel = -1, start = -1;
    // Tells where the loop comes from, so it gives recorded channel 0 and start tick 1920, not
    // channel 2 on which it now plays.
    VorGetChannelLoop(2, &loopChannel, &start);
    EXPECT_EQ(loopChannel, 0);
    EXPECT_EQ(start, 1920);
    const std::vector<tq::Event> events = preview(2);
    const std::vector<tq::Event> keys = notesOn(events, 2);
    // Two bars with three chord notes each.
    ASSERT_EQ(keys.size(), 6u);
    std::set<int> bar1, bar2;
    // Collected as pitch classes, so the test doesn't depend on the octave in which a moved note
    // ends up.
    for (const tq::Event& e : keys)
        (e.tick < 1920 ? bar1 : bar2).insert(e.d1 % 12);
    EXPECT_EQ(bar1, (std::set<int>{0, 4, 7}));
    EXPECT_EQ(bar2, (std::set<int>{9, 0, 4})); // A minor
    const std::vector<tq::Event> bass = notesOn(events, 10);
    // The bass loop is one bar long and is repeated to fill the second, so its four notes come
    // twice. From the fifth note on they follow the A of the second chord.
    ASSERT_EQ(bass.size(), 8u);
    EXPECT_EQ(bass[0].d1 % 12, 0);
    EXPECT_EQ(bass[4].d1 % 12, 9);
    // The rows' sound: bank, program and the loop's volume at the start.
    bool program = false, volume = false;
    for (const tq::Event& e : events) {
        program = program || (e.status == tq::status::Program + 10 && e.d1 == 33 && e.tick == 0);
        volume = volume || (e.status == tq::status::Controller + 10 && e.d1 == 7 && e.d2 == 101 && e.tick == 0);
    }
    EXPECT_TRUE(program);
    EXPECT_TRUE(volume);
    // A stored volume change goes into the loops' sequence.
    VorSetArrangementChannel(10, 0, 0, 77, 1);
    // The last argument 1 stores the volume 77 in sequence 96, which is why a fresh listing of the
    // loops shows it.
    EXPECT_EQ(listedLoops()[0].volume, 77);
    // Muted: nothing on the channel.
    VorSetArrangementChannel(2, 0, 1, -1, 0);
    EXPECT_TRUE(notesOn(preview(2), 2).empty());
}

TEST_F(VorTest, ArrangementPlaysOnTheCapturePort)
{
    setChords("C G");
    const int32_t id = addGenerator(1, 1, 48, 72, 8, 8, 0);
    VorActivateMidiLoop(0, 100000 + id);
    VorActivatePercussion(0, 0);
    ASSERT_EQ(VorPlayStart(), 0);
    // A triad has at least three notes, so six note-ons mean that more than the first step may be
    // needed before the checks go on.
    ASSERT_TRUE(waitForMessages(0x90, 6));
    int32_t status = 0, position = 0;
    VorGetPlayingStatus(&status, &position);
    EXPECT_EQ(status, 1);
    // The position is the text offset at which the sounding chord ends: 1 for C and 3 for G in "C
    // G". Either is accepted, because the second bar may have begun by now.
    EXPECT_TRUE(position == 1 || position == 3);
    const std::vector<Captured> on = withStatus(captured(), 0x90);
    ASSERT_FALSE(on.empty());
    EXPECT_LT(on[0].due, 20000); // the first note within 20 ms of the start
    // Due and sent times are in microseconds, so a message may leave at most 1 ms ahead of its
    // time.
    for (const Captured& c : on)
        EXPECT_GE(c.sent, c.due - 1000) << "never early";
    // Play on into the second bar (a bar is 400 ms at 600 bpm): the position moves to G.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The deadline ends the loop when the position never moves. The check after it then reports
    // the failure.
    while (position != 3 && std::chrono::steady_clock::now() < until) {
        VorGetPlayingStatus(&status, &position);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(position, 3);
    char text[2048];
    int32_t tempo = 0, beats = 0, ticks = 0;
    VorGetArrangement(text, &tempo, &beats, &ticks);
    EXPECT_STREQ(text, "C G");
    EXPECT_EQ(tempo, 600);
    EXPECT_EQ(beats, 4);
    VorPlayStop();
    VorGetPlayingStatus(&status, &position);
    EXPECT_EQ(status, 0);
}

TEST_F(VorTest, ChangeIsHeardAtTheNextBar)
{
    setChords("C");
    // The first generator plays once a bar and only keeps the arrangement going. The second plays
    // on every step, so that its first note shows at which moment it was taken up.
    const int32_t a = addGenerator(2, 1, 48, 72, 8, 0, 0);
    const int32_t b = addGenerator(2, 1, 48, 72, 8, 8, 8);
    VorActivateMidiLoop(0, 100000 + a);
    ASSERT_EQ(VorPlayStart(), 0);
    ASSERT_TRUE(waitForMessages(0x90, 1));
    // Well inside a bar (a quarter to half of it), so that the change is made before the bar line comes.
    const auto inside = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The play time is in thousandths of a tick. Leaving the loop between tick 480 and 960 of a
    // bar keeps at least half a bar, 200 ms, for making the change before the bar line.
    while ((GetSeqPlayTime() / 1000) % 1920 < 480 || (GetSeqPlayTime() / 1000) % 1920 > 960) {
        ASSERT_LT(std::chrono::steady_clock::now(), inside);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int32_t nextBar = 0;
    {
        tq::ApiCall call("test"); // the bar line and the change at one moment
        // Taken under the same ApiCall as the activation. In two separate calls a bar line could
        // pass between them, and the expected tick would be one bar too early.
        nextBar = vor::arrangement().nextBarTick();
        vor::arrangement().activate(1, 100000 + b);
    }
    // Channel 2's first note comes at the bar line (400 ms a bar, due times from the start).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<Captured> ch2;
    while (ch2.empty() && std::chrono::steady_clock::now() < until) {
        int32_t s = 0, p = 0;
        VorGetPlayingStatus(&s, &p);
        // 0x91 is a note-on on the second channel, which had nothing to play before the change.
        ch2 = withStatus(captured(), 0x91);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(ch2.empty());
    // A beat of 480 ticks lasts 100 ms, so a bar line at tick 1920 is due at 1920 * 100 / 480 =
    // 400 ms.
    EXPECT_EQ(ch2[0].due / 1000, nextBar * 100 / 480);
}

TEST_F(VorTest, AutoConductorChoosesTheNextRound)
{
    // With 2 beats to the bar at 600 a minute, a bar lasts only 200 ms, so the round ends soon and
    // the next one can be awaited.
    VorSetArrangement(0, 1, 0, 600, 2, 2, ""); // auto, empty: the conductor writes one
    const int32_t id = addGenerator(2, 1, 48, 72, 8, 0, 0);
    VorActivateMidiLoop(0, 100000 + id);
    VorSetArrangementChannel(3, 1, 0, -1, 0); // channel 4 chosen by the conductor (balance 0: generators)
    ASSERT_EQ(VorPlayStart(), 0);
    char text[2048] = {};
    int32_t tempo = 0, beats = 0, ticks = 0;
    VorGetArrangement(text, &tempo, &beats, &ticks);
    EXPECT_FALSE(std::string(text).empty());
    // Kept to compare with: a different text later is the sign that the conductor has written the
    // next round.
    const std::string first = text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Only the arrangement is asked, as the phone does: the round it reports has its instruments chosen.
    while (std::string(text) == first && std::chrono::steady_clock::now() < until) {
        VorGetArrangement(text, &tempo, &beats, &ticks);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_NE(std::string(text), first);
    // A value from 100000 up is a generator. A loop index or the -1 of an idle channel would fail
    // here.
    EXPECT_GE(VorGetChannelIdent(3), 100000);
}

TEST_F(VorTest, RecordingGoesIntoTheSong)
{
    // The first argument 1 turns recording on for this arrangement.
    VorSetArrangement(1, 0, 50, 600, 4, 4, "C");
    const int32_t id = addGenerator(2, 1, 48, 72, 8, 8, 0);
    VorActivateMidiLoop(0, 100000 + id);
    ASSERT_EQ(VorPlayStart(), 0);
    ASSERT_TRUE(waitForMessages(0x90, 3));
    // The song is read only after the stop, when playback is over and the recorded notes have been
    // written.
    VorPlayStop();
    int32_t notes = 0;
    int32_t eid = 0, tick = 0, st = 0, d1 = 0, d2 = 0, d3 = 0;
    // Walks through the events of song 0: id 0 asks for the first one, each call moves on to the
    // next, and id 0 coming back means the end.
    for (SmfGetNextEvent(0, &eid, &tick, &st, &d1, &d2, &d3); eid != 0;
         SmfGetNextEvent(0, &eid, &tick, &st, &d1, &d2, &d3))
        notes += st == 0x90;
    EXPECT_GE(notes, 3);
    // The recording can be taken back as a step with this name in the song's undo list.
    EXPECT_EQ(undoText(0), "Record arrangement");
}

TEST_F(VorTest, RecordingKeepsTheNotePlayedOnTheTickOfTheStop)
{
    VorSetArrangement(1, 0, 50, 600, 4, 4, "C");
    const int32_t id = addGenerator(2, 1, 48, 72, 8, 8, 0);
    VorActivateMidiLoop(0, 100000 + id);
    ASSERT_EQ(VorPlayStart(), 0);
    ASSERT_TRUE(waitForMessages(0x90, 3));
    // The stop comes while the third note's tick plays (a moment after the note was sent): the clock is held
    // there, 0.3 of that tick on. At 600 a minute a tick is 100000 / 480 microseconds.
    const int64_t due = withStatus(captured(), 0x90)[2].due;
    // Turns the due time back into a tick. A third beat due at 200000 microseconds gives 200000 *
    // 480 / 100000 = 960.
    const int32_t third = static_cast<int32_t>(due * 480 / 100000);
    // Division drops the remainder, so the way back is checked as well. If it did not give the
    // same time, the clock below would be held on the wrong tick.
    ASSERT_EQ(due, int64_t(third) * 100000 / 480) << "the note is due on a tick";
    // The position is in thousandths of a tick: for tick 960 it is held at 960300, past the start
    // of the note but before tick 961.
    tq::playPosition().setStill(int64_t(third) * 1000 + 300);
    VorPlayStop();
    std::vector<int32_t> ticks;
    int32_t eid = 0, tick = 0, st = 0, d1 = 0, d2 = 0, d3 = 0;
    for (SmfGetNextEvent(0, &eid, &tick, &st, &d1, &d2, &d3); eid != 0;
         SmfGetNextEvent(0, &eid, &tick, &st, &d1, &d2, &d3))
        if (st == 0x90) ticks.push_back(tick);
    ASSERT_EQ(ticks.size(), 3u) << "the three notes played, the one on the stop's tick too";
    // The note on the very tick of the stop has to be in the song, so the recorded range includes
    // that tick.
    EXPECT_EQ(ticks.back(), third);
}

TEST_F(VorTest, BadArgumentsAreRefusedWithAMessage)
{
    // Channels run from 0 to 15, so 16 is the first one refused.
    EXPECT_EQ(VorActivateMidiLoop(16, 1), -1);
    EXPECT_FALSE(message().empty());
    // Percussion slots run from 0 to 7, so 8 is just outside.
    EXPECT_EQ(VorSetPerc(8, 1, 1, 1, 1, 1), -1);
    EXPECT_FALSE(message().empty());
    int32_t id = 0;
    char name[512];
    // One variable serves all six numbers because only the -1 matters, which is also how a listing
    // recognises its end.
    EXPECT_EQ(VorGetLoop(-1, &id, &id, &id, &id, &id, &id, name), -1);
    EXPECT_EQ(id, -1);
    // A channel that doesn't exist gives the same -1 as one that plays nothing.
    EXPECT_EQ(VorGetChannelIdent(99), -1);
}

} // namespace
