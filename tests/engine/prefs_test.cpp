/*
 * Checks the defaults, limits and refusal rules of the preferences, first through the tq::prefs
 * functions and then through the C functions. Both work on the same shared state, so a format set
 * with SetPrefAdvanced shows in prefs::midiFileFormat(). The setters for a whole group judge each
 * value by itself: good ones are stored even when a neighbour is refused, and the returned text is
 * empty only if nothing was refused. Setters for a single entry return a bool and fill an error
 * text. The C functions report 0 or -1 instead.
 */
#include "engine/prefs/Preferences.h"
#include "engine/tqseq.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace prefs = tq::prefs;

// The preferences outlive a single test, so they are reset on both sides: before, to be
// independent of what ran earlier, and after, so that no changed value reaches a later test.
class PrefsTest : public ::testing::Test
{
  protected:
    void SetUp() override { prefs::resetToDefaults(); }
    void TearDown() override { prefs::resetToDefaults(); }
};

TEST_F(PrefsTest, Defaults)
{
    const prefs::Preferences p = prefs::current();
    EXPECT_EQ(p.advanced, (std::array<std::int32_t, 12>{0, 100, 64, 40, 0, 2, 100, 100, 1, 60, 1, 1}));
    EXPECT_EQ(prefs::midiFileFormat(), 1);
    EXPECT_EQ(prefs::midiFileSubType(), 1) << "a saved file keeps its loaded tracks";
    for (int a = 0; a < prefs::kSliderActions; ++a) {
        // Neither start value is a default, so reading 0 proves that the call wrote both.
        std::int32_t c = -9, ch = -9;
        ASSERT_TRUE(prefs::slider(a, c, ch));
        EXPECT_EQ(c, 0);
        EXPECT_EQ(ch, 0);
    }
    prefs::FunctionTrigger t{7, 7};
    ASSERT_TRUE(prefs::function(5, t));
    EXPECT_EQ(t, prefs::FunctionTrigger{});
}

TEST_F(PrefsTest, AdvancedValuesOutOfRangeKeepTheOldOnesAndAreNamed)
{
    EXPECT_EQ(prefs::setAdvanced({1, 2, 3, 4, 5, 1, 90, 80, 0, 100, 0, 1}), "");
    EXPECT_EQ(prefs::current().advanced, (std::array<std::int32_t, 12>{1, 2, 3, 4, 5, 1, 90, 80, 0, 100, 0, 1}));
    EXPECT_EQ(prefs::midiFileFormat(), 0);
    EXPECT_EQ(prefs::midiFileSubType(), 1);

    // The message counts values from 1, so "value 1" is array index 0 and "value 11" is index 10,
    // the MIDI file format.
    const std::string msg = prefs::setAdvanced({128, 7, 7, 7, 7, 3, 7, 7, 2, 0, 5, 0});
    EXPECT_NE(msg.find("value 1 (128)"), std::string::npos) << msg;
    EXPECT_NE(msg.find("value 6 (3)"), std::string::npos) << msg;
    EXPECT_NE(msg.find("value 10 (0)"), std::string::npos) << msg;
    EXPECT_NE(msg.find("value 11 (5)"), std::string::npos) << msg;
    // Positions 1, 6, 9, 10 and 11 were refused and keep 1, 1, 0, 100 and 0 from the first call.
    // The others take the new values: 7, and 0 in the last place.
    EXPECT_EQ(prefs::current().advanced, (std::array<std::int32_t, 12>{1, 7, 7, 7, 7, 1, 7, 7, 0, 100, 0, 0}));
    EXPECT_EQ(prefs::midiFileFormat(), 0); // the refused 5 left format 0
}

TEST_F(PrefsTest, LiveControlStoresTheThirteenValues)
{
    const std::array<std::int32_t, 13> v = {6, 16, 127, 16, 128, 0, 0, 1, 2, 16, 384, 4, 128};
    EXPECT_EQ(prefs::setLiveControl(v), "");
    EXPECT_EQ(prefs::current().liveControl, v);
    // The 7 and the 385 are one above what their positions accept. The call reports an error, yet
    // the second value still changes from 16 to 0.
    EXPECT_NE(prefs::setLiveControl({7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 385, 0, 0}), "");
    EXPECT_EQ(prefs::current().liveControl[0], 6);
    EXPECT_EQ(prefs::current().liveControl[10], 384);
    EXPECT_EQ(prefs::current().liveControl[1], 0);
}

TEST_F(PrefsTest, MidiDevicesNegativeOutputAndMasterMeanNoChange)
{
    EXPECT_EQ(prefs::setMidiDevices({3, 1, 121, 2, 4, 1}), "");
    EXPECT_EQ(prefs::current().midiDevices, (std::array<std::int32_t, 6>{3, 1, 121, 2, 4, 1}));
    // The -1 in positions 1 and 5 keeps 3 and 4 and is no error, so the text stays empty while the
    // other four values change.
    EXPECT_EQ(prefs::setMidiDevices({-1, 2, 0, 0, -1, 0}), "");
    EXPECT_EQ(prefs::current().midiDevices, (std::array<std::int32_t, 6>{3, 2, 0, 0, 4, 0}));
    // Zero is a real value for positions 1 and 5, unlike -1, and replaces 3 and 4. Positions 2, 3,
    // 4 and 6 keep 2, 0, 0 and 0 from the call before.
    EXPECT_NE(prefs::setMidiDevices({0, 3, 128, -1, 0, 2}), "");
    EXPECT_EQ(prefs::current().midiDevices, (std::array<std::int32_t, 6>{0, 2, 0, 0, 0, 0}));
}

