/*
 * Tests the event calls of a sequence: adding, reading, editing as text, ordering, deleting and
 * searching. Events are addressed by ids from 100 up, which stay with an event through edits and
 * are not given out twice. Many calls take the id by pointer and set it to -1 when it is unknown
 * or the event was deleted, while the enumerating calls answer 0 at the end. Two tables run the
 * same round trip over many kinds of event and chord names; the remaining tests look at order,
 * text limits, extreme numbers and the chasing of channel state.
 */
#include "EngineFixture.h"

#include <algorithm>
#include <set>

namespace {

using tqtest::EngineTest;

class EventsTest : public EngineTest
{
};

// One row per status code of the program: what is added and what reads back.
struct StatusCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    int32_t status;
    int32_t v1, v2, v3;
    const char* text;
    // The two texts a user would see, which may differ from what was added: tempo 600000 reads as
    // "100", a number of beats per minute.
    const char* value1;
    const char* value2;
    int32_t d1, d2, d3; // what SmfGetEventDB gives
};

class StatusTable : public EngineTest, public ::testing::WithParamInterface<StatusCase>
{
};

// Takes one event through its whole life in an otherwise empty sequence, so the enumeration has to
// find exactly this event, and nothing after the deletion.
TEST_P(StatusTable, AddReadDelete)
{
    const StatusCase& c = GetParam();
    const int32_t id = SmfAddEventNoPointer(0, 960, c.status, c.v1, c.v2, c.v3, c.text);
    ASSERT_GE(id, 100);
    EXPECT_EQ(SmfGetEventStatus(0, id), c.status);
    EXPECT_EQ(SmfGetEventTicks(0, id), 960);
    EXPECT_EQ(value1(0, id), c.value1);
    EXPECT_EQ(value2(0, id), c.value2);
    int32_t got = id, d1 = 0, d2 = 0, d3 = 0;
    // The id goes in by pointer and has to come back unchanged, since -1 would mean that the event
    // was not found.
    SmfGetEventDB(0, &got, &d1, &d2, &d3);
    EXPECT_EQ(got, id);
    EXPECT_EQ(d1, c.d1);
    EXPECT_EQ(d2, c.d2);
    EXPECT_EQ(d3, c.d3);

    int32_t next = 0, tick = -1, st = 0, a = 0, b = 0, d = 0;
    EXPECT_EQ(SmfGetNextEvent(0, &next, &tick, &st, &a, &b, &d), id);
    EXPECT_EQ(next, id);
    EXPECT_EQ(tick, 960);
    EXPECT_EQ(st, c.status);

    // Deleting overwrites the id it is given, so a copy is passed and the caller is left with -1
    // instead of a stale id.
    int32_t del = id;
    SmfDeleteEvent(0, &del);
    EXPECT_EQ(del, -1);
    EXPECT_EQ(SmfGetNextEventId(0, 0), 0);
}

