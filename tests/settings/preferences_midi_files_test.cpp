// The MIDI Files tab reaches the engine's writer: a song saved after Exit has the chosen file type, track layout
// and kind of chord events, also after the configuration has been written and read back.

#include "settings_test_support.h"

#include "core/core_test_support.h"

#include <array>
#include <string>

using namespace settingstest;
using namespace GlobalStuff;

namespace {

// A format-1 song: a tempo track and one track with notes on channels 1 and 2.
std::string twoChannelSong()
{
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    auto chunk = [&](const std::string& id, const std::string& data) { return id + be32(data.size()) + data; };
    const std::string endOfTrack("\x00\xFF\x2F\x00", 4);
    const std::string tempo = std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) + endOfTrack;
    const std::string notes = std::string("\x00\x90\x3C\x64"
                                          "\x83\x60\x80\x3C\x40"
                                          "\x00\x91\x40\x64"
                                          "\x83\x60\x81\x40\x40",
                                          18) +
                              endOfTrack;
    return chunk("MThd", std::string("\x00\x01\x00\x02\x01\xE0", 6)) + chunk("MTrk", tempo) + chunk("MTrk", notes);
}

struct SavedFile
{
    int format = -1;
    int tracks = 0;
    bool xfChord = false;     // FF 7F 07 43 7B 01 …
    bool markerChord = false; // FF 06 "C"
};

SavedFile inspect(const std::string& bytes)
{
    SavedFile f;
    if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0) return f;
    f.format = (std::uint8_t(bytes[8]) << 8) | std::uint8_t(bytes[9]);
    for (std::size_t at = 14; at + 8 <= bytes.size();) {
        const std::uint32_t length = (std::uint32_t(std::uint8_t(bytes[at + 4])) << 24) |
                                     (std::uint32_t(std::uint8_t(bytes[at + 5])) << 16) |
                                     (std::uint32_t(std::uint8_t(bytes[at + 6])) << 8) | std::uint8_t(bytes[at + 7]);
        if (bytes.compare(at, 4, "MTrk") == 0) ++f.tracks;
        at += 8 + length;
    }
    f.xfChord = bytes.find(std::string("\xFF\x7F\x07\x43\x7B\x01", 6)) != std::string::npos;
    f.markerChord = bytes.find(std::string("\xFF\x06\x01", 3) + "C") != std::string::npos;
    return f;
}

struct FileChoice
{
    int32_t type;
    int32_t subType;
    int32_t xf;
};

struct SaveCase
{
    const char* name;
    int32_t edition;
    FileChoice stored; // the engine's values when the window opens
    FileChoice chosen; // -1: left as the window shows it (a hidden control)
    int format;
    int tracks;
    bool xfChord;
};

void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class MidiFileChoice : public SettingsTest, public ::testing::WithParamInterface<SaveCase>
{
  protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        GetPrefAdvanced(&before_[0], &before_[1], &before_[2], &before_[3], &before_[4], &before_[5], &before_[6],
                        &before_[7], &before_[8], &before_[9], &before_[10], &before_[11]);
    }
    void TearDown() override
    {
        SetPrefAdvanced(before_[0], before_[1], before_[2], before_[3], before_[4], before_[5], before_[6], before_[7],
                        before_[8], before_[9], before_[10], before_[11]);
        SettingsTest::TearDown();
    }

    static void storeInEngine(const FileChoice& c)
    {
        SetPrefAdvanced(ctrlDefault1, ctrlDefault7, ctrlDefault10, ctrlDefault91, ctrlDefault93,
                        styleLoudnessCorrection, styleLoudnessVolume, styleLoudnessVelocity, c.xf, harmonyPerc, c.type,
                        c.subType);
        readAdvanced();
    }

    // The two-channel song with a C major chord, saved as the engine now saves.
    SavedFile saveSong(const std::string& name)
    {
        doctest::writeFile(data_ + "in.mid", twoChannelSong());
        LoadMidiFile(item(data_ + "in.mid"), 0);
        SmfAddEventNoPointer(0, 0, -2, 0, 0, -1, "");
        EXPECT_TRUE(SaveMidiFile(item(data_ + name), 0));
        return inspect(coretest::readFile(data_ + name));
    }

    static void expectLayout(const SavedFile& f, const SaveCase& c)
    {
        EXPECT_EQ(f.format, c.format);
        EXPECT_EQ(f.tracks, c.tracks);
        EXPECT_EQ(f.xfChord, c.xfChord);
        EXPECT_EQ(f.markerChord, !c.xfChord);
    }

    std::array<int32_t, 12> before_{};
};

} // namespace

TEST_P(MidiFileChoice, TheSavedFileFollowsTheChoiceAndTheConfigurationKeepsIt)
{
    const SaveCase& c = GetParam();
    edition(c.edition);
    storeInEngine(c.stored);
    Preferences& p = Preferences::instance();
    if (c.chosen.type >= 0) p.popMidiFileType.ListIndex(c.chosen.type);
    if (c.chosen.subType >= 0) p.popMidiFileSubType.ListIndex(c.chosen.subType);
    if (c.chosen.xf == 1) p.optChordsInXf.Value(true);
    if (c.chosen.xf == 0) p.optChordsInMarkers.Value(true);
    p.btnExit_Action();
    expectLayout(saveSong("chosen.mid"), c);

    // Written at quit, read at the next start: the other choice meanwhile is replaced by the stored one.
    SaveConfiguration(item(data_ + "round.cfg"));
    storeInEngine({c.format == 0 ? 1 : 0, c.tracks == 2 ? 0 : 1, c.xfChord ? 0 : 1});
    ASSERT_NE(saveSong("other.mid").format, c.format);
    LoadConfiguration(item(data_ + "round.cfg"));
    readAdvanced();
    EXPECT_EQ(midiFileType, c.format);
    expectLayout(saveSong("again.mid"), c);
}

// Tracks: format 0 has one; format 1 one per channel gives the tempo track and one per channel (3), as loaded
// gives the tempo track and the two-channel track (2).
INSTANTIATE_TEST_SUITE_P(
    Choices, MidiFileChoice,
    ::testing::Values(SaveCase{"AllInOneTrackWithXfChords", 1, {1, 0, 0}, {0, -1, 1}, 0, 1, true},
                      SaveCase{"TrackPerChannelWithMarkers", 1, {0, 1, 1}, {1, 0, 0}, 1, 3, false},
                      SaveCase{"TracksAsLoadedWithXfChords", 3, {0, 0, 0}, {1, 1, 1}, 1, 2, true},
                      SaveCase{"TracksAsLoadedWithMarkers", 2, {1, 0, 1}, {1, 1, 0}, 1, 2, false},
                      SaveCase{"EditionFourChoosesTheTypeOnly", 4, {1, 1, 0}, {0, -1, -1}, 0, 1, false},
                      SaveCase{"EditionFourKeepsTheHiddenLayout", 4, {0, 1, 1}, {1, -1, -1}, 1, 2, true}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });
