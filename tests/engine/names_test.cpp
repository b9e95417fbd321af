/*
 * Checks the program, note and voice names, first straight from the name functions and then
 * through the C calls that copy them into a caller's buffer. The direct tests fix the text, the
 * length bounds and the empty result for numbers out of range. The C tests use those functions as
 * their reference and put guard bytes behind each buffer to catch an overrun. The voice tests edit
 * one table shared by the process, so they reset it before they start and again when they end.
 */
#include "engine/names/GmNames.h"
#include "engine/tqseq.h"
#include "engine/voices/MultiVoices.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

TEST(PatchNames, AllProgramsHaveDistinctBareNames)
{
    std::set<std::string> seen;
    for (int p = 0; p < 128; ++p) {
        const std::string name = tq::names::patchName(p);
        ASSERT_FALSE(name.empty()) << p;
        EXPECT_EQ(name.find('-'), std::string::npos) << name; // the channel grid cuts at a "-"
        // The cast matters because isdigit is undefined for a negative char. Reading name[0]
        // relies on the assertion above, which ends the test on an empty name.
        EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(name[0]))) << name;
        // Strictly below 512 leaves room for the terminating null in a 512-byte buffer.
        EXPECT_LT(name.size(), 512u);
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
}

TEST(PatchNames, KnownProgramsAndOutOfRange)
{
    const std::pair<int, const char*> known[] = {{0, "Acoustic Grand Piano"},
                                                 {19, "Church Organ"},
                                                 {24, "Acoustic Guitar (nylon)"},
                                                 {33, "Electric Bass (finger)"},
                                                 {40, "Violin"},
                                                 {56, "Trumpet"},
                                                 {73, "Flute"},
                                                 {80, "Lead 1 (square)"},
                                                 {88, "Pad 1 (new age)"},
                                                 {104, "Sitar"},
                                                 {118, "Synth Drum"},
                                                 {127, "Gunshot"}};
    for (const auto& [p, name] : known)
        EXPECT_STREQ(tq::names::patchName(p), name);
    EXPECT_STREQ(tq::names::patchName(-1), "");
    EXPECT_STREQ(tq::names::patchName(128), "");
    EXPECT_STREQ(tq::names::patchName(INT32_MIN), "");
}

TEST(NoteNames, OctavesCountFromZeroWithSharps)
{
    // The octave is n / 12 and the key within it n % 12: 61 gives octave 5, key 1, so "C#5".
    const std::pair<int, const char*> cases[] = {{0, "C0"},    {1, "C#0"},    {11, "B0"},  {12, "C1"},
                                                 {59, "B4"},   {60, "C5"},    {61, "C#5"}, {69, "A5"},
                                                 {120, "C10"}, {126, "F#10"}, {127, "G10"}};
    for (const auto& [n, name] : cases)
        EXPECT_EQ(tq::names::noteName(n), name) << n;
    // Nine characters and the null just fill a ten-byte buffer.
    for (int n = 0; n < 128; ++n)
        EXPECT_LE(tq::names::noteName(n).size(), 9u);
    EXPECT_EQ(tq::names::noteName(-1), "");
    EXPECT_EQ(tq::names::noteName(128), "");
    EXPECT_EQ(tq::names::noteName(INT32_MAX), "");
}

// ---- Through the C interface: names fit the callers' buffers ----

namespace {

// A caller's buffer followed by guard bytes that must stay untouched.
template <std::size_t N> struct Guarded
{
    // Both members are char arrays, so no padding separates them and a write just past buf lands
    // in guard.
    char buf[N];
    char guard[32];
    Guarded()
    {
        // A non-zero fill keeps a missing terminator from passing unnoticed as an empty or
        // finished string.
        std::memset(buf, 0x55, N);
        std::memset(guard, 0x7E, sizeof guard);
    }
    bool intact() const
    {
        for (char g : guard)
            if (g != 0x7E) return false;
        return true;
    }
};

} // namespace

TEST(NameApi, PatchNamesForAllPrograms)
{
    Guarded<512> g;
    for (int p = 0; p < 128; ++p) {
        EXPECT_EQ(GetPatchName(p, g.buf), 0);
        EXPECT_STREQ(g.buf, tq::names::patchName(p));
    }
    // The buffer still holds the name of program 127, so the empty string proves that the call
    // cleared it.
    GetPatchName(-1, g.buf);
    EXPECT_STREQ(g.buf, "");
    EXPECT_TRUE(g.intact());
}

TEST(NameApi, NoteNamesFitTenBytesForAnyNumber)
{
    for (std::int32_t n : {0, 60, 127, 128, -1, INT32_MIN, INT32_MAX}) {
        Guarded<10> g;
        GetNoteName(n, g.buf);
        EXPECT_EQ(std::string(g.buf), tq::names::noteName(n));
        EXPECT_TRUE(g.intact()) << n;
    }
}

TEST(NameApi, VoiceNamesFitEightyBytes)
{
    tq::voices::resetToDefaults();
    const std::string longName(300, 'v');
    EXPECT_EQ(SetVoiceName(499, longName.c_str()), 0);
    Guarded<80> g;
    EXPECT_EQ(GetVoiceName(499, g.buf), 0);
    // 300 characters are cut to 79, which with the null fill the 80 bytes.
    EXPECT_EQ(std::string(g.buf), std::string(79, 'v'));
    EXPECT_TRUE(g.intact());
    GetVoiceName(0, g.buf);
    EXPECT_STREQ(g.buf, "ZZZ");
    EXPECT_EQ(GetVoiceName(500, g.buf), -1);
    // "ZZZ" was there before, so a refused number must empty the buffer as well as return -1.
    EXPECT_STREQ(g.buf, "");
    EXPECT_EQ(GetVoiceName(-1, g.buf), -1);
    EXPECT_EQ(SetVoiceName(500, "x"), -1);
    EXPECT_EQ(SetVoiceName(1, nullptr), -1);
    EXPECT_TRUE(g.intact());
    tq::voices::resetToDefaults();
}

TEST(NameApi, VoiceLayersAndCurrentVoice)
{
    tq::voices::resetToDefaults();
    // Neighbouring values all differ, so two adjacent fields swapped on the way in or out would
    // show.
    EXPECT_EQ(SetVoiceChannel(3, 0, 4, -2, 0, 121, 0, 127, 0, 127, 0, 127, 7), 0);
    std::int32_t v[11];
    EXPECT_EQ(GetVoiceChannel(3, 0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]), 0);
    EXPECT_EQ(std::vector<std::int32_t>(v, v + 11),
              (std::vector<std::int32_t>{4, -2, 0, 121, 0, 127, 0, 127, 0, 127, 7}));
    // Layers count from 0, and 4 is the first number refused.
    EXPECT_EQ(GetVoiceChannel(3, 4, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]), -1);
    EXPECT_EQ(SetVoice(3), 0);
    EXPECT_EQ(tq::voices::current(), 3);
    EXPECT_EQ(SetVoice(500), -1);
    // A refused selection leaves the earlier one in force.
    EXPECT_EQ(tq::voices::current(), 3);
    tq::voices::resetToDefaults();
}