// Some rows go in by values and others by text. "C#m7b5" is parsed into root 1, type 11 and no
// bass (-1), while 10, 2, -1 is spelled out as "Bbmaj7". An unknown chord is still added, with
// root -1 and an empty name. The hex text may be in lower case and have a blank inside a byte, as
// in "f0431 04c"; it reads back as capital pairs, each followed by a blank.
INSTANTIATE_TEST_SUITE_P(
    Codes, StatusTable,
    ::testing::Values(StatusCase{"NoteOff", 128 + 2, 60, 0, 0, "", "60", "0", 60, 0, 0},
                      StatusCase{"Note", 144 + 3, 64, 90, 0, "", "64", "90", 64, 90, 0},
                      StatusCase{"KeyAftertouch", 160, 62, 33, 0, "", "62", "33", 62, 33, 0},
                      StatusCase{"Controller", 176 + 9, 7, 100, 0, "", "7", "100", 7, 100, 0},
                      StatusCase{"Patch", 192 + 15, 24, 0, 0, "", "24", "", 24, 0, 0},
                      StatusCase{"ChannelAftertouch", 208, 70, 0, 0, "", "70", "", 70, 0, 0},
                      StatusCase{"PitchWheel", 224 + 1, -4096, 0, 0, "", "-4096", "", -4096, 0, 0},
                      StatusCase{"Text", 1, 0, 0, 0, "@THello", "@THello", "", 0, 0, 0},
                      StatusCase{"Copyright", 2, 0, 0, 0, "(c) someone", "(c) someone", "", 0, 0, 0},
                      StatusCase{"Lyric", 5, 0, 0, 0, "/Twin", "/Twin", "", 0, 0, 0},
                      StatusCase{"Marker", 6, 0, 0, 0, "SInt", "SInt", "", 0, 0, 0},
                      StatusCase{"Tempo", 81, 600000, 0, 0, "", "100", "", 600000, 0, 0},
                      StatusCase{"TimeSignature", 88, 3, 4, 24, "", "3/4", "", 3, 4, 24},
                      StatusCase{"KeySignature", 89, 0, 0, 0, "\x02", "02 ", "", 0, 0, 0},
                      StatusCase{"SysEx", -1, 0, 0, 0, "F0 7E 7F 09 01 F7 ", "F0 7E 7F 09 01 F7 ", "", 0, 0, 0},
                      StatusCase{"SysExLowerNoBlanks", -1, 0, 0, 0, "f0431 04c00007e00f7",
                                 "F0 43 10 4C 00 00 7E 00 F7 ", "", 0, 0, 0},
                      StatusCase{"ChordByValues", -2, 10, 2, -1, "", "Bbmaj7", "", 10, 2, -1},
                      StatusCase{"ChordByText", -2, 0, 0, 0, "C#m7b5", "C#m7b5", "", 1, 11, -1},
                      StatusCase{"ChordSlash", -2, 0, 0, 0, "C/Bb", "C/Bb", "", 0, 0, 10},
                      StatusCase{"ChordUnknown", -2, 0, 0, 0, "xyz", "", "", -1, 0, -1},
                      StatusCase{"Style", -3, 0, 0, 0, "Macintosh HD:Styles:Pop.sty", "Macintosh HD:Styles:Pop.sty", "",
                                 0, 0, 0},
                      StatusCase{"Part", -4, 0, 0, 0, "Fill In CC", "Fill In CC", "", 0, 0, 0},
                      StatusCase{"MultiVoiceNumber", -5, 0, 0, 0, "17", "17", "", 17, 0, 0},
                      StatusCase{"MultiVoiceNone", -5, -1, 0, 0, "", "-1", "", -1, 0, 0},
                      StatusCase{"Melody", -7, 0, 0, 0, "melody", "melody", "", 0, 0, 0},
                      StatusCase{"Highlight", -8, 12, 5, 0, "", "12", "5", 12, 5, 0},
                      StatusCase{"SheetCommand", -9, 0, 0, 0, "t3", "t3", "", 0, 0, 0},
                      StatusCase{"Raw", -10, 0, 0, 0, "raw", "raw", "", 0, 0, 0},
                      StatusCase{"NoteGenerator", -11, 3, 0, 0, "gen", "gen", "", 3, 0, 0}),
    [](const ::testing::TestParamInfo<StatusCase>& i) { return std::string(i.param.name); });

// The refusals cover two unknown status codes, a negative tick, text that is not hex and a time
// signature with 0 beats. None of them may leave an event behind or mark the sequence as changed.
TEST_F(EventsTest, RefusedEventsGiveMinusOneAndAMessage)
{
    EXPECT_EQ(SmfAddEventNoPointer(0, 0, 240, 0, 0, 0, ""), -1);
    EXPECT_NE(message(), "");
    EXPECT_EQ(SmfAddEventNoPointer(0, 0, -12, 0, 0, 0, ""), -1);
    EXPECT_EQ(SmfAddEventNoPointer(0, -1, 144, 60, 100, 0, ""), -1);
    EXPECT_EQ(SmfAddEventNoPointer(0, 0, -1, 0, 0, 0, "F0 zz"), -1);
    EXPECT_EQ(SmfAddEventNoPointer(0, 0, 88, 0, 4, 24, ""), -1);
    EXPECT_EQ(SmfGetNextEventId(0, 0), 0);
    EXPECT_EQ(SmfIsDirty(0), 0);
}

TEST_F(EventsTest, EventsComeInTickOrderThenRankThenInsertion)
{
    const int32_t n2 = SmfAddEventNoPointer(0, 480, 144, 62, 100, 0, "");
    const int32_t n1 = SmfAddEventNoPointer(0, 0, 144, 60, 100, 0, "");
    const int32_t p = SmfAddEventNoPointer(0, 0, 192, 5, 0, 0, "");
    const int32_t c = SmfAddEventNoPointer(0, 0, 176, 7, 90, 0, "");
    const int32_t t = SmfAddEventNoPointer(0, 0, 81, 500000, 0, 0, "");
    const int32_t l1 = SmfAddEventNoPointer(0, 480, 5, 0, 0, 0, "a");
    const int32_t l2 = SmfAddEventNoPointer(0, 480, 5, 0, 0, 0, "b");
    // The tempo was added last at tick 0 and still comes first. The lyrics precede the note at 480
    // although it was added before them, and as they share tick and kind, the order of adding
    // decides between them.
    EXPECT_EQ(ids(0), (std::vector<int32_t>{t, p, c, n1, l1, l2, n2}));
}

