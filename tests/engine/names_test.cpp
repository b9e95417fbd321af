#include "engine/names/GmNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(PatchNames, AllProgramsHaveDistinctBareNames)
{
    std::set<std::string> seen;
    for (int p = 0; p < 128; ++p) {
        const std::string name = tq::names::patchName(p);
        ASSERT_FALSE(name.empty()) << p;
        EXPECT_EQ(name.find('-'), std::string::npos) << name; // the channel grid cuts at a "-"
        EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(name[0]))) << name;
        EXPECT_LT(name.size(), 512u);
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
}

TEST(PatchNames, KnownProgramsAndOutOfRange)
{
    const std::pair<int, const char*> known[] = {
        {0, "Acoustic Grand Piano"}, {19, "Church Organ"},  {24, "Acoustic Guitar (nylon)"}, {33, "Electric Bass (finger)"},
        {40, "Violin"},              {56, "Trumpet"},       {73, "Flute"},                   {80, "Lead 1 (square)"},
        {88, "Pad 1 (new age)"},     {104, "Sitar"},        {118, "Synth Drum"},             {127, "Gunshot"}};
    for (const auto& [p, name] : known)
        EXPECT_STREQ(tq::names::patchName(p), name);
    EXPECT_STREQ(tq::names::patchName(-1), "");
    EXPECT_STREQ(tq::names::patchName(128), "");
    EXPECT_STREQ(tq::names::patchName(INT32_MIN), "");
}

TEST(NoteNames, OctavesCountFromZeroWithSharps)
{
    const std::pair<int, const char*> cases[] = {{0, "C0"},   {1, "C#0"},  {11, "B0"},  {12, "C1"},   {59, "B4"},
                                                 {60, "C5"},  {61, "C#5"}, {69, "A5"},  {120, "C10"}, {126, "F#10"},
                                                 {127, "G10"}};
    for (const auto& [n, name] : cases)
        EXPECT_EQ(tq::names::noteName(n), name) << n;
    for (int n = 0; n < 128; ++n)
        EXPECT_LE(tq::names::noteName(n).size(), 9u);
    EXPECT_EQ(tq::names::noteName(-1), "");
    EXPECT_EQ(tq::names::noteName(128), "");
    EXPECT_EQ(tq::names::noteName(INT32_MAX), "");
}
