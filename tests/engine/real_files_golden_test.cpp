// What the engine makes of the shared real files, compared with checked-in fingerprints: every real MIDI file
// loaded and saved again in each save layout, and the accompaniment of long songs with every real style.
// A line holds a case, its event count and FNV-1a hashes of the events and of the saved file; any change of a
// single byte shows. Set ZEL_UPDATE_GOLDEN=1 to write the fingerprints again after an intended change.

#include "StyleTestSupport.h"
#include "support/Golden.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace tqtest;
using zeltest::Fnv;

namespace {

class RealFilesGolden : public EngineTest
{
  protected:
    static void compareWithGolden(const std::string& got, const char* name)
    {
        zeltest::expectGolden(got, std::string(ZEL_TEST_SOURCE_DIR) + "/engine/golden/" + name);
    }
};

// Every stored field of every event but its id (ids run on through a session), in store order.
std::string eventsHash(int32_t seq)
{
    Fnv f;
    for (const tq::Event& e : tq::engine().sequences.dataOf(seq).events()) {
        f.value(e.tick);
        f.value(std::int32_t(e.status)); // as the 32-bit code it reads as
        f.value(e.d1);
        f.value(e.d2);
        f.value(e.d3);
        f.value(e.length);
        f.value(e.offVelocity);
        f.value(e.track);
        f.value(e.text.size());
        f.bytes(e.text.data(), e.text.size());
    }
    return f.hex();
}

std::string savedHash(SmfSaveLayout& layout, int32_t seq, int format, int subType, bool xfChords)
{
    layout.set(format, subType, xfChords);
    const int32_t size = SmfSavePrepare(seq, "song.mid");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(size, 0)));
    if (size > 0) SmfSaveGetBuffer(seq, bytes.data());
    Fnv f;
    f.bytes(bytes.data(), bytes.size());
    return std::to_string(bytes.size()) + ":" + f.hex();
}

std::string fingerprint(const std::string& name, int32_t seq)
{
    std::ostringstream out;
    out << name << " events " << tq::engine().sequences.dataOf(seq).size() << " " << eventsHash(seq);
    SmfSaveLayout layout;
    for (auto [format, subType] : {std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 0}})
        out << " f" << format << "s" << subType << " " << savedHash(layout, seq, format, subType, true);
    out << " markers " << savedHash(layout, seq, 1, 0, false);
    return out.str() + "\n";
}

std::vector<std::filesystem::path> filesIn(const char* folder)
{
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(ZEL_TESTDATA_DIR) / folder, ec))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

bool haveTestData()
{
    return std::filesystem::is_directory(std::filesystem::path(ZEL_TESTDATA_DIR) / "midi") &&
           std::filesystem::is_directory(std::filesystem::path(ZEL_TESTDATA_DIR) / "styles");
}

const char* const kProgression[] = {"C",  "Am", "F",   "G7", "Dm7", "G7", "Em7",    "A7",
                                    "Dm", "Bb", "F/A", "G",  "C/E", "F",  "G7sus4", "C"};

// A 200-bar song, two chords a bar. Structured: intro, mains A and B, fills, an ending and the commands;
// otherwise Main A throughout.
void buildSong(bool structured)
{
    constexpr int kBars = 200, kBar = 1920;
    for (int b = 0; b < kBars; ++b) {
        const char* part = nullptr;
        if (!structured)
            part = b == 0 ? "Main A" : nullptr;
        else if (b == 0)
            part = "Intro A";
        else if (b == kBars - 1)
            part = "Ending A";
        else if (b % 8 == 7)
            part = b % 32 < 16 ? "Fill In AA" : "Fill In BB";
        else if (b % 8 == 0)
            part = b % 32 < 16 ? "Main A" : "Main B";
        if (part) addPart(0, b * kBar, part);
        for (int h = 0; h < 2; ++h)
            addChord(0, b * kBar + h * kBar / 2, kProgression[(2 * b + h) % 16]);
    }
    if (structured) {
        const std::pair<int, const char*> commands[] = {{20, "d"}, {24, "i"}, {40, "t2"}, {60, "s2"},
                                                        {70, "b"}, {74, "I"}, {90, "s"}};
        for (auto [bar, text] : commands)
            SmfAddEventNoPointer(0, bar * kBar + 480, -9, 0, 0, 0, text);
    }
}

TEST_F(RealFilesGolden, MidiFilesLoadAndSaveAsBefore)
{
    if (!haveTestData()) GTEST_SKIP() << "no test data in " << ZEL_TESTDATA_DIR;
    std::string got;
    std::vector<std::filesystem::path> files = filesIn("midi");
    for (const auto& p : filesIn("styles"))
        files.push_back(p); // style files are MIDI files too
    ASSERT_FALSE(files.empty());
    for (const auto& p : files) {
        const std::vector<std::uint8_t> bytes = readFile(p);
        ASSERT_EQ(SmfLoad(0, bytes.data(), static_cast<int32_t>(bytes.size())), 0) << p << ": " << message();
        got += fingerprint(p.filename().string(), 0);
    }
    compareWithGolden(got, "real_midi_files.ref");
}

class RealStyleGolden : public RealFilesGolden, public ::testing::WithParamInterface<std::string>
{
};

TEST_P(RealStyleGolden, AccompaniesAsBefore)
{
    if (!haveTestData()) GTEST_SKIP() << "no test data in " << ZEL_TESTDATA_DIR;
    const std::filesystem::path p = std::filesystem::path(ZEL_TESTDATA_DIR) / "styles" / GetParam();
    ASSERT_TRUE(std::filesystem::is_regular_file(p)) << p;
    std::string got;
    for (const bool structured : {false, true}) {
        ObjectsClose();
        ObjectsInit(4);
        // The reference names the style the same way in every checkout: its path is part of the song.
        ASSERT_GE(songWithStyle(readFile(p), ("styles/" + GetParam()).c_str()), 0) << p;
        buildSong(structured);
        ASSERT_EQ(AccompCreateSequence(0), 0);
        got += fingerprint(GetParam() + (structured ? " structured" : " main"), 0);
        // A second generation replaces the first one with the same events (new ids).
        ASSERT_EQ(AccompCreateSequence(0), 0);
        got += GetParam() + (structured ? " structured" : " main") + " again events " +
               std::to_string(tq::engine().sequences.dataOf(0).size()) + " " + eventsHash(0) + "\n";
    }
    compareWithGolden(got, ("accompaniment_" + GetParam() + ".ref").c_str());
}

// The styles of the test data (listed here so that each is a test of its own; a missing one fails).
INSTANTIATE_TEST_SUITE_P(RealStyles, RealStyleGolden,
                         ::testing::Values("16beat.S556.prs", "JazzWaltzMed.S351.sst", "LingusFunk.S066.sty",
                                           "PopBossa1.S629.prs"),
                         [](const auto& info) {
                             std::string s;
                             for (char c : info.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) s += c;
                             return s;
                         });

} // namespace