TEST_F(EventsTest, IdsStayStableAndAreNeverReused)
{
    const int32_t a = SmfAddEventNoPointer(0, 0, 144, 60, 100, 0, "");
    const int32_t b = SmfAddEventNoPointer(0, 100, 144, 62, 100, 0, "");
    // insert tells through its second member whether the id was new, so one set catches a repeat
    // across both sequences and all the steps below.
    std::set<int32_t> seen{a, b};
    SmfSetEventTicks(0, const_cast<int32_t*>(&a), "3:1:0");
    int32_t moved = a;
    SmfSetEventTicks(0, &moved, "3:1:0");
    EXPECT_EQ(moved, a);
    SmfSetEventType(0, a, 176, 0);
    SmfSetEventValue1(0, a, "10");
    EXPECT_EQ(SmfGetEventStatus(0, a), 176);
    EXPECT_EQ(ids(0), (std::vector<int32_t>{b, a}));
    int32_t del = b;
    SmfDeleteEvent(0, &del);
    // Clearing a sequence has to leave the numbering alone: if it started again at 100, the loop
    // below would soon meet a or b.
    SmfInit(0);
    SmfInit(5);
    for (int i = 0; i < 20; ++i) {
        // Odd rounds add to sequence 0 and even ones to sequence 5, which shows that both draw on
        // one run of ids.
        const int32_t id = SmfAddEventNoPointer(i % 2 ? 0 : 5, i, 1, 0, 0, 0, "x");
        EXPECT_TRUE(seen.insert(id).second) << "id " << id << " given out twice";
    }
    SmfUndo(0);
    // The undo has taken back an event, but its id stays used up.
    const int32_t after = SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "y");
    EXPECT_TRUE(seen.insert(after).second);
}

TEST_F(EventsTest, InvalidIdsAreReportedAndHarmless)
{
    const int32_t a = SmfAddEventNoPointer(0, 0, 144, 60, 100, 0, "");
    // The filler shows that a failed read empties the buffer, so a caller who ignores the id does
    // not show old text.
    char buf[1024] = "untouched";
    int32_t id = 999999;
    SmfGetEventValue1(0, &id, buf);
    EXPECT_EQ(id, -1);
    EXPECT_STREQ(buf, "");
    id = -1;
    int32_t d1 = 7, d2 = 7, d3 = 7;
    SmfGetEventDB(0, &id, &d1, &d2, &d3);
    EXPECT_EQ(id, -1);
    id = 555555;
    SmfGetEventDB(0, &id, &d1, &d2, &d3);
    EXPECT_EQ(id, -1);
    // Calls that take the id by value cannot report -1 through it. They answer 0, which for a tick
    // is also a valid value.
    EXPECT_EQ(SmfGetEventTicks(0, -1), 0);
    EXPECT_EQ(SmfGetEventStatus(0, -1), 0);
    EXPECT_EQ(SmfGetNextEventId(0, -1), 0);
    id = -1;
    SmfDeleteEvent(0, &id);
    id = 424242;
    SmfSetEventTicks(0, &id, "2:1:0");
    EXPECT_EQ(id, -1);
    SmfSetEventDB(0, 424242, 1, 2, 3);
    SmfSetEventValue1(0, 424242, "1");
    // After all the failed calls the one real event has to be left alone in the list.
    EXPECT_EQ(ids(0), std::vector<int32_t>{a});
    EXPECT_EQ(undoText(0), "Add event") << "failed calls record no undo step";
    EXPECT_FALSE(tqtest::logLines().empty());
    // an id of another sequence is unknown here
    EXPECT_EQ(SmfGetEventTicks(7, a), 0);
}

TEST_F(EventsTest, EnumerationEndsWithZero)
{
    const int32_t a = SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "x");
    // Starts from the last event, so the very first step reaches the end. The id is set to 0 as
    // well, which lets a loop test either the result or the variable.
    int32_t id = a, tick = 0, st = 0, d1 = 0, d2 = 0, d3 = 0;
    EXPECT_EQ(SmfGetNextEvent(0, &id, &tick, &st, &d1, &d2, &d3), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(SmfGetNextEventId(0, a), 0);
}

