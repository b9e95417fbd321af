// Songs in three: a sheet played with a style in three takes the style's bars, so that its chords fall on the
// style's downbeats and the bass plays under them; the exported MIDI file carries that time signature, and such a
// file imports into a sheet of bars of three that plays the same way again. A style whose bar fits four beats
// leaves the sheet's bars as they are.

#include "BundleFolder.h"

#include "songsheet/WindowFixture.h"
#include "songsheet/songsheet_test_support.h"

#include "core/GlobalStuff.h"
#include "platform/Dialogs.h"
#include "shell/AppCommands.h"
#include "songsheet/SongFile.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using sheettest::Ev;
using sheettest::eventsOf;

constexpr int32_t kBassChannel = 10; // the bundle's styles play their bass on channel 11

// Two lines of four bars, one chord on each downbeat; the last bar has a second chord on its third beat.
const std::string kSheet = ".C  |F  |G7  |C  |\r"
                           " One two three four\r"
                           ".Am |Dm |G7  |C,,G7 |\r"
                           " five six seven eight\r";

struct Chord
{
    int bar;  // from 0
    int beat; // from 0
    const char* name;
    int root;
};

const std::vector<Chord> kChords = {{0, 0, "C", 0},  {1, 0, "F", 5},  {2, 0, "G7", 7}, {3, 0, "C", 0}, {4, 0, "Am", 9},
                                    {5, 0, "Dm", 2}, {6, 0, "G7", 7}, {7, 0, "C", 0},  {7, 2, "G7", 7}};

struct MeterCase
{
    const char* style;
    int32_t numerator;
    int32_t denominator;
    int32_t barBeats; // quarter notes per bar of the sheet
};

std::string caseName(const ::testing::TestParamInfo<MeterCase>& info)
{
    std::string n;
    for (const char* c = info.param.style; *c && *c != '.'; ++c)
        n += *c;
    return n;
}

class SongsInThree : public zeltest::ZelTest
{
  protected:
    void SetUp() override
    {
        ZelTest::SetUp();
        plat::DialogScript::reset();
        GlobalStuff::ProductCode = 4;
        window().txtTempo.Text("100");
    }
    void TearDown() override
    {
        plat::DialogScript::reset();
        ZelTest::TearDown();
    }

    static std::string style(const std::string& name)
    {
        return bundletest::contentsPath(QString::fromStdString("Styles/" + name)).toStdString();
    }

    // Compiles the window's sheet with the style into sequence 95 and generates the accompaniment.
    void compile(const std::string& styleName, const std::string& sheet)
    {
        Zel& w = window();
        w.songStyleName = style(styleName);
        w.txtSong.Text(sheet);
        GlobalStuff::CurrentSeqId = 95;
        w.CreateSeq();
        GlobalStuff::CurrentSeqId = 0;
        ASSERT_FALSE(GlobalStuff::bStyleMissing) << styleName;
    }

    static std::vector<std::pair<int32_t, std::string>> chordsOf(int32_t seq)
    {
        std::vector<std::pair<int32_t, std::string>> out;
        for (const Ev& e : eventsOf(seq, -2))
            out.emplace_back(e.tick, e.text);
        return out;
    }

    // Ticks at which a bass note starts, with its pitch class.
    static std::set<std::pair<int32_t, int32_t>> bassStarts(int32_t seq)
    {
        std::set<std::pair<int32_t, int32_t>> out;
        for (const Ev& e : eventsOf(seq, 0x90 + kBassChannel))
            if (e.d2 > 0) out.emplace(e.tick, e.d1 % 12);
        return out;
    }
};

class SongsInThreeMeter : public SongsInThree, public ::testing::WithParamInterface<MeterCase>
{
};

} // namespace

TEST_P(SongsInThreeMeter, ChordsFallOnTheStylesDownbeatsWithTheBassUnderThem)
{
    const MeterCase c = GetParam();
    compile(c.style, kSheet);
    int32_t num = 0, den = 0, division = 0;
    SmfGetTimesig(95, &num, &den, &division);
    EXPECT_EQ(num, c.numerator);
    EXPECT_EQ(den, c.denominator);
    ASSERT_GT(division, 0);
    const int32_t bar = c.barBeats * division;

    std::vector<std::pair<int32_t, std::string>> expected;
    for (const Chord& k : kChords)
        expected.emplace_back(k.bar * bar + k.beat * division, k.name);
    EXPECT_EQ(chordsOf(95), expected);

    // Every chord on a downbeat has the bass on its root or fifth where the chord starts.
    const auto bass = bassStarts(95);
    for (const Chord& k : kChords) {
        if (k.beat != 0) continue;
        EXPECT_TRUE(bass.count({k.bar * bar, k.root}) || bass.count({k.bar * bar, (k.root + 7) % 12}))
            << c.style << ": no bass on " << k.name << " in bar " << k.bar + 1;
    }
    // The bars the engine counts are the sheet's bars.
    for (const Chord& k : kChords)
        EXPECT_EQ(SmfTicksToBars(95, k.bar * bar + k.beat * division), k.bar + 1) << k.name;

    // Lyrics and highlight ranges start on the same bars.
    std::vector<int32_t> lyricTicks;
    for (const Ev& e : eventsOf(95, 5))
        lyricTicks.push_back(e.tick);
    EXPECT_EQ(lyricTicks, (std::vector<int32_t>{1, bar, 2 * bar, 3 * bar, 4 * bar, 5 * bar, 6 * bar, 7 * bar}));
    const auto ranges = eventsOf(95, -8);
    for (const Ev& e : ranges)
        EXPECT_EQ(e.tick % division, 0) << e;
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_EQ(ranges[ranges.size() - 2].tick, 7 * bar + 2 * division) << "the range of the last beat mark";
    EXPECT_EQ(ranges.back().tick, 8 * bar) << "the line's end lights up with the next bar";
}

