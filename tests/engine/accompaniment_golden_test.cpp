// The accompaniment of a small hand-made style over a short song, compared event by event with a checked-in
// dump (tests/engine/golden/accompaniment.ref). Set ZEL_UPDATE_GOLDEN=1 to write the dump again after an
// intended change, and read the difference before committing it.

#include "StyleTestSupport.h"
#include "support/Golden.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

using namespace tqtest;
namespace st = tq::style;

namespace {

class AccompanimentGoldenTest : public EngineTest
{
};

std::string dump(int32_t seq)
{
    std::ostringstream out;
    for (const tq::Event& e : tq::engine().sequences.dataOf(seq).events()) {
        if (!tq::isChannelStatus(e.status)) continue;
        out << e.tick << ' ' << tq::kindOf(e.status) << ' ' << tq::channelOf(e.status) << ' ' << e.d1 << ' ' << e.d2;
        if (tq::isNote(e.status)) out << ' ' << e.length;
        out << '\n';
    }
    return out.str();
}

TEST_F(AccompanimentGoldenTest, SmallStyleOverAShortSong)
{
    // Drums on 9; bass on 10 (root transposition, bass table with slash bass, G# high key, lowest note 28);
    // chords on 11 (root fixed, chord table); a phrase on 14 (root transposition, melody, retrigger).
    st::TrackSettings bass = st::defaultTrack(10);
    bass.highKey = 8;
    const std::vector<NoteSpec> notes = {
        // Main A: one bar.
        {1, 9, 0, 36, 100},
        {1, 9, 960, 38, 100},
        {1, 10, 0, 36, 900},
        {1, 10, 960, 43, 900},
        {1, 11, 0, 64, 400},
        {1, 11, 0, 67, 400},
        {1, 11, 0, 71, 400},
        {1, 11, 960, 64, 400},
        {1, 14, 480, 72, 1400},
        {1, 14, 1440, 74, 240},
        // Fill In AA: drums only.
        {2, 9, 0, 38, 100},
        {2, 9, 480, 38, 100},
        {2, 9, 960, 45, 100},
        {2, 9, 1440, 49, 400},
        // Intro A: two bars of chords.
        {3, 11, 0, 60, 1800},
        {3, 11, 0, 64, 1800},
        {3, 11, 1920, 62, 1800},
        {3, 11, 1920, 65, 1800},
        // Ending A: one stroke.
        {4, 9, 0, 49, 1000},
        {4, 10, 0, 36, 1800},
        {4, 11, 0, 60, 1800},
        {4, 11, 0, 64, 1800},
        {4, 11, 0, 67, 1800},
    };
    const auto bytes = makeStyle({{"Main A", 1}, {"Fill In AA", 1}, {"Intro A", 2}, {"Ending A", 1}}, notes, 10, &bass);
    ASSERT_GE(songWithStyle(bytes), 0);
    const char* sheet[][2] = {{"Intro A", "C"}, {nullptr, "G7"},          {"Main A", "Am7"},   {nullptr, "F/A"},
                              {nullptr, "Dm7"}, {"Fill In AA", "G7sus4"}, {"Main A", "Cmaj7"}, {"Ending A", "C/E"}};
    for (int bar = 0; bar < 8; ++bar) {
        if (sheet[bar][0]) addPart(0, bar * 1920, sheet[bar][0]);
        addChord(0, bar * 1920, sheet[bar][1]);
    }
    addChord(0, 4 * 1920 + 960, "E7(b9)");
    AccompCreateSequence(0);
    const std::string got = dump(0);

    zeltest::expectGolden(got, std::string(ZEL_TEST_SOURCE_DIR) + "/engine/golden/accompaniment.ref");
}

} // namespace