TEST_F(EventsTest, ModifyByText)
{
    const int32_t n = SmfAddEventNoPointer(0, 0, 144, 60, 100, 0, "");
    SmfSetEventValue1(0, n, "72");
    // Values outside the range are pulled to its nearest end and not refused; channel "99" below
    // likewise becomes 16, stored as 15.
    SmfSetEventValue2(0, n, "200");
    EXPECT_EQ(value1(0, n), "72");
    EXPECT_EQ(value2(0, n), "127") << "velocity is clamped";
    SmfSetEventChannel(0, n, "10");
    EXPECT_EQ(SmfGetEventStatus(0, n), 144 + 9);
    SmfSetEventChannel(0, n, "99");
    EXPECT_EQ(SmfGetEventStatus(0, n), 144 + 15);
    int32_t id = n;
    // Bars and beats count from 1 and ticks from 0: bar 2, beat 3, tick 10 is 1920 + 2 * 480 + 10.
    // Leading zeros and short fields are accepted.
    SmfSetEventTicks(0, &id, "2:03:0010");
    EXPECT_EQ(SmfGetEventTicks(0, n), 1920 + 960 + 10);
    SmfSetEventTicks(0, &id, "0003:1:00");
    EXPECT_EQ(SmfGetEventTicks(0, n), 3840);
    // Unreadable text leaves the tick alone and raises a message, unlike a number out of range,
    // which is corrected.
    SmfSetEventTicks(0, &id, "nonsense");
    EXPECT_EQ(SmfGetEventTicks(0, n), 3840);
    EXPECT_NE(message(), "");

    char len[512];
    SmfGetEventNoteLengthA(0, n, len);
    EXPECT_STREQ(len, "0:01:0000");
    // In a length the bars count from 0 but the beats from 1, so one beat reads "0:01:0000". The
    // text given here comes back padded to "1:02:0005".
    SmfSetEventLength(0, n, "1:2:5");
    SmfGetEventNoteLengthA(0, n, len);
    EXPECT_STREQ(len, "1:02:0005");
    char when[512];
    SmfGetEventTimeA(0, n, when);
    EXPECT_STREQ(when, "3:01:0000");

    const int32_t c = SmfAddEventNoPointer(0, 0, -2, 0, 0, 0, "");
    SmfSetEventValue1(0, c, "Am(9)");
    EXPECT_EQ(value1(0, c), "Am(9)");
    SmfSetEventValue1(0, c, "(none)");
    EXPECT_EQ(value1(0, c), "");
    // Root 7 is G, type 19 the seventh chord and bass 11 is B, which the name puts after the
    // slash.
    SmfSetEventDB(0, c, 7, 19, 11);
    EXPECT_EQ(value1(0, c), "G7/B");

    const int32_t s = SmfAddEventNoPointer(0, 0, -1, 0, 0, 0, "F0 F7");
    SmfSetEventValue1(0, s, "f0 41 10 42 12 40 00 7f 00 41 f7");
    EXPECT_EQ(value1(0, s), "F0 41 10 42 12 40 00 7F 00 41 F7 ");
    // The earlier message has to survive, because a half-parsed one would overwrite good data.
    SmfSetEventValue1(0, s, "not hex");
    EXPECT_EQ(value1(0, s), "F0 41 10 42 12 40 00 7F 00 41 F7 ");

    const int32_t v = SmfAddEventNoPointer(0, 0, -5, 3, 0, 0, "");
    SmfSetEventValue1(0, v, "-1");
    EXPECT_EQ(value1(0, v), "-1");
    SmfSetEventValue1(0, v, "12");
    EXPECT_EQ(value1(0, v), "12");
}

// Values of the old kind make no sense in the new one, so each change puts in the new kind's
// defaults: controller 7, an empty lyric, the chord C.
TEST_F(EventsTest, SetEventTypeResetsValuesAndKeepsTickAndId)
{
    const int32_t n = SmfAddEventNoPointer(0, 480, 144 + 4, 60, 100, 0, "");
    SmfSetEventType(0, n, 176, 0);
    EXPECT_EQ(SmfGetEventStatus(0, n), 176 + 4) << "channel 0 keeps the old channel";
    EXPECT_EQ(SmfGetEventTicks(0, n), 480);
    EXPECT_EQ(value1(0, n), "7");
    // A channel other than 0 counts from 1, so 3 is stored as 2.
    SmfSetEventType(0, n, 192, 3);
    EXPECT_EQ(SmfGetEventStatus(0, n), 192 + 2);
    SmfSetEventType(0, n, 5, 0);
    EXPECT_EQ(SmfGetEventStatus(0, n), 5);
    EXPECT_EQ(value1(0, n), "");
    SmfSetEventType(0, n, -2, 0);
    EXPECT_EQ(value1(0, n), "C");
    SmfSetEventType(0, n, 250, 0);
    EXPECT_EQ(SmfGetEventStatus(0, n), -2) << "an unknown kind is refused";
}

TEST_F(EventsTest, InsertEventUsesTheFilterKindChannelAndCursorTick)
{
    const int32_t at = SmfAddEventNoPointer(0, 960, 1, 0, 0, 0, "x");
    // The third argument numbers kinds as the event list's type filter does: 1 is a note, 2 a
    // controller, 8 a chord. The new event takes its tick from the event at the cursor, here 960.
    const int32_t note = SmfInsertEvent(0, at, 1, 3, 0);
    EXPECT_EQ(SmfGetEventStatus(0, note), 144 + 2);
    EXPECT_EQ(SmfGetEventTicks(0, note), 960);
    // With channel 0 there is no channel to take over from the filter, and the event lands on the
    // first one.
    const int32_t cc = SmfInsertEvent(0, at, 2, 0, 0);
    EXPECT_EQ(SmfGetEventStatus(0, cc), 176);
    EXPECT_EQ(value1(0, cc), "7");
    EXPECT_EQ(value2(0, cc), "100");
    SmfInit(3);
    // Cursor 0 stands for no event, which has to work in an empty sequence and gives tick 0.
    const int32_t first = SmfInsertEvent(3, 0, 8, 0, 0);
    EXPECT_EQ(SmfGetEventStatus(3, first), -2);
    EXPECT_EQ(SmfGetEventTicks(3, first), 0);
    EXPECT_EQ(undoText(3), "Insert event");
}

// A bank is not part of the program event: it lives in controllers 0 and 32 on the same channel,
// which these calls find, add, change or remove along with the program. -1 stands for no such
// controller.
TEST_F(EventsTest, PatchBankSelect)
{
    const int32_t p = SmfAddEventNoPointer(0, 480, 192 + 1, 5, 0, 0, "");
    int32_t prog = 0, msb = 0, lsb = 0;
    SmfGetPatchMsbLsb(0, p, &prog, &msb, &lsb);
    EXPECT_EQ(prog, 5);
    EXPECT_EQ(msb, -1);
    EXPECT_EQ(lsb, -1);
    SmfSetPatchMsbLsb(0, p, 48, 121, 2);
    SmfGetPatchMsbLsb(0, p, &prog, &msb, &lsb);
    EXPECT_EQ(prog, 48);
    EXPECT_EQ(msb, 121);
    EXPECT_EQ(lsb, 2);
    const std::vector<int32_t> order = ids(0);
    // One program event has become three events, as each half of the bank got its own controller.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.back(), p) << "bank selects come before the program change";
    // Setting the first half to -1 deletes its controller and the second half is changed in place,
    // so two events are left.
    SmfSetPatchMsbLsb(0, p, 48, -1, 3);
    SmfGetPatchMsbLsb(0, p, &prog, &msb, &lsb);
    EXPECT_EQ(msb, -1);
    EXPECT_EQ(lsb, 3);
    EXPECT_EQ(ids(0).size(), 2u);
    // a bank select of another channel does not count
    SmfAddEventNoPointer(0, 0, 176 + 7, 0, 99, 0, "");
    SmfGetPatchMsbLsb(0, p, &prog, &msb, &lsb);
    EXPECT_EQ(msb, -1);
}

