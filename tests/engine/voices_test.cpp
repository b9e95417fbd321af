/*
 * Exercises the multi-voice table of the engine: names, layers, the current voice, and the spread
 * of one played key over a voice's layers. The table is state shared by the whole process, so the
 * fixture resets it on both sides of a test. The table tests write through the setters and read
 * back through the matching getters, while the key test hands its own layer sets to layerNotes and
 * compares the channel and key pairs that come out.
 */
#include "engine/voices/MultiVoices.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace voices = tq::voices;

class VoicesTest : public ::testing::Test
{
  protected:
    void SetUp() override { voices::resetToDefaults(); }
    void TearDown() override { voices::resetToDefaults(); }
};

TEST_F(VoicesTest, UnusedVoicesAreNamedZZZWithNothingSet)
{
    for (int v : {0, 1, 250, 499}) {
        EXPECT_EQ(voices::name(v), "ZZZ");
        for (int l = 0; l < voices::kLayerCount; ++l) {
            voices::Layer layer{};
            ASSERT_TRUE(voices::layer(v, l, layer));
            EXPECT_EQ(layer, (voices::Layer{0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0}));
        }
    }
    EXPECT_EQ(voices::current(), 0);
}

TEST_F(VoicesTest, NamesLayersAndCurrentVoice)
{
    ASSERT_TRUE(voices::setName(17, "Jazz Organ"));
    EXPECT_EQ(voices::name(17), "Jazz Organ");
    // Most fields hold different numbers, so a field stored or read in the wrong place would show
    // in the comparison.
    const voices::Layer layer = {4, -2, 17, 0, 3, 100, 64, 40, -1, 0, 7};
    ASSERT_TRUE(voices::setLayer(17, 3, layer));
    voices::Layer back{};
    ASSERT_TRUE(voices::layer(17, 3, back));
    EXPECT_EQ(back, layer);
    ASSERT_TRUE(voices::setCurrent(17));
    EXPECT_EQ(voices::current(), 17);
}

TEST_F(VoicesTest, OutOfRangeVoicesAndLayersAreRefused)
{
    EXPECT_EQ(voices::name(-1), "");
    EXPECT_EQ(voices::name(500), "");
    EXPECT_FALSE(voices::setName(500, "x"));
    voices::Layer l{};
    EXPECT_FALSE(voices::layer(0, 4, l));
    EXPECT_FALSE(voices::layer(0, -1, l));
    EXPECT_FALSE(voices::setLayer(-1, 0, l));
    EXPECT_FALSE(voices::setCurrent(500));
    // The refused setCurrent(500) must leave the current voice as it was after the reset.
    EXPECT_EQ(voices::current(), 0);
}

TEST_F(VoicesTest, LongNamesAreCutTo79BytesOnACharacterBoundary)
{
    ASSERT_TRUE(voices::setName(1, std::string(100, 'a')));
    EXPECT_EQ(voices::name(1), std::string(79, 'a'));
    // 78 ASCII bytes, then a two-byte UTF-8 letter that would straddle byte 79.
    ASSERT_TRUE(voices::setName(2, std::string(78, 'b') + "\xC3\xA9"
                                                          "cd"));
    // Byte 79 would be the first half of the letter, so the cut falls back to 78. The literal is
    // split before "cd" because c and d are hex digits and would otherwise extend the \xA9 escape.
    EXPECT_EQ(voices::name(2), std::string(78, 'b'));
}

TEST_F(VoicesTest, EachLayerTakesTheNotesOfItsKeyboardAreaMovedByItsOctaves)
{
    // Layer 0 right hand on channel 1, layer 1 left hand an octave up on channel 2, layer 2 bass / split an octave
    // down on channel 3, layer 3 not enabled.
    const voices::Layers layers = {voices::Layer{1, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0},
                                   voices::Layer{5, 1, -1, -1, -1, -1, -1, -1, -1, -1, 1},
                                   voices::Layer{6, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2},
                                   voices::Layer{0, 0, 20, -1, -1, -1, -1, -1, -1, -1, 3}};
    using Notes = std::vector<std::pair<int, int>>;
    const struct
    {
        const char* what;
        // In order: chord channel, highest chord key, bass channel and split key. Channels and
        // split count from 1 with 0 for none, so split 37 takes key 36 into the bass area and
        // leaves key 37 out.
        voices::KeyboardAreas areas;
        int channel, key;
        bool taken;
        Notes notes;
    } cases[] = {
        {"melody area", {}, 0, 60, true, {{0, 60}}},
        {"highest chord key", {}, 0, 59, true, {{1, 71}}},
        {"other channels are not the voice's", {}, 4, 72, false, {}},
        {"chord channel: its notes are the left hand", {2, 59, 0, 0}, 1, 90, true, {{1, 102}}},
        {"chord channel: the melody channel's low notes are the right hand", {2, 59, 0, 0}, 0, 30, true, {{0, 30}}},
        {"bass channel", {0, 59, 3, 0}, 2, 70, true, {{2, 58}}},
        {"split below the chord area", {0, 59, 0, 37}, 0, 36, true, {{2, 24}}},
        {"above a split below the chord area", {0, 59, 0, 37}, 0, 37, true, {{1, 49}}},
        {"split above the melody area", {0, 59, 0, 97}, 0, 96, true, {{2, 84}}},
        {"below a split above the melody area", {0, 59, 0, 97}, 0, 95, true, {{0, 95}}},
        {"moved past 127: dropped, still taken", {0, 126, 0, 0}, 0, 120, true, {}},
        {"moved below 0: dropped, still taken", {0, 59, 3, 0}, 2, 5, true, {}},
    };
    for (const auto& c : cases) {
        voices::LayerNotes out;
        // Starts as the opposite of the expected answer, so the check fails if layerNotes doesn't
        // write it.
        bool taken = !c.taken;
        const int n = voices::layerNotes(layers, c.areas, c.channel, c.key, out, taken);
        Notes got;
        for (int i = 0; i < n; ++i)
            got.emplace_back(out[static_cast<std::size_t>(i)].channel, out[static_cast<std::size_t>(i)].key);
        EXPECT_EQ(taken, c.taken) << c.what;
        EXPECT_EQ(got, c.notes) << c.what;
    }

    // Two layers that would play the same key on the same channel play it once; shifts beyond two octaves count
    // as two.
    const voices::Layers twice = {
        voices::Layer{1, 0, -1, -1, -1, -1, -1, -1, -1, -1, 4}, voices::Layer{2, 0, -1, -1, -1, -1, -1, -1, -1, -1, 4},
        voices::Layer{1, 9, -1, -1, -1, -1, -1, -1, -1, -1, 5}, voices::Layer{0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0}};
    voices::LayerNotes out;
    bool taken = false;
    // Key 64 gives channel 4 the same note from two layers, which counts once. The shift of 9 is
    // held to 2 octaves, so channel 5 gets 64 + 24 = 88.
    ASSERT_EQ(voices::layerNotes(twice, {}, 0, 64, out, taken), 2);
    EXPECT_EQ(out[0].channel, 4);
    EXPECT_EQ(out[1].channel, 5);
    EXPECT_EQ(out[1].key, 88);
    EXPECT_FALSE(voices::anyLayerEnabled(voices::Voice{}.layers));
    EXPECT_TRUE(voices::anyLayerEnabled(twice));
}
