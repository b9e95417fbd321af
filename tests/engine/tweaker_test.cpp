// The tweaker scheme: rules applied to fixture songs (compared with a checked-in listing), the rule, table,
// filter and comment calls, the file images' round trips, and damaged images refused without a change.

#include "EngineFixture.h"
#include "support/Golden.h"

#include "engine/Engine.h"
#include "engine/tweak/Tweaker.h"

#include <array>
#include <sstream>

namespace {

using tqtest::EngineTest;

// One row of a fixture song. The defaulted tail lets a controller row stop after d2, or after d1
// with d2 taken as 0, while system-exclusive and text rows spell out the zeros to reach text.
struct TwEv
{
    int32_t tick;
    int32_t status;
    int32_t d1;
    int32_t d2 = 0;
    int32_t length = 0;
    std::string text = {};
};

class TweakerTest : public EngineTest
{
  protected:
    // Replaces the whole contents of the sequence with these events. SmfInit comes first, so dirt
    // and history from an earlier scheme don't carry over: a conversion that changes nothing must
    // afterwards still read as not dirty.
    static void load(int32_t seq, const std::vector<TwEv>& events)
    {
        SmfInit(seq);
        tq::ApiCall call("test load");
        // The events go into a private copy, and the sequence gets it in one piece through reset
        // below, once it is complete.
        auto d = std::make_shared<tq::SequenceData>(tq::engine().sequences.dataOf(seq));
        for (const TwEv& v : events) {
            tq::Event e;
            e.id = tq::engine().sequences.newEventId();
            e.tick = v.tick;
            e.status = v.status;
            e.d1 = v.d1;
            e.d2 = v.d2;
            e.length = v.length;
            e.text = v.text;
            d->insert(std::move(e));
        }
        tq::engine().sequences.obtain(seq).reset(d);
    }

    // Writes one line per event in stored order, so a change of order shows in the listing as well
    // as a change of value. Event ids are left out because they come from a running counter and
    // would differ from run to run. The first note of the fixture reads "480 144 60 100 L240".
    static std::string dump(int32_t seq)
    {
        std::ostringstream out;
        for (const tq::Event& e : tq::engine().sequences.dataOf(seq).events()) {
            out << e.tick << ' ' << e.status << ' ' << e.d1 << ' ' << e.d2;
            if (tq::isNote(e.status)) out << " L" << e.length;
            if (e.status == tq::status::SysEx) {
                out << " sysex";
                // Reading as unsigned char makes 0xF0 print as f0 where a signed char would give
                // fffffff0. The stream goes back to decimal after each byte, since the numbers of
                // the next event use the same stream.
                for (unsigned char c : e.text)
                    out << ' ' << std::hex << int(c) << std::dec;
            } else if (!e.text.empty()) {
                out << " '" << e.text << "'";
            }
            out << '\n';
        }
        return out.str();
    }

    // A rule with these values (kind, sel channel, sel patch, sel ctrl0, sel ctrl32, new channel, new patch,
    // new ctrl0, new ctrl32, low, high, action).
    static int32_t addRule(const std::array<int32_t, 12>& v)
    {
        const int32_t id = TweakerAddRule();
        TweakerSetRule(id, 0, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
        return id;
    }

    // Element 0 carries the id in and comes back as -1 when there is no such rule. Element 1 is
    // the deleted mark, and the twelve values follow in the order that TweakerSetRule takes them.
    static std::array<int32_t, 14> rule(int32_t id)
    {
        std::array<int32_t, 14> r{};
        r[0] = id;
        TweakerGetRule(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8], &r[9], &r[10], &r[11], &r[12],
                       &r[13]);
        return r;
    }