TEST_F(EventsTest, FiveThousandByteLyricHonoursEveryBuffer)
{
    std::string lyric;
    // The repeated text is 16 bytes long and contains a character of two bytes, so a cut by bytes
    // could split it.
    while (lyric.size() < 5000)
        lyric += "Twinkle \xC3\xA9toile ";
    lyric.resize(5000);
    const int32_t id = SmfAddEventNoPointer(0, 0, 5, 0, 0, 0, lyric.c_str());
    ASSERT_GE(id, 100);

    // The calls are given no buffer size and have to keep to 1024 bytes by themselves. The 16
    // extra bytes of 'X' behind that limit show any write beyond it.
    std::vector<char> big(1024 + 16, 'X');
    int32_t ref = id;
    SmfGetEventValue1(0, &ref, big.data());
    const std::string v1(big.data());
    EXPECT_LE(v1.size(), 1023u);
    // The lower bound leaves room for a cut that drops an incomplete character of up to three
    // bytes; much less than that would mean text lost for nothing.
    EXPECT_GE(v1.size(), 1020u);
    EXPECT_EQ(lyric.compare(0, v1.size(), v1), 0);
    for (std::size_t i = 1024; i < big.size(); ++i)
        ASSERT_EQ(big[i], 'X');

    std::fill(big.begin(), big.end(), 'X');
    SmfGetEventString(0, id, big.data());
    EXPECT_LE(std::string(big.data()).size(), 1023u);
    for (std::size_t i = 1024; i < big.size(); ++i)
        ASSERT_EQ(big[i], 'X');

    // The second value has the smaller limit of 512 bytes, so the guard bytes start there.
    std::vector<char> small(512 + 16, 'X');
    SmfGetEventValue2(0, id, small.data());
    EXPECT_STREQ(small.data(), "");

    // Undo descriptions and sequence names are texts the program hands in: they come back cut to the buffer.
    SmfBatchMut(0, lyric.c_str());
    std::fill(small.begin(), small.end(), 'X');
    SmfGetUndoDescription(0, small.data());
    EXPECT_LE(std::string(small.data()).size(), 511u);
    for (std::size_t i = 512; i < small.size(); ++i)
        ASSERT_EQ(small[i], 'X');
    SmfBatchMut(0, lyric.c_str());

    // A text the user types back is stored whole.
    SmfSetEventValue1(0, id, lyric.c_str());
    // The larger buffer makes no difference to the call, which cannot know its size and stops at
    // the same length as before.
    std::vector<char> text(8000, 'X');
    SmfGetEventValue1(0, &ref, text.data());
    EXPECT_EQ(std::string(text.data()).size(), v1.size());

    // A long system exclusive message: its hex text is cut at a whole byte's digits or a blank.
    std::string hex = "F0 ";
    for (int i = 0; i < 2000; ++i)
        hex += "11 ";
    hex += "F7";
    const int32_t sx = SmfAddEventNoPointer(0, 0, -1, 0, 0, 0, hex.c_str());
    ref = sx;
    std::fill(big.begin(), big.end(), 'X');
    SmfGetEventValue1(0, &ref, big.data());
    // Each byte takes three characters, and 1023 is 341 * 3, so the full length can be used
    // without splitting a pair of digits.
    EXPECT_EQ(std::string(big.data()).size(), 1023u);
    for (std::size_t i = 1024; i < big.size(); ++i)
        ASSERT_EQ(big[i], 'X');
}

TEST_F(EventsTest, ValueScrollStepsTheFieldText)
{
    const int32_t n = SmfAddEventNoPointer(0, 0, 144, 60, 100, 0, "");
    // Fields 0 to 5 are the list's columns from kind to length, except that the fields run time 1,
    // channel 2, values 3 and 4, length 5 and kind 0. The part picks bar, beat or tick in a time.
    // A step past an end leaves the text as it is: bar 1, beat 4 in 4/4, tick 479, channel 16,
    // value 127, and 1 as the lowest velocity.
    struct Case
    {
        int32_t field, part, delta;
        const char* in;
        const char* out;
    } cases[] = {
        {1, 1, 1, "1:01:0000", "2:01:0000"},
        {1, 1, -1, "1:01:0000", "1:01:0000"},
        {1, 2, 1, "12:3:045", "12:04:0045"},
        {1, 2, 1, "1:04:0000", "1:04:0000"},
        {1, 3, -1, "1:01:0000", "1:01:0000"},
        {1, 3, 1, "1:01:0479", "1:01:0479"},
        {2, 0, 1, "16", "16"},
        {2, 0, -1, "10", "9"},
        {3, 0, 1, "60", "61"},
        {3, 0, 1, "127", "127"},
        {4, 0, -1, "1", "1"},
        {4, 0, 1, "99", "100"},
        {5, 2, 1, "0:01:0000", "0:02:0000"},
        {5, 1, -1, "0:01:0000", "0:01:0000"},
        {0, 0, 1, "Note", "Key Aftertouch"},
        {0, 0, -1, "Note", "Note"},
    };
    for (const Case& c : cases) {
        char buf[512];
        // The call rewrites the text in place, so the constant input is copied into a buffer
        // first.
        std::snprintf(buf, sizeof buf, "%s", c.in);
        SmfEventValueScroll(0, n, c.field, c.part, c.delta, buf);
        EXPECT_STREQ(buf, c.out) << "field " << c.field << " part " << c.part << " delta " << c.delta << " on " << c.in;
    }
    EXPECT_EQ(value1(0, n), "60") << "scrolling does not change the event";
    const int32_t chord = SmfAddEventNoPointer(0, 0, -2, 0, 0, 0, "Bb7");
    char buf[512] = "Bb7";
    // For a chord the step moves the root by a semitone and keeps the type.
    SmfEventValueScroll(0, chord, 3, 0, 1, buf);
    EXPECT_STREQ(buf, "B7");
}

} // namespace

