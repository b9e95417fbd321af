// Every real style of the test data and every bundled style plays in tune: in Main A, over each of the
// 34 chord types on C and on A, no note of the chord and phrase channels (12-16) lies a semitone above a tone of the
// chord unless it is a tone itself or a tension the chord's scale allows. Every note of the tracks the chord, melody
// and minor tables move is examined, the short stabs of a chord part as much as its long chords: a stab is heard as
// much as a held chord. The tracks of the bypass and bass tables keep their notes as the style has them (an effect,
// a bass line); they are left out. Each style says how many notes it had examined, and one that had none fails: it
// would prove nothing.

#include "BundleFolder.h"

#include "documents/InstallList.h"
#include "engine/tqseq.h"
#include "support/TestData.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// A chord type's tones and the tensions of its scale that do not lie a semitone above one of its tones, as
// intervals above the root.
struct ChordType
{
    const char* suffix; // as a chord text writes it after the root
    std::set<int> tones;
    std::set<int> tensions;
};

// clang-format off
const std::array<ChordType, 34> kTypes = {{
    {"",          {0, 4, 7},         {2, 9, 11}},    //  0 major: 9, 13, major seventh (the fourth avoided)
    {"6",         {0, 4, 7, 9},      {2, 11}},       //  1 sixth: 9, major seventh
    {"maj7",      {0, 4, 7, 11},     {2, 9}},        //  2 major seventh: 9, 13
    {"maj7(#11)", {0, 4, 6, 7, 11},  {2, 9}},        //  3 lydian: 9, 13
    {"add9",      {0, 2, 4, 7},      {9, 11}},       //  4
    {"maj9",      {0, 2, 4, 7, 11},  {9}},           //  5
    {"6(9)",      {0, 2, 4, 7, 9},   {11}},          //  6
    {"aug",       {0, 4, 8},         {2, 11}},       //  7 9, major seventh (the fourth and sixth avoided)
    {"m",         {0, 3, 7},         {2, 5, 9, 10}}, //  8 dorian: 9, 11, 13, seventh
    {"m6",        {0, 3, 7, 9},      {2, 5}},        //  9 9, 11 (the seventh avoided above the sixth)
    {"m7",        {0, 3, 7, 10},     {2, 5, 9}},     // 10 dorian: 9, 11, 13
    {"m7b5",      {0, 3, 6, 10},     {2, 5, 8}},     // 11 locrian with a natural second: 9, 11, b13
    {"m(9)",      {0, 2, 3, 7},      {5, 9, 10}},    // 12
    {"m9",        {0, 2, 3, 7, 10},  {5, 9}},        // 13
    {"m7(11)",    {0, 3, 5, 7, 10},  {2, 9}},        // 14
    {"mMaj7",     {0, 3, 7, 11},     {2, 5, 9}},     // 15 melodic minor: 9, 11, 13
    {"mMaj7(9)",  {0, 2, 3, 7, 11},  {5, 9}},        // 16
    {"dim",       {0, 3, 6},         {2, 5, 8, 9}},  // 17 diminished: 9, 11, b13, diminished seventh
    {"dim7",      {0, 3, 6, 9},      {2, 5, 8}},     // 18 9, 11, b13
    {"7",         {0, 4, 7, 10},     {2, 9}},        // 19 mixolydian: 9, 13 (the fourth avoided)
    {"7sus4",     {0, 5, 7, 10},     {2, 9}},        // 20 9, 13
    {"7b5",       {0, 4, 6, 10},     {2, 9}},        // 21 9, 13
    {"9",         {0, 2, 4, 7, 10},  {9}},           // 22
    {"7(#11)",    {0, 4, 6, 7, 10},  {2, 9}},        // 23 lydian dominant: 9, 13
    {"7(13)",     {0, 4, 7, 9, 10},  {2}},           // 24
    {"7(b9)",     {0, 1, 4, 7, 10},  {9}},           // 25
    {"7(b13)",    {0, 4, 7, 8, 10},  {2}},           // 26
    {"7(#9)",     {0, 3, 4, 7, 10},  {9}},           // 27
    {"maj7aug",   {0, 4, 8, 11},     {2}},           // 28 9 (the fourth and sixth avoided)
    {"7aug",      {0, 4, 8, 10},     {2}},           // 29 9 (the fourth and sixth avoided)
    {"1+8",       {0},               {2, 4, 5, 7, 9, 11}}, // 30 octaves: the major scale
    {"1+5",       {0, 7},            {2, 4, 5, 9, 11}},    // 31 fifths: the major scale
    {"sus4",      {0, 5, 7},         {2, 9, 11}},    // 32 9, 13, major seventh
    {"1+2+5",     {0, 2, 7},         {5, 9, 11}},    // 33 11, 13, major seventh
}};
// clang-format on

constexpr int kRoots[] = {0, 9}; // C and A
constexpr const char* kRootNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
constexpr int kBarsPerChord = 2;
constexpr int32_t kBypassTable = 0, kBassTable = 3; // a track's note transposition tables

struct StyleFile
{
    std::string label; // "testdata/16beat.S556.prs", "bundle/Salsa.sty"
    std::string path;
};

std::vector<StyleFile> allStyles()
{
    std::vector<StyleFile> out;
    std::error_code ec;
    std::vector<std::filesystem::path> real;
    for (const auto& e : std::filesystem::directory_iterator(zeltest::testDataPath("styles"), ec))
        if (e.is_regular_file()) real.push_back(e.path());
    std::sort(real.begin(), real.end());
    for (const auto& p : real)
        out.push_back({"testdata/" + p.filename().string(), p.string()});
    for (const std::string& name : zel::docs::installedStyles())
        out.push_back(
            {"bundle/" + name, bundletest::contentsPath(QString::fromStdString("Styles/" + name)).toStdString()});
    return out;
}

std::vector<char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void PrintTo(const StyleFile& style, std::ostream* out)
{
    *out << style.label;
}

struct Sounding
{
    int tick, channel, pitch, length;
};

class StyleInTune : public ::testing::TestWithParam<StyleFile>
{
  protected:
    void SetUp() override
    {
        ObjectsClose();
        ObjectsInit(4);
        bytes = readBytes(GetParam().path);
        ASSERT_FALSE(bytes.empty()) << GetParam().path << " is missing";
    }
    void TearDown() override { ObjectsClose(); }

    // A new song in sequence 0 whose style event at tick 0 loads the style; the style's id.
    int32_t songWithStyle()
    {
        SmfInit(0);
        const std::string path = "/styles/" + GetParam().label;
        const int32_t ref = SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, path.c_str());
        int32_t id = -1;
        StyleLoad(&id, bytes.data(), 0, ref, path.c_str(), static_cast<int32_t>(bytes.size()));
        return id;
    }

    // Clears the tracks of the style's part that play on the chord and phrase channels and whose notes the
    // transposer keeps as the style has them: those of the bypass table (an effect or figure played as written, at
    // most moved with the root) and of the bass table (a line that keeps its degrees). The clash avoidance is not
    // for them. The number of tracks cleared.
    static int clearTracksTheTransposerKeeps(int32_t styleId, const std::string& partName)
    {
        int32_t part = 1;
        for (;; ++part) {
            int32_t p = part;
            char name[64] = {};
            StyleGetPartName(styleId, &p, name);
            if (p < 0) return 0;
            if (name == partName) break;
        }
        int cleared = 0;
        for (int32_t track = 0; track < 16; ++track) {
            int32_t dest = -1, opaque = 0, drum = 0, chordNote = 0, chordType = 0, ntr = 0, ntt = 0, highKey = 0,
                    low = 0, high = 0, retrigger = 0;
            char name[64] = {};
            uint8_t noteMute[2] = {}, chordMute[5] = {};
            StyleGetTrack(styleId, part, track, &dest, name, &opaque, noteMute, &drum, chordMute, &chordNote,
                          &chordType, &ntr, &ntt, &highKey, &low, &high, &retrigger);
            const int32_t channel = dest >= 0 ? dest : track; // -2: the track's own channel
            if (dest == -1 || channel < 11 || drum != 0 || (ntt != kBypassTable && ntt != kBassTable)) continue;
            StyleSetTrack(styleId, part, track, -1, name, opaque, noteMute, drum, chordMute, chordNote, chordType, ntr,
                          ntt, highKey, low, high, retrigger, 0);
            ++cleared;
        }
        return cleared;
    }

    // The notes of sequence 0 with their lengths in ticks.
    static std::vector<Sounding> notes(int32_t bar, int32_t beat)
    {
        std::vector<Sounding> out;
        int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
        for (SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3); id != 0;
             SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3)) {
            if (status < 144 || status > 159) continue;
            char text[512] = {};
            SmfGetEventNoteLengthA(0, id, text);
            int bars = 0, beats = 0, ticks = 0;
            EXPECT_EQ(std::sscanf(text, "%d:%d:%d", &bars, &beats, &ticks), 3) << text;
            out.push_back({tick, status - 144, d1, bars * bar + beats * beat + ticks});
        }
        return out;
    }

    std::vector<char> bytes;
};

TEST_P(StyleInTune, ChordAndPhraseChannelsSoundNoNoteASemitoneAboveAChordTone)
{
    const int32_t styleId = songWithStyle();
    ASSERT_GE(styleId, 0) << "the engine does not load " << GetParam().path;
    const int keptTracks = clearTracksTheTransposerKeeps(styleId, "Main A");
    int32_t num = 0, den = 0, division = 0;
    SmfGetTimesig(0, &num, &den, &division);
    const int32_t beat = division * 4 / std::max(1, den);
    const int32_t bar = beat * num;
    SmfAddEventNoPointer(0, 0, -4, 0, 0, 0, "Main A");
    struct Played
    {
        int root, type;
    };
    std::vector<Played> chords;
    for (int root : kRoots)
        for (int type = 0; type < 34; ++type) {
            const std::string text = std::string(kRootNames[root]) + kTypes[type].suffix;
            const int32_t tick = static_cast<int32_t>(chords.size()) * kBarsPerChord * bar;
            ASSERT_GE(SmfAddEventNoPointer(0, tick, -2, 0, 0, 0, text.c_str()), 100) << text;
            chords.push_back({root, type});
        }
    // The chord texts read as the types meant.
    int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
    std::size_t k = 0;
    for (SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3); id != 0;
         SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3)) {
        if (status != -2) continue;
        ASSERT_LT(k, chords.size());
        EXPECT_EQ(d1, chords[k].root);
        EXPECT_EQ(d2, chords[k].type) << kTypes[static_cast<std::size_t>(chords[k].type)].suffix;
        ++k;
    }
    ASSERT_EQ(AccompCreateSequence(0), 0);

    int examined = 0, stabs = 0, clashes = 0;
    std::string examples;
    for (const Sounding& n : notes(bar, beat)) {
        if (n.channel < 11) continue;
        const std::size_t at = static_cast<std::size_t>(n.tick / (kBarsPerChord * bar));
        if (at >= chords.size()) continue;
        const Played& c = chords[at];
        const ChordType& t = kTypes[static_cast<std::size_t>(c.type)];
        const int interval = ((n.pitch - c.root) % 12 + 12) % 12;
        ++examined;
        stabs += n.length < beat / 4;
        if (t.tones.count(interval) || t.tensions.count(interval)) continue;
        // A note outside the chord's scale a semitone above none of its tones is a colour of the style (the
        // blue seventh over a major chord); one a semitone above a chord tone clashes with it.
        if (!t.tones.count((interval + 11) % 12)) continue;
        if (++clashes <= 8)
            examples += "\n  channel " + std::to_string(n.channel + 1) + " tick " + std::to_string(n.tick) + ": " +
                        kRootNames[n.pitch % 12] + std::to_string(n.pitch / 12 - 1) + " over " + kRootNames[c.root] +
                        t.suffix + " (" + std::to_string(n.length) + " ticks)";
    }
    std::printf(
        "%s: %d notes examined (%d shorter than a sixteenth); tracks of the bypass or bass table left out: %d\n",
        GetParam().label.c_str(), examined, stabs, keptTracks);
    EXPECT_GT(examined, 0) << GetParam().label << ": no chord or phrase note to examine";
    EXPECT_EQ(clashes, 0) << GetParam().label << ": notes a semitone above a chord tone" << examples;
}

INSTANTIATE_TEST_SUITE_P(Styles, StyleInTune, ::testing::ValuesIn(allStyles()),
                         [](const ::testing::TestParamInfo<StyleFile>& info) {
                             std::string n;
                             for (char c : info.param.label)
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

} // namespace