    // Second half of a save: a Prepare call builds the image and returns its size, then GetBuffer
    // copies it out. GetBuffer is given no size, so the vector must already have the length
    // Prepare returned, and each image is fetched before the next Prepare. A negative size is
    // raised to 0, as the cast would otherwise ask for a huge allocation.
    static std::vector<uint8_t> prepared(int32_t size)
    {
        std::vector<uint8_t> bytes(std::size_t(std::max(size, 0)));
        GetBuffer(bytes.data());
        return bytes;
    }
};

// Builds the string byte by byte because the messages contain zero bytes, at which a plain string
// literal would end.
std::string sysex(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(char(b));
    return s;
}

// Two channels playing an instrument each, banks, a drum track, controllers and three system-exclusive messages.
std::vector<TwEv> fixtureSong()
{
    // The low four bits of a channel status are the channel counted from 0: 145 is 144 + 1, a note
    // on channel 2, and 153 is 144 + 9, a note on channel 10. The rows with status -1 carry their
    // system-exclusive bytes in text.
    return {{0, -1, 0, 0, 0, sysex({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7})},
            {0, -1, 0, 0, 0, sysex({0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7})},
            {0, 3, 0, 0, 0, "Piano"},
            {0, 176, 0, 8}, // channel 1 bank 8/0, program 0
            {0, 176, 32, 0},
            {0, 192, 0, 0},
            {0, 177, 7, 100}, // channel 2 volume
            {0, 193, 48, 0},  // channel 2 strings
            {10, -1, 0, 0, 0, sysex({0xF0, 0x41, 0x10, 0x42, 0xF7})},
            {480, 144, 60, 100, 240},
            {480, 144, 30, 64, 240}, // below the preferred range
            {480, 145, 72, 90, 480},
            {480, 153, 36, 110, 60}, // drums, channel 10
            {720, 153, 42, 80, 60},
            {720, 176, 10, 64}, // pan
            {960, 176, 0, 0},   // channel 1 to another bank and program
            {960, 192, 24, 0},
            {1200, 144, 100, 50, 120}, // above the range
            {1200, 160, 100, 20},      // key aftertouch
            {1440, 177, 7, 50},
            {1440, 225, 0, 64}, // wheel, channel 2
            {1920, 6, 0, 0, 0, "end"}};
}

// One section of the listing: the name heads it and build fills the empty scheme. A plain function
// pointer is enough, as the one lambda used captures nothing.
struct SchemeCase
{
    const char* name;
    void (*build)();
};

void channelMove()
{
    // Channel 2 to channel 5 with a new program; keep its notes within C4..C6 by transposing.
    const int32_t id = TweakerAddRule();
    // Rule channels count from 0, so 1 selects channel 2 and 4 is channel 5; -1 leaves a field
    // open. The last three values are the range 60..84 and the action, where 2 transposes. The
    // fixture's channel 2 note, 72, already lies inside the range.
    TweakerSetRule(id, 0, 1, 1, -1, -1, -1, 4, 40, -1, -1, 60, 84, 2);
}

void rangeDelete()
{
    const int32_t id = TweakerAddRule();
    // Of the notes on channel 1, 30 and 100 lie outside 36..96 and 60 lies inside, so both ends of
    // the range are put to use. The action is 1 here, not the transposing 2.
    TweakerSetRule(id, 0, 1, 0, -1, -1, -1, -1, -1, -1, -1, 36, 96, 1);
}

void instrumentWithBank()
{
    // Program 0 in bank 8 becomes program 5 in bank 1/2; the later program 24 is not selected.
    const int32_t id = TweakerAddRule();
    // The fixture has bank 8/0 with program 0 from tick 0 and program 24 from tick 960. The notes
    // at tick 480 are therefore played by the selected instrument, and note 100 at tick 1200 is
    // not. The new channel 2 is channel 3 counted from 1.
    TweakerSetRule(id, 0, 2, 0, 0, 8, -1, 2, 5, 1, 2, 0, 127, 1);
}

void drumTables()
{
    // Channel 10: bass drum 36 becomes 35 at +50% velocity, hi-hat 42 is removed; pan halved on channel 1.
    const int32_t drums = TweakerAddRule();
    TweakerSetRule(drums, 0, 1, 9, -1, -1, -1, -1, -1, -1, -1, 0, 127, 1);
    // The arguments after the pitch are the remove mark, the new pitch and the velocity change in
    // percent. The fixture's bass drum has velocity 110, and half as much again would be 165, so
    // this entry also reaches the MIDI limit of 127.
    TweakerSetNote(drums, 36, 0, 35, 50);
    TweakerSetNote(drums, 42, 1, 42, 0);
    const int32_t piano = TweakerAddRule();
    TweakerSetRule(piano, 0, 1, 0, -1, -1, -1, -1, -1, -1, -1, 0, 127, 1);
    // Controller 10 has the value 64 in the fixture, so -50 percent makes it 32. The entry for
    // controller 32 has its remove mark set and concerns the bank message at tick 0.
    TweakerSetCtrl(piano, 10, 0, -50);
    TweakerSetCtrl(piano, 32, 1, 0);
}

// Slots may be filled with gaps between them, and the texts may be upper or lower case, with or
// without spaces. Slot 0 holds the start of the F0 43 10 message and slot 2 that of the F0 7E
// message; the F0 41 message begins like neither.
void sysexFilters()
{
    TweakerSetSysexFilter(0, "F0 43 10");
    TweakerSetSysexFilter(2, "f07e");
    TweakerSetSysexFilter(4, "no hex"); // not applied, logged
}

// Rules a and b both select channel 1 but name different targets, so the listing tells which one
// applied: the note status 144 would become 147 through a and 150 through b. The deleted rule
// selects channel 2, whose notes would turn up with status 152 if it still counted.
void firstRuleWins()
{
    const int32_t a = TweakerAddRule();
    TweakerSetRule(a, 0, 1, 0, -1, -1, -1, 3, -1, -1, -1, 0, 127, 1);
    const int32_t b = TweakerAddRule();
    TweakerSetRule(b, 0, 1, 0, -1, -1, -1, 6, -1, -1, -1, 0, 127, 1);
    const int32_t gone = TweakerAddRule();
    TweakerSetRule(gone, 0, 1, 1, -1, -1, -1, 7, -1, -1, -1, 0, 127, 1);
    TweakerDeleteRule(gone);
}

TEST_F(TweakerTest, SchemesAppliedToTheFixtureSongGiveTheCheckedInListing)
{
    const SchemeCase cases[] = {{"no rules", [] {}},
                                {"channel move", channelMove},
                                {"range delete", rangeDelete},
                                {"instrument with bank", instrumentWithBank},
                                {"drum tables", drumTables},
                                {"sysex filters", sysexFilters},
                                {"first rule wins", firstRuleWins}};
    std::ostringstream all;
    for (const SchemeCase& c : cases) {
        // The scheme is shared by all calls and a conversion edits the song in place, so both are
        // set up anew. Without this a case would run with the rules of the one before it, on a
        // song already converted.
        TweakerInit();
        load(0, fixtureSong());
        c.build();
        TweakerConvert(0);
        all << "== " << c.name << " (dirty " << SmfIsDirty(0) << ")\n" << dump(0);
    }
    zeltest::expectGolden(all.str(), std::string(ZEL_TEST_SOURCE_DIR) + "/engine/golden/tweaker.ref");
}

TEST_F(TweakerTest, AConversionIsOneUndoStepAndAnEmptySchemeChangesNothing)
{
    load(0, fixtureSong());
    const std::string before = dump(0);
    // The return value tells whether anything changed: 0 here, and above 0 once a rule has altered
    // events. With 0 the song must stay clean.
    EXPECT_EQ(TweakerConvert(0), 0);
    EXPECT_EQ(SmfIsDirty(0), 0);
    channelMove();
    EXPECT_GT(TweakerConvert(0), 0);
    EXPECT_NE(dump(0), before);
    EXPECT_EQ(SmfIsDirty(0), 1);
    // A single undo has to take back channel, program and note changes together.
    SmfUndo(0);
    EXPECT_EQ(dump(0), before);
}

TEST_F(TweakerTest, RulesAreSlotsAndValuesAreHeldInRange)
{
    EXPECT_EQ(rule(0)[0], -1); // the default scheme has no rule
    const int32_t a = TweakerAddRule(), b = TweakerAddRule(), c = TweakerAddRule();
    EXPECT_EQ((std::array{a, b, c}), (std::array{0, 1, 2}));
    EXPECT_EQ(rule(b), (std::array<int32_t, 14>{1, 0, 1, 0, -1, -1, -1, -1, -1, -1, -1, 0, 127, 1}));
    // Deleting only marks the slot. The rules behind it keep their ids, so c is still 2 and
    // callers may hold on to ids across a deletion.
    TweakerDeleteRule(b);
    EXPECT_EQ(rule(b)[1], 1);
    EXPECT_EQ(rule(c)[0], 2);
    EXPECT_EQ(rule(3)[0], -1);
    // Channels are held to 0..15 or -1 and the other numbers to 0..127, with -1 kept where it
    // means unset: channel 99 becomes 15, program -5 becomes -1, bank 300 becomes 127, the range
    // -4..200 becomes 0..127. Kind 7 and action 9 are not moved to the nearest choice but fall
    // back to 0 and 1.
    TweakerSetRule(c, 0, 7, 99, -5, 300, 64, 16, -1, 0, 127, -4, 200, 9);
    EXPECT_EQ(rule(c), (std::array<int32_t, 14>{2, 0, 0, 15, -1, 127, 64, 15, -1, 0, 127, 0, 127, 1}));
    // A new pitch of 300 is held at 127 and the percentage at -99; the controller entry below
    // shows the upper end, 150 becoming 99, and a remove mark of 2 reading back as 0.
    TweakerSetNote(c, 10, 1, 300, -150);
    int32_t del = 0, pitch = 0, vel = 0;
    TweakerGetNote(c, 10, &del, &pitch, &vel);
    EXPECT_EQ((std::array{del, pitch, vel}), (std::array{1, 127, -99}));
    TweakerSetCtrl(c, 7, 2, 150);
    TweakerGetCtrl(c, 7, &del, &vel);
    EXPECT_EQ((std::array{del, vel}), (std::array{0, 99}));
    // Resetting a rule also resets its tables: pitch 10 maps to itself again, with no velocity
    // change and no remove mark.
    TweakerInitRule(c);
    TweakerGetNote(c, 10, &del, &pitch, &vel);
    EXPECT_EQ((std::array{del, pitch, vel}), (std::array{0, 10, 0}));
    EXPECT_EQ(TweakerSetNote(b, 0, 0, 0, 0), -1); // a deleted rule takes no entries
    EXPECT_EQ(TweakerGetNote(c, 128, &del, &pitch, &vel), -1);
}

TEST_F(TweakerTest, FiltersAndCommentComeBackCutToTheBuffer)
{
    // The getters are given no buffer size, so the caller must have room for 512 bytes. From 700
    // characters 511 come back, and the last byte holds the terminator.
    const std::string longText(700, 'x');
    TweakerSetComment(longText.c_str());
    TweakerSetSysexFilter(3, "F0 43");
    std::array<char, 512> buf{};
    TweakerGetComment(buf.data());
    EXPECT_EQ(std::string(buf.data()), longText.substr(0, 511));
    TweakerGetSysexFilter(3, buf.data());
    EXPECT_EQ(std::string(buf.data()), "F0 43");
    // The filter slots end at 4.
    EXPECT_EQ(TweakerGetSysexFilter(5, buf.data()), -1);
    TweakerInit();
    TweakerGetComment(buf.data());
    EXPECT_EQ(std::string(buf.data()), "");
}

TEST_F(TweakerTest, TablesAndSchemesComeBackFromTheirImages)
{
    const int32_t a = TweakerAddRule();
    // The rule deleted between a and b makes slots and saved positions differ: b is slot 2 here
    // and comes back as rule 1.
    const int32_t gone = TweakerAddRule();
    const int32_t b = TweakerAddRule();
    TweakerSetRule(b, 0, 2, 3, 17, 4, 5, 6, 7, 8, 9, 40, 80, 2);
    TweakerSetNote(a, 36, 0, 38, -20);
    TweakerSetNote(a, 42, 1, 42, 0);
    TweakerSetCtrl(b, 7, 0, 25);
    TweakerSetCtrl(b, 64, 1, 0);
    TweakerDeleteRule(gone);
    TweakerSetSysexFilter(0, "F0 43 10");
    TweakerSetComment("two\nlines");

    // The note table of rule a given to rule b, the controller table of b to a.
    const auto nct = prepared(TweakerSaveNctPrepare(a));
    const auto cct = prepared(TweakerSaveCctPrepare(b));
    EXPECT_EQ(TweakerLoadNct(b, nct.data(), int32_t(nct.size())), 0);
    EXPECT_EQ(TweakerLoadCct(a, cct.data(), int32_t(cct.size())), 0);
    int32_t del = 0, pitch = 0, vel = 0;
    TweakerGetNote(b, 36, &del, &pitch, &vel);
    EXPECT_EQ((std::array{del, pitch, vel}), (std::array{0, 38, -20}));
    TweakerGetCtrl(a, 64, &del, &vel);
    EXPECT_EQ(del, 1);

    // This must be a copy. scheme() gives access to the live scheme, which TweakerInit and the
    // load overwrite, so a reference would compare the result with itself.
    const tq::tweak::Scheme before = tq::tweak::scheme();
    const auto tws = prepared(TweakerSaveSchemePrepare());
    TweakerInit();
    EXPECT_EQ(TweakerLoadScheme(tws.data(), int32_t(tws.size())), 0);
    const tq::tweak::Scheme& after = tq::tweak::scheme();
    EXPECT_EQ(after.filters, before.filters);
    EXPECT_EQ(after.comment, before.comment);
    ASSERT_EQ(after.rules.size(), 2u); // the deleted rule is not saved
    for (std::size_t k = 0; k < 2; ++k) {
        // Saved rule 0 was slot 0 and saved rule 1 was slot 2, as slot 1 is the deleted one.
        const auto& was = before.rules[k == 0 ? 0 : 2];
        EXPECT_EQ(after.rules[k].values, was.values);
        for (std::size_t p = 0; p < 128; ++p) {
            EXPECT_EQ(after.rules[k].notes[p].newPitch, was.notes[p].newPitch);
            EXPECT_EQ(after.rules[k].notes[p].remove, was.notes[p].remove);
            EXPECT_EQ(after.rules[k].notes[p].velocityIncrease, was.notes[p].velocityIncrease);
            EXPECT_EQ(after.rules[k].ctrls[p].remove, was.ctrls[p].remove);
            EXPECT_EQ(after.rules[k].ctrls[p].valueIncrease, was.ctrls[p].valueIncrease);
        }
    }
    // The image saved again is the same, byte for byte.
    EXPECT_EQ(prepared(TweakerSaveSchemePrepare()), tws);
}

TEST_F(TweakerTest, DamagedImagesAreRefusedAndChangeNothing)
{
    const int32_t a = TweakerAddRule();
    TweakerSetNote(a, 60, 0, 61, 5);
    TweakerSetComment("kept");
    const auto tws = prepared(TweakerSaveSchemePrepare());
    const auto nct = prepared(TweakerSaveNctPrepare(a));
    const auto cct = prepared(TweakerSaveCctPrepare(a));
    // The live scheme now differs from the saved images in comment and pitch. A refused load that
    // had already copied part of its image would show as "kept" or 61 in the checks further down.
    TweakerSetComment("current");
    TweakerSetNote(a, 60, 0, 62, 0);

    // Makes variants that each break one thing. The checksum covers the payload only, as the
    // calculation further down shows, so the changed magic and version leave it valid and have to
    // be caught by checks of the head itself.
    auto damaged = [](std::vector<uint8_t> image) {
        std::vector<std::vector<uint8_t>> out;
        out.push_back({});                                   // empty
        out.emplace_back(image.begin(), image.begin() + 10); // cut inside the head
        out.emplace_back(image.begin(), image.end() - 1);    // cut before the checksum's end
        auto flipped = image;
        flipped[image.size() / 2] ^= 0x40; // a payload byte changed
        out.push_back(flipped);
        auto magic = image;
        magic[0] = 'X';
        out.push_back(magic);
        auto version = image;
        version[4] = 2;
        out.push_back(version);
        auto longer = image; // the length field beyond the data
        longer[8] = 0xFF;
        longer[9] = 0xFF;
        out.push_back(longer);
        return out;
    };
    for (const auto& bad : damaged(tws))
        EXPECT_EQ(TweakerLoadScheme(bad.data(), int32_t(bad.size())), -1) << bad.size();
    for (const auto& bad : damaged(nct))
        EXPECT_EQ(TweakerLoadNct(a, bad.data(), int32_t(bad.size())), -1) << bad.size();
    for (const auto& bad : damaged(cct))
        EXPECT_EQ(TweakerLoadCct(a, bad.data(), int32_t(bad.size())), -1) << bad.size();
    // A table image is no scheme, and the other way round.
    EXPECT_EQ(TweakerLoadScheme(nct.data(), int32_t(nct.size())), -1);
    EXPECT_EQ(TweakerLoadNct(a, cct.data(), int32_t(cct.size())), -1);
    // The size claims 100 bytes, so the null pointer has to be noticed before anything is read.
    EXPECT_EQ(TweakerLoadScheme(nullptr, 100), -1);
    EXPECT_NE(message().find("damaged"), std::string::npos);

    std::array<char, 512> buf{};
    TweakerGetComment(buf.data());
    EXPECT_EQ(std::string(buf.data()), "current");
    int32_t del = 0, pitch = 0, vel = 0;
    TweakerGetNote(a, 60, &del, &pitch, &vel);
    EXPECT_EQ(pitch, 62);

    // A well-formed image whose values are out of range is refused too: a note table with pitch 200.
    tq::tweak::NoteTable t = tq::tweak::defaultNotes();
    // The head takes 12 bytes, so the payload and with it entry 0 begin at offset 12.
    auto image = tq::tweak::encodeNotes(t);
    image[12 + 1] = 200; // entry 0's new pitch
    // Put the checksum right so that only the value is wrong.
    uint32_t h = 2166136261u;
    // This is 32-bit FNV-1a, taken from the end of the head up to the four checksum bytes, which
    // are left out. With a stale checksum the image would be refused for that reason and the range
    // check would never be reached.
    for (std::size_t i = 12; i < image.size() - 4; ++i)
        h = (h ^ image[i]) * 16777619u;
    // The checksum is stored low byte first: 0x11223344 is written as 44 33 22 11.
    for (int k = 0; k < 4; ++k)
        image[image.size() - 4 + std::size_t(k)] = uint8_t(h >> (8 * k));
    EXPECT_FALSE(tq::tweak::decodeNotes(image.data(), image.size()));
    EXPECT_EQ(TweakerLoadNct(a, image.data(), int32_t(image.size())), -1);
}

TEST_F(TweakerTest, FilterTextsParseAsHexBytes)
{
    using tq::tweak::parseFilter;
    EXPECT_EQ(parseFilter("F0 43 10"), (std::vector<uint8_t>{0xF0, 0x43, 0x10}));
    EXPECT_EQ(parseFilter("f04310"), (std::vector<uint8_t>{0xF0, 0x43, 0x10}));
    // A digit standing alone between spaces is a whole byte, so 7 gives 0x07.
    EXPECT_EQ(parseFilter(" F0  7 "), (std::vector<uint8_t>{0xF0, 0x07}));
    // An empty text is a valid filter without bytes, which is a different result from the failure
    // of the two texts below.
    EXPECT_EQ(parseFilter(""), std::vector<uint8_t>{});
    EXPECT_FALSE(parseFilter("F0 4G"));
    // Three digits in a run can't be split into pairs, so the text is refused as a whole and not
    // read as F0 followed by 4.
    EXPECT_FALSE(parseFilter("F04"));
}

} // namespace
