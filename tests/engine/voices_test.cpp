#include "engine/voices/MultiVoices.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(voices::current(), 0);
}

TEST_F(VoicesTest, LongNamesAreCutTo79BytesOnACharacterBoundary)
{
    ASSERT_TRUE(voices::setName(1, std::string(100, 'a')));
    EXPECT_EQ(voices::name(1), std::string(79, 'a'));
    // 78 ASCII bytes, then a two-byte UTF-8 letter that would straddle byte 79.
    ASSERT_TRUE(voices::setName(2, std::string(78, 'b') + "\xC3\xA9"
                                                          "cd"));
    EXPECT_EQ(voices::name(2), std::string(78, 'b'));
}