namespace {

// Root and bass count semitones up from C, and -1 stands for none; the type number belongs to the
// chord's quality whatever its root.
struct ChordValueCase
{
    const char* text;
    const char* name; // as read back
    int32_t root, type, bass;
};

class ChordValues : public tqtest::EngineTest, public ::testing::WithParamInterface<ChordValueCase>
{
};

TEST_P(ChordValues, ParsedIntoRootTypeBass)
{
    const ChordValueCase& c = GetParam();
    const int32_t id = SmfAddEventNoPointer(0, 0, -2, 0, 0, 0, "");
    SmfSetEventValue1(0, id, c.text);
    // Starting at 99, which no row expects, shows that all three values were really written.
    int32_t ref = id, r = 99, t = 99, b = 99;
    SmfGetEventDB(0, &ref, &r, &t, &b);
    EXPECT_EQ(r, c.root) << c.text;
    EXPECT_EQ(t, c.type) << c.text;
    EXPECT_EQ(b, c.bass) << c.text;
    EXPECT_EQ(value1(0, id), c.name);
}

// "Db" comes back as "C#", because only the root number is kept and not its spelling. "", "(none)"
// and the unknown "H7" all end as a chord without a root and with an empty name.
INSTANTIATE_TEST_SUITE_P(
    Musicians, ChordValues,
    ::testing::Values(ChordValueCase{"C#m7", "C#m7", 1, 10, -1}, ChordValueCase{"Bbmaj7", "Bbmaj7", 10, 2, -1},
                      ChordValueCase{"Cm7b5", "Cm7b5", 0, 11, -1}, ChordValueCase{"Am(9)", "Am(9)", 9, 12, -1},
                      ChordValueCase{"C/Bb", "C/Bb", 0, 0, 10}, ChordValueCase{"Db", "C#", 1, 0, -1},
                      ChordValueCase{"G7", "G7", 7, 19, -1}, ChordValueCase{"F#dim7", "F#dim7", 6, 18, -1},
                      ChordValueCase{"Esus4", "Esus4", 4, 32, -1}, ChordValueCase{"", "", -1, 0, -1},
                      ChordValueCase{"(none)", "", -1, 0, -1}, ChordValueCase{"H7", "", -1, 0, -1}));

} // namespace

namespace {

class ExtremeValues : public tqtest::EngineTest
{
};

TEST_F(ExtremeValues, HugeTicksLengthsAndStepsStayInRange)
{
    // This start is only 647 ticks below the largest 32-bit value, so adding the length below
    // would overflow; the last tick has to stop at 2147483647 instead.
    const int32_t n = SmfAddEventNoPointer(0, 2147483000, 144, 60, 100, 0, "");
    ASSERT_GE(n, 100);
    SmfSetEventLength(0, n, "999999999:0:0");
    EXPECT_EQ(SmfGetLastTick(0), 2147483647);
    EXPECT_GT(SmfGetLastBar(0), 1000000);
    const int32_t size = SmfSavePrepare(0, "x.mid");
    EXPECT_GT(size, 0);
    // SmfSavePrepare tells the size that SmfSaveGetBuffer then writes, so the order matters. At
    // least one byte is reserved, as the check above does not stop the test and a failed size
    // could be 0 or negative.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(size, 1)));
    SmfSaveGetBuffer(0, bytes.data());
    char buf[512] = "2147483647";
    SmfEventValueScroll(0, n, 3, 0, 2147483647, buf);
    EXPECT_STREQ(buf, "127");
    std::snprintf(buf, sizeof buf, "%s", "-2147483648");
    // Written as a subtraction because 2147483648 does not fit an int, so its negative cannot be
    // written directly as one. Both the text and the step are at the lowest value, and their sum
    // still has to end at channel 1.
    SmfEventValueScroll(0, n, 2, 0, -2147483647 - 1, buf);
    EXPECT_STREQ(buf, "1");
    std::snprintf(buf, sizeof buf, "%s", "99999999999:1:0");
    SmfEventValueScroll(0, n, 1, 1, 2147483647, buf);
    EXPECT_STRNE(buf, "");
    EXPECT_EQ(SmfBarBeatTickToTicks(0, 2147483647, 2147483647, 2147483647), 2147483647);
    char t[512];
    SmfGetTimeA(0, 2147483647, t);
    EXPECT_STRNE(t, "");
}

} // namespace