INSTANTIATE_TEST_SUITE_P(Bundle, SongsInThreeMeter,
                         ::testing::Values(MeterCase{"Waltz.sty", 3, 4, 3}, MeterCase{"SlowWaltz.sty", 3, 4, 3},
                                           MeterCase{"Jig.sty", 6, 8, 3}, MeterCase{"Ballad.sty", 4, 4, 4},
                                           MeterCase{"March.sty", 4, 4, 4}),
                         caseName);

TEST_F(SongsInThree, AFourthBeatInThreeFallsOnTheNextDownbeat)
{
    compile("Waltz.sty", ".C,F,G,Am |Dm |\r\r");
    int32_t num = 0, den = 0, division = 0;
    SmfGetTimesig(95, &num, &den, &division);
    const int32_t bar = 3 * division;
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {0, "C"}, {division, "F"}, {2 * division, "G"}, {bar, "Am"}, {bar, "Dm"}};
    EXPECT_EQ(chordsOf(95), expected);
}

TEST_F(SongsInThree, CompilingAgainGivesTheSameSong)
{
    compile("Waltz.sty", kSheet);
    const auto first = sheettest::events(95);
    compile("Waltz.sty", kSheet);
    EXPECT_EQ(sheettest::events(95), first);
    // A second accompaniment of the same sequence keeps its bars.
    ASSERT_EQ(AccompCreateSequence(95), 0);
    EXPECT_EQ(sheettest::events(95), first);
}

TEST_F(SongsInThree, TheExportedFileCarriesThreeFourAndImportsAsBarsOfThree)
{
    Zel& w = window();
    w.songStyleName = style("Waltz.sty");
    w.txtSong.Text(kSheet);
    const std::string target = homePath_ + "/waltz";
    plat::DialogScript::expectSaveFile(target);
    ASSERT_TRUE(GlobalStuff::SaveFileAs(3));
    const std::string bytes = coretest::readFile(target + ".mid");
    ASSERT_EQ(bytes.substr(0, 4), "MThd");
    EXPECT_NE(bytes.find(std::string("\xFF\x58\x04\x03\x02", 5)), std::string::npos) << "a 3/4 time signature";
    compile("Waltz.sty", kSheet);
    const auto compiled = chordsOf(95);

    // The file imports into a sheet whose bars are the file's bars of three.
    w.bSongIsDirty = false;
    plat::DialogScript::expectOpenFile(target + ".mid");
    EXPECT_TRUE(AppCommands::_FileImportMidiFile_Action());
    const std::string sheet = w.txtSong.Text();
    EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '|'), 7) << sheet;
    // Played with the waltz again, its chords fall where they fell before.
    compile("Waltz.sty", sheet);
    EXPECT_EQ(chordsOf(95), compiled) << sheet;
}

TEST_F(SongsInThree, HomeOnTheRangeIsAWaltz)
{
    const std::string bytes = coretest::readFile(bundletest::contentsPath("Songs/Home on the range.sng").toStdString());
    const auto song = zel::songfile::decodeSongFile(bytes);
    ASSERT_TRUE(song.isSongFile && song.styleName && song.sheet);
    compile(*song.styleName, *song.sheet);
    int32_t num = 0, den = 0, division = 0;
    SmfGetTimesig(95, &num, &den, &division);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(den, 4);
    const int32_t bar = 3 * division;
    const auto chords = eventsOf(95, -2);
    ASSERT_GE(chords.size(), 48u);
    const auto bass = bassStarts(95);
    int downbeats = 0;
    for (const Ev& c : chords) {
        EXPECT_EQ(c.tick % division, 0) << c;
        if (c.tick % bar != 0) continue;
        ++downbeats;
        const bool under = std::any_of(bass.begin(), bass.end(), [&](const auto& b) { return b.first == c.tick; });
        EXPECT_TRUE(under) << "no bass under " << c;
    }
    EXPECT_GE(downbeats, 48);
}