TEST_F(PrefsTest, SlidersAndFunctionTriggers)
{
    std::string error;
    EXPECT_TRUE(prefs::setSlider(5, 128, 16, error));
    std::int32_t c = 0, ch = 0;
    ASSERT_TRUE(prefs::slider(5, c, ch));
    EXPECT_EQ(c, 128);
    EXPECT_EQ(ch, 16);
    // Sliders run from 0 to 5, and 128 is the largest first value, as the refused 129 shows.
    EXPECT_FALSE(prefs::setSlider(6, 1, 1, error));
    EXPECT_FALSE(prefs::setSlider(0, 129, 1, error));
    EXPECT_FALSE(prefs::slider(-1, c, ch));

    // The numbering has a gap: 78 and 599 are accepted, while 79, 99 and 600 are refused below.
    EXPECT_TRUE(prefs::setFunction(78, {510, 17}, error));
    EXPECT_TRUE(prefs::setFunction(599, {385, 3}, error));
    prefs::FunctionTrigger t;
    ASSERT_TRUE(prefs::function(78, t));
    EXPECT_EQ(t, (prefs::FunctionTrigger{510, 17}));
    ASSERT_TRUE(prefs::function(599, t));
    EXPECT_EQ(t, (prefs::FunctionTrigger{385, 3}));
    // A list header reads as no trigger in all channels.
    ASSERT_TRUE(prefs::function(-1, t));
    EXPECT_EQ(t, prefs::FunctionTrigger{});
    // Position -1 can be read, as above, but not set.
    for (std::int32_t bad : {-1, 79, 99, 600}) {
        EXPECT_FALSE(prefs::setFunction(bad, {1, 1}, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(prefs::function(79, t));
    // One above the largest accepted trigger, 510; the next line does the same for the context,
    // 17.
    EXPECT_FALSE(prefs::setFunction(3, {511, 0}, error));
    EXPECT_FALSE(prefs::setFunction(3, {0, 18}, error));
}

// The codes are macOS virtual key codes, which follow neither the alphabet nor the order of
// positions, so the table cannot be computed from the position.
TEST_F(PrefsTest, KeyboardTableDefaultsAreAQwertyLayout)
{
    const auto& keys = prefs::defaultKeyCodes();
    std::set<std::int32_t> distinct(keys.begin(), keys.end());
    EXPECT_EQ(distinct.size(), 78u); // every key once
    for (auto k : keys) {
        EXPECT_GE(k, 0);
        EXPECT_LE(k, 127);
    }
    // The on-screen piano: white keys Z X C ... / at 56-65 and Q W E ... ] at 29-40,
    // black keys S D ... ; at 44-52 and 1 2 ... = at 15-26.
    EXPECT_EQ(prefs::keyCode(56), 0x06); // Z
    EXPECT_EQ(prefs::keyCode(65), 0x2C); // slash
    EXPECT_EQ(prefs::keyCode(29), 0x0C); // Q
    EXPECT_EQ(prefs::keyCode(40), 0x1E); // ]
    EXPECT_EQ(prefs::keyCode(44), 0x01); // S
    EXPECT_EQ(prefs::keyCode(52), 0x29); // ;
    EXPECT_EQ(prefs::keyCode(15), 0x12); // 1
    EXPECT_EQ(prefs::keyCode(26), 0x18); // =
    // Row starts: Esc, `, Tab, Caps Lock, Shift, Fn.
    EXPECT_EQ(prefs::keyCode(0), 0x35);
    EXPECT_EQ(prefs::keyCode(14), 0x32);
    EXPECT_EQ(prefs::keyCode(28), 0x30);
    EXPECT_EQ(prefs::keyCode(42), 0x39);
    EXPECT_EQ(prefs::keyCode(55), 0x38);
    EXPECT_EQ(prefs::keyCode(67), 0x3F);
    // The arrow block: Up on the single key 74 above Left, Down and Right.
    EXPECT_EQ(prefs::keyCode(74), 0x7E);
    EXPECT_EQ(prefs::keyCode(75), 0x7B);
    EXPECT_EQ(prefs::keyCode(76), 0x7D);
    EXPECT_EQ(prefs::keyCode(77), 0x7C);
}

TEST_F(PrefsTest, KeyCodesAreStoredAndCheckedPerPosition)
{
    std::string error;
    // Code 0 is a valid key, so it cannot stand for "no key". A position outside 0 to 77 reads as
    // -1 instead.
    EXPECT_TRUE(prefs::setKeyCode(77, 0, error));
    EXPECT_EQ(prefs::keyCode(77), 0);
    EXPECT_TRUE(prefs::setKeyCode(0, 127, error));
    EXPECT_EQ(prefs::keyCode(0), 127);
    EXPECT_FALSE(prefs::setKeyCode(78, 1, error));
    EXPECT_NE(error.find("78"), std::string::npos);
    EXPECT_FALSE(prefs::setKeyCode(-1, 1, error));
    EXPECT_FALSE(prefs::setKeyCode(3, 128, error));
    EXPECT_FALSE(prefs::setKeyCode(3, -1, error));
    // Both refused codes, 128 and -1, must leave the default in place.
    EXPECT_EQ(prefs::keyCode(3), prefs::defaultKeyCodes()[3]);
    EXPECT_EQ(prefs::keyCode(78), -1);
    EXPECT_EQ(prefs::keyCode(-1), -1);
}

// ---- Through the C interface ----

TEST_F(PrefsTest, ApiAdvancedRoundTripAndMidiFileFormat)
{
    std::int32_t a[12];
    GetPrefAdvanced(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10], &a[11]);
    EXPECT_EQ(std::vector<std::int32_t>(a, a + 12),
              (std::vector<std::int32_t>{0, 100, 64, 40, 0, 2, 100, 100, 1, 60, 1, 1}));
    EXPECT_EQ(SetPrefAdvanced(10, 20, 30, 40, 50, 1, 60, 70, 0, 80, 0, 1), 0);
    GetPrefAdvanced(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10], &a[11]);
    EXPECT_EQ(std::vector<std::int32_t>(a, a + 12),
              (std::vector<std::int32_t>{10, 20, 30, 40, 50, 1, 60, 70, 0, 80, 0, 1}));
    EXPECT_EQ(prefs::midiFileFormat(), 0);
    // Only the eleventh value differs from the call before, which ties the change of format to
    // that argument.
    EXPECT_EQ(SetPrefAdvanced(10, 20, 30, 40, 50, 1, 60, 70, 0, 80, 1, 1), 0);
    EXPECT_EQ(prefs::midiFileFormat(), 1);
    EXPECT_EQ(SetPrefAdvanced(10, 20, 30, 40, 50, 1, 60, 70, 0, 80, 7, 1), -1); // refused, format stays 1
    EXPECT_EQ(prefs::midiFileFormat(), 1);
}

TEST_F(PrefsTest, ApiLiveControlAndMidiDevices)
{
    EXPECT_EQ(SetPrefLiveControl(3, 2, 64, 1, 61, 0, 0, 1, 1, 10, 129 + 7, 2, 65), 0);
    std::int32_t v[13];
    GetPrefLiveControl(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12]);
    EXPECT_EQ(std::vector<std::int32_t>(v, v + 13),
              (std::vector<std::int32_t>{3, 2, 64, 1, 61, 0, 0, 1, 1, 10, 136, 2, 65}));

    EXPECT_EQ(SetPrefMidiDevices(2, 1, 0, 0, 3, 1), 0);
    // As in the C++ interface, -1 keeps the 2 and the 3 set one line earlier, and the call still
    // returns 0.
    EXPECT_EQ(SetPrefMidiDevices(-1, 2, 121, 1, -1, 0), 0);
    std::int32_t m[6];
    GetPrefMidiDevices(&m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
    EXPECT_EQ(std::vector<std::int32_t>(m, m + 6), (std::vector<std::int32_t>{2, 2, 121, 1, 3, 0}));
}

TEST_F(PrefsTest, ApiSlidersFunctionsAndKeys)
{
    EXPECT_EQ(SetPrefSliderControl(2, 8, 11), 0);
    std::int32_t c = 0, ch = 0;
    EXPECT_EQ(GetPrefSliderControl(2, &c, &ch), 0);
    EXPECT_EQ(c, 8);
    EXPECT_EQ(ch, 11);
    // Cleared because they still hold 8 and 11 from slider 2. A failed read must leave the
    // caller's variables alone.
    c = ch = 0;
    EXPECT_EQ(GetPrefSliderControl(6, &c, &ch), -1);
    EXPECT_EQ(c, 0); // the program's preset stays

    // Both start below the allowed ranges, so the bounds checks fail if the call writes nothing.
    std::int32_t trigger = -7, context = -7;
    EXPECT_EQ(GetPrefFunctionControl(-1, &trigger, &context), 0);
    EXPECT_GE(trigger, 0);
    EXPECT_LE(trigger, 510);
    EXPECT_GE(context, 0);
    EXPECT_LE(context, 16);
    EXPECT_EQ(SetPrefFunctionControl(0, 1 + 60, 17), 0);
    GetPrefFunctionControl(0, &trigger, &context);
    EXPECT_EQ(trigger, 61);
    EXPECT_EQ(context, 17);
    EXPECT_EQ(SetPrefFunctionControl(-1, 5, 5), -1);

    // Holds only because SetUp has restored the defaults; the first SetKeyCode comes after the
    // loop.
    for (int pos = 0; pos < 78; ++pos)
        EXPECT_EQ(GetKeyCode(pos), prefs::defaultKeyCodes()[pos]);
    EXPECT_EQ(SetKeyCode(30, 0x2E), 0);
    EXPECT_EQ(GetKeyCode(30), 0x2E);
    EXPECT_EQ(SetKeyCode(78, 1), -1);
    EXPECT_EQ(GetKeyCode(78), -1);
    EXPECT_EQ(GetKeyCode(-1), -1);
}