TEST_F(EventsTest, ChaseChannelsCountsInItsRangeAndChasesThroughTheMaps)
{
    // Sixteen channels with nine numbers each: the first is the count of events, the following
    // ones are ids of the chased events, with 0 for none.
    int32_t out[144];
    EXPECT_EQ(SmfChaseChannels(0, 0, 0, 1 << 30, nullptr, nullptr, out), 0) << "an empty song";
    EXPECT_EQ(std::count(out, out + 144, 0), 144);
    EXPECT_EQ(SmfChaseChannels(0, 0, 0, 1, nullptr, nullptr, nullptr), 0) << "no room: refused";

    const int32_t prog2 = SmfAddEventNoPointer(0, 0, 0xC2, 5, 0, 0, "");
    const int32_t vol2 = SmfAddEventNoPointer(0, 10, 0xB2, 7, 90, 0, "");
    const int32_t msb5 = SmfAddEventNoPointer(0, 20, 0xB5, 0, 1, 0, "");
    SmfAddEventNoPointer(0, 30, 0x92, 60, 100, 0, "");
    SmfAddEventNoPointer(0, 40, 0x92, 60, 0, 0, "");                           // a note-off: not counted
    const int32_t sustain = SmfAddEventNoPointer(0, 50, 0xB5, 64, 127, 0, ""); // not chased, counted
    SmfAddEventNoPointer(0, 500, 0xC5, 9, 0, 0, "");                           // after the tick: counted only
    SmfAddEventNoPointer(0, 600, 81, 500000, 0, 0, "");                        // not a channel event

    // The id returned is the last event before the tick, the first event's when none is before it.
    EXPECT_EQ(SmfChaseChannels(0, 100, -1000, 1000, nullptr, nullptr, out), sustain);
    EXPECT_EQ(SmfChaseChannels(0, 0, -1000, 1000, nullptr, nullptr, out), prog2);
    SmfChaseChannels(0, 100, -1000, 1000, nullptr, nullptr, out);
    // Channel 2 starts at 2 * 9 = 18. Its count of 3 is program, volume and note.
    EXPECT_EQ((std::vector<int32_t>(out + 18, out + 27)), (std::vector<int32_t>{3, prog2, 0, 0, 0, vol2, 0, 0, 0}));
    // Channel 5 starts at 45. Its count of 3 includes the program change at 500, inside the
    // counting range, but the program slot stays 0 because that event comes after the chase tick
    // of 100.
    EXPECT_EQ((std::vector<int32_t>(out + 45, out + 54)), (std::vector<int32_t>{3, 0, msb5, 0, 0, 0, 0, 0, 0}));

    // Counted only within [from, to); channels 2 and 5 both counted for and chased for channel 0, the others for
    // none.
    int32_t countMap[16], stateMap[16];
    // Both maps run from source channel to target channel. A value outside 0 to 15 drops the
    // channel, whether it is -1 or 16.
    std::fill(countMap, countMap + 16, -1);
    std::fill(stateMap, stateMap + 16, 16);
    countMap[2] = countMap[5] = 0;
    stateMap[2] = stateMap[5] = 0;
    // Counting covers ticks 10 to 499 and so misses the programs at 0 and 500. Chasing goes by
    // tick 1000 alone, whatever that range is, so the program at 500 replaces the one at 0.
    SmfChaseChannels(0, 1000, 10, 500, countMap, stateMap, out);
    EXPECT_EQ(out[0], 4) << "the volume, the bank select, the note and the sustain";
    EXPECT_EQ(out[1], SmfGetNextEventId(0, sustain)) << "the later program change of channel 5";
    EXPECT_EQ(out[2], msb5);
    EXPECT_EQ(out[5], vol2);
    // All of the other 15 channels, 15 * 9 = 135 numbers, have to be zero; this also shows that
    // the call clears what the earlier ones left in the array.
    EXPECT_EQ(std::count(out + 9, out + 144, 0), 135);
}

TEST_F(EventsTest, FindNextEventFindsTheNextOfAStatusInTimeOrder)
{
    EXPECT_EQ(SmfFindNextEvent(0, 0, -3), 0) << "an empty song";
    const int32_t late = SmfAddEventNoPointer(0, 960, -3, 0, 0, 0, "b.sty");
    SmfAddEventNoPointer(0, 10, 0x90, 60, 100, 0, "");
    const int32_t early = SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, "a.sty");
    SmfAddEventNoPointer(0, 500, -4, 0, 0, 0, "Main A");
    // The search goes by time, so the event at tick 0 is found first although it was added after
    // the one at 960.
    EXPECT_EQ(SmfFindNextEvent(0, 0, -3), early);
    EXPECT_EQ(SmfFindNextEvent(0, early, -3), late);
    EXPECT_EQ(SmfFindNextEvent(0, late, -3), 0);
    // The note at tick 10 comes directly after the event at 0, so the general enumeration confirms
    // its id.
    EXPECT_EQ(SmfFindNextEvent(0, 0, 0x90), SmfGetNextEventId(0, early));
    EXPECT_EQ(SmfFindNextEvent(0, 99999, -3), 0) << "an unknown id";
}
