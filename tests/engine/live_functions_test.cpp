// Every live function the function list offers, driven through LiveDoFunction while the accompaniment plays on
// the manual play clock: what it sends on the capture port, what the dashboard shows, the tempo.

#include "PlaybackFixture.h"
#include "StyleTestSupport.h"

#include "engine/ports/MidiPorts.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

using namespace tqtest;
namespace st = tq::style;

namespace {

constexpr int32_t kBpm = 125; // a tick lasts a millisecond
constexpr int64_t kNsPerTick = 1'000'000;
constexpr int32_t kBar = 1920;
constexpr int32_t kAskedAt = kBar + 480; // the function is asked for on the second beat of bar 2
constexpr int32_t kBar3 = 2 * kBar;      // where a variation asked for starts
constexpr int32_t kEnd = 3 * kBar + 960; // the clock stops in bar 4
constexpr uint8_t kDrums = 0x99, kBass = 0x9A, kChords = 0x9B;

struct Dashboard
{
    std::string part, chord, voice;
    int32_t tempo = 0, highlight = 0, transposition = 0, drumsMuted = 0, drumsVol = 0, bassMuted = 0, bassVol = 0,
            otherMuted = 0, otherVol = 0, accompVol = 0, leftMuted = 0, leftVol = 0, rightVol = 0, fullSize = 0,
            page = 0, paused = 0, varVelocity = 0, varDrums = 0, varBass = 0;
};

Dashboard dashboard()
{
    Dashboard d;
    char part[20] = {}, chord[20] = {}, voice[512] = {};
    int32_t unused = 0;
    LiveGetDashboardInfo(part, chord, &d.tempo, &d.highlight, voice, &d.transposition, &d.drumsMuted, &d.drumsVol,
                         &d.bassMuted, &d.bassVol, &d.otherMuted, &d.otherVol, &d.accompVol, &d.leftMuted, &d.leftVol,
                         &d.rightVol, &d.fullSize, &d.page, &unused, &d.paused, &d.varVelocity, &d.varDrums,
                         &d.varBass);
    d.part = part;
    d.chord = chord;
    d.voice = voice;
    return d;
}

// What the test saw: every message after the function was asked for, and the dashboard then and later.
struct Seen
{
    std::vector<Captured> atOnce; // sent by the call itself, before the clock moved on
    std::vector<Captured> after;  // every message from the call on
    Dashboard now, later;
    bool playingLater = false;

    // Note-ons (velocity above 0) of a status due in [from, to) ticks: (tick, pitch, velocity).
    struct Note
    {
        int64_t tick;
        int pitch, velocity;
    };
    std::vector<Note> notes(uint8_t status, int32_t from, int32_t to) const
    {
        std::vector<Note> out;
        for (const Captured& c : after)
            if (c.bytes.size() >= 3 && c.bytes[0] == status && c.bytes[2] > 0 && c.due >= int64_t(from) * 1000 &&
                c.due < int64_t(to) * 1000)
                out.push_back({c.due / 1000, c.bytes[1], c.bytes[2]});
        return out;
    }
    std::set<int> pitches(uint8_t status, int32_t from, int32_t to) const
    {
        std::set<int> out;
        for (const Note& n : notes(status, from, to))
            out.insert(n.pitch);
        return out;
    }
    // Controller values sent by the call itself.
    std::vector<int> controller(uint8_t status, int number) const
    {
        std::vector<int> out;
        for (const Captured& c : atOnce)
            if (c.bytes.size() >= 3 && c.bytes[0] == status && c.bytes[1] == number) out.push_back(c.bytes[2]);
        return out;
    }
};

class LiveFunctionsTest : public ManualClockPlaybackTest
{
  protected:
    // Drums (track 9), bass (track 10) and chord eighths (track 11); the chord track tells the variation:
    // Main A C4, Main B E4, Fill In AA C5, Fill In BB E5, Intro A G4, Ending A G3.
    static std::vector<uint8_t> bandStyle()
    {
        st::TrackSettings chords = st::defaultTrack(11);
        chords.ntr = st::NtrRootTrans;
        chords.ntt = st::NttChord;
        chords.highKey = 11;
        const std::vector<VariationSpec> variations = {{"Main A", 1},     {"Main B", 1},  {"Fill In AA", 1},
                                                       {"Fill In BB", 1}, {"Intro A", 1}, {"Ending A", 1}};
        const int chordPitch[] = {60, 64, 72, 76, 67, 55};
        std::vector<NoteSpec> notes;
        for (int v = 1; v <= 6; ++v)
            for (int i = 0; i < 8; ++i) {
                notes.push_back({v, 9, i * 240, 42, 100});
                notes.push_back({v, 10, i * 240, 48, 200});
                notes.push_back({v, 11, i * 240, chordPitch[v - 1], 200});
            }
        return makeStyle(variations, notes, 11, &chords);
    }

    void startBand()
    {
        const auto bytes = bandStyle();
        int32_t id = -2;
        StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
        ASSERT_GE(id, 0) << message();
        LiveSetTempo(kBpm);
        LiveSetChord(0, 0, -1);
        ASSERT_EQ(IsPlaying(), 1);
    }

    // Moves the clock in eighths to the tick, polling the live functions after each as the live window does.
    void playTo(int32_t tick)
    {
        for (int64_t t = sinceStart() < 0 ? -1 : sinceStart() / kNsPerTick; t < tick;) {
            t = t < 0 ? 0 : std::min<int64_t>(tick, (t / 240 + 1) * 240);
            advanceTo(t * kNsPerTick);
            if (IsPlaying() == 0) return;
            poll();
        }
    }

    static void poll()
    {
        int32_t beat, refresh, resume, note, released;
        LiveGetActions(&beat, &refresh, &resume, &note, &released);
    }

    static void inject(std::initializer_list<int> notes, bool on)
    {
        for (int n : notes) {
            const uint8_t m[3] = {static_cast<uint8_t>(on ? 0x90 : 0x80), static_cast<uint8_t>(n),
                                  static_cast<uint8_t>(on ? 100 : 0)};
            tq::ports().injectInput(m, 3);
        }
    }

    // Starts the band, asks for the function (or does `act`) on the second beat of bar 2 and plays into bar 4.
    Seen run(const std::function<void()>& act, const std::function<void()>& later = {})
    {
        Seen seen;
        startBand();
        playTo(kAskedAt);
        settle();
        const size_t before = captured().size();
        act();
        const std::vector<Captured> all = captured();
        seen.atOnce.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        seen.now = dashboard();
        if (later) later();
        playTo(kEnd);
        seen.later = dashboard();
        seen.playingLater = IsPlaying() == 1;
        StopPlaying();
        const std::vector<Captured> end = captured();
        seen.after.assign(end.begin() + static_cast<std::ptrdiff_t>(before), end.end());
        for (const std::string& line : logLines())
            EXPECT_EQ(line.find("does not concern"), std::string::npos) << line;
        return seen;
    }

    Seen function(int id, const std::vector<int>& first = {})
    {
        return run([&] {
            for (int f : first)
                LiveDoFunction(f);
            LiveDoFunction(id);
        });
    }

    static bool logged(const std::string& text)
    {
        return std::any_of(logLines().begin(), logLines().end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

using Pitches = std::set<int>;

// The variation functions: which chord notes bar 3 and bar 4 play.
TEST_F(LiveFunctionsTest, VariationsPlayFromTheNextBar)
{
    struct Case
    {
        int id;
        std::vector<int> first; // functions asked for before (while bar 2 plays)
        int bar3, bar4;         // the chord track's pitch; -1 silent
        const char* partInBar4;
    };
    const Case cases[] = {
        {0, {}, 64, 64, "Main B"},  {1, {5}, 60, 60, "Main A"}, {2, {}, 72, 60, "Main A"},  {4, {5}, 60, 60, "Main A"},
        {5, {}, 64, 64, "Main B"},  {8, {}, 72, 60, "Main A"},  {9, {}, 76, 64, "Main B"},  {12, {}, 67, 60, "Main A"},
        {18, {}, -1, 60, "Main A"}, {69, {}, 64, 64, "Main B"}, {70, {}, 64, 64, "Main B"}, {71, {}, 72, 64, "Main B"},
        {3, {}, 55, -1, "Main A"},  {15, {}, 55, -1, "Main A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("function " + std::to_string(c.id));
        TearDown();
        SetUp();
        const Seen seen = function(c.id, c.first);
        EXPECT_EQ(seen.pitches(kChords, kAskedAt + 1, kBar3), Pitches{60}) << "bar 2 plays on as it was";
        EXPECT_EQ(seen.pitches(kChords, kBar3, 3 * kBar), c.bar3 < 0 ? Pitches{} : Pitches{c.bar3});
        EXPECT_EQ(seen.pitches(kChords, 3 * kBar, kEnd), c.bar4 < 0 ? Pitches{} : Pitches{c.bar4});
        if (c.id == 18) {
            EXPECT_TRUE(seen.pitches(kDrums, kBar3, 3 * kBar).empty()) << "a break silences every part";
            EXPECT_FALSE(seen.pitches(kDrums, 3 * kBar, kEnd).empty());
        }
        EXPECT_EQ(seen.later.part, c.partInBar4);
        EXPECT_EQ(seen.playingLater, c.bar4 >= 0);
    }
}

TEST_F(LiveFunctionsTest, FillToPreviousPlaysTheFillThenThePreviousMain)
{
    // Main B from bar 3 (wrap up from A), then in bar 4 "fill to previous": Fill In BB in bar 4, Main A after.
    startBand();
    LiveDoFunction(69);
    playTo(kBar3 + 240);
    EXPECT_EQ(dashboard().part, "Main B");
    LiveDoFunction(72);
    playTo(4 * kBar + 480);
    EXPECT_EQ(dashboard().part, "Main A");
    StopPlaying();
    Seen s;
    s.after = captured();
    EXPECT_EQ(s.pitches(kChords, 3 * kBar, 4 * kBar), Pitches{76});
    EXPECT_EQ(s.pitches(kChords, 4 * kBar, 4 * kBar + 480), Pitches{60});
}

TEST_F(LiveFunctionsTest, AVariationTheStyleLacksIsLoggedOnceAndChangesNothing)
{
    for (int id : {6, 7, 10, 11, 13, 14, 16, 17}) {
        SCOPED_TRACE("function " + std::to_string(id));
        TearDown();
        SetUp();
        const Seen seen = run([&] {
            LiveDoFunction(id);
            LiveDoFunction(id);
        });
        EXPECT_EQ(seen.pitches(kChords, kBar3, kEnd), Pitches{60});
        EXPECT_EQ(seen.later.part, "Main A");
        EXPECT_TRUE(seen.playingLater);
        EXPECT_EQ(std::count_if(logLines().begin(), logLines().end(),
                                [](const std::string& l) { return l.find("the style has no") != std::string::npos; }),
                  1);
    }
}

TEST_F(LiveFunctionsTest, IntroArmedBeforeTheStart)
{
    LiveDoFunction(12);
    EXPECT_EQ(dashboard().part, "Intro A");
    startBand();
    playTo(kBar + 240);
    StopPlaying();
    Seen s;
    s.after = captured();
    EXPECT_EQ(s.pitches(kChords, 0, kBar), Pitches{67});
    EXPECT_EQ(s.pitches(kChords, kBar, kBar + 240), Pitches{60});
}

// The live mixer: each volume function sends channel volume to its parts' channels at once.
TEST_F(LiveFunctionsTest, VolumesAreSentAsChannelVolumeAtOnce)
{
    struct Case
    {
        int id;
        std::vector<uint8_t> channels; // controller status bytes that get channel volume 7
        int value;
        int Dashboard::*field;
    };
    const Case cases[] = {
        {19, {0xB9}, 110, &Dashboard::drumsVol},
        {20, {0xB9}, 90, &Dashboard::drumsVol},
        {21, {0xBA}, 110, &Dashboard::bassVol},
        {22, {0xBA}, 90, &Dashboard::bassVol},
        {23, {0xBB}, 110, &Dashboard::otherVol},
        {24, {0xBB}, 90, &Dashboard::otherVol},
        {25, {0xB9, 0xBA, 0xBB}, 110, &Dashboard::accompVol},
        {26, {0xB9, 0xBA, 0xBB}, 90, &Dashboard::accompVol},
        {27, {0xB0}, 110, &Dashboard::rightVol},
        {28, {0xB0}, 90, &Dashboard::rightVol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("function " + std::to_string(c.id));
        TearDown();
        SetUp();
        const Seen seen = function(c.id);
        for (uint8_t status : {0xB0, 0xB9, 0xBA, 0xBB}) {
            const bool to = std::find(c.channels.begin(), c.channels.end(), status) != c.channels.end();
            EXPECT_EQ(seen.controller(static_cast<uint8_t>(status), 7),
                      to ? std::vector<int>{c.value} : std::vector<int>{})
                << "status " << int(status);
        }
        EXPECT_EQ(seen.now.*c.field, c.value);
        EXPECT_EQ(seen.pitches(kChords, kBar3, kEnd), Pitches{60}) << "the band plays on";
    }
}

TEST_F(LiveFunctionsTest, VolumesStayWithinMidiRange)
{
    startBand();
    for (int i = 0; i < 5; ++i)
        LiveDoFunction(19);
    EXPECT_EQ(dashboard().drumsVol, 127);
    for (int i = 0; i < 20; ++i)
        LiveDoFunction(20);
    EXPECT_EQ(dashboard().drumsVol, 0);
}

TEST_F(LiveFunctionsTest, TempoFunctions)
{
    {
        const Seen up = function(29);
        EXPECT_EQ(up.now.tempo, kBpm + 5);
        EXPECT_EQ(up.now.highlight, 1);
        // From the next beat (bar 2 beat 3) a quarter lasts 60000/130 ms: bar 3 starts before 3840 ms.
        const auto n = up.notes(kChords, kAskedAt + 1, 10 * kBar);
        ASSERT_GE(n.size(), 6u);
        EXPECT_LT(n[4].tick - n[3].tick, 240);
    }
    for (auto [id, expected] : std::initializer_list<std::pair<int, int>>{{30, kBpm - 5}, {55, 120}}) {
        SCOPED_TRACE("function " + std::to_string(id));
        TearDown();
        SetUp();
        const Seen seen = function(id);
        EXPECT_EQ(seen.now.tempo, expected);
        EXPECT_EQ(LiveGetTempo(), expected);
        EXPECT_EQ(seen.now.highlight, expected == 120 ? 0 : 1) << "only a tempo other than the style's is highlighted";
    }
    // Tap tempo: taps half a second apart make 120 beats a minute.
    TearDown();
    SetUp();
    const Seen tapped = run([&] { LiveDoFunction(37); },
                            [&] {
                                playTo(kAskedAt + 500);
                                LiveDoFunction(37);
                                playTo(kAskedAt + 1000);
                                LiveDoFunction(37);
                            });
    EXPECT_EQ(tapped.later.tempo, 120);
}

TEST_F(LiveFunctionsTest, TranspositionMovesTheBandAndTheNotesPlayed)
{
    for (auto [id, shift] : std::initializer_list<std::pair<int, int>>{{31, 1}, {32, -1}}) {
        SCOPED_TRACE("function " + std::to_string(id));
        TearDown();
        SetUp();
        LiveSetKeyAction(0, 4, 0, 0, 72, 0, 0, 0, "", "", 0, 0, "", "");
        const Seen seen = run([&] {
            LiveDoFunction(id);
            int32_t ft = 0;
            LiveDoKeyAction(0, 0, 0, &ft, nullptr, nullptr, nullptr); // a note key: C6
            LiveDoKeyAction(0, 0, 1, &ft, nullptr, nullptr, nullptr);
        });
        EXPECT_EQ(seen.now.transposition, shift);
        EXPECT_EQ(seen.pitches(kChords, kAskedAt + 1, kEnd), Pitches{60 + shift}) << "at once, not from the next bar";
        EXPECT_EQ(seen.pitches(kBass, kAskedAt + 1, kEnd), Pitches{48 + shift});
        EXPECT_EQ(seen.pitches(kDrums, kAskedAt + 1, kEnd), Pitches{42}) << "drums are not transposed";
        std::vector<int> played;
        for (const Captured& c : seen.atOnce)
            if (c.bytes.size() == 3 && (c.bytes[0] == 0x90 || c.bytes[0] == 0x80)) played.push_back(c.bytes[1]);
        EXPECT_EQ(played, (std::vector<int>{72 + shift, 72 + shift})) << "note on and its note off";
    }
    // Within +-12.
    TearDown();
    SetUp();
    startBand();
    for (int i = 0; i < 15; ++i)
        LiveDoFunction(31);
    EXPECT_EQ(dashboard().transposition, 12);
}

TEST_F(LiveFunctionsTest, PartSwitchesSilenceAtOnce)
{
    struct Case
    {
        int id;
        uint8_t note, control;
        int Dashboard::*field;
    };
    for (const Case& c : {Case{33, kDrums, 0xB9, &Dashboard::drumsMuted}, Case{34, kBass, 0xBA, &Dashboard::bassMuted},
                          Case{35, kChords, 0xBB, &Dashboard::otherMuted}}) {
        SCOPED_TRACE("function " + std::to_string(c.id));
        TearDown();
        SetUp();
        const Seen seen = function(c.id);
        EXPECT_EQ(seen.now.*c.field, 1);
        EXPECT_EQ(seen.controller(c.control, 123), std::vector<int>{0}) << "all notes off at once";
        EXPECT_TRUE(seen.pitches(c.note, kAskedAt + 1, kEnd).empty());
        for (uint8_t other : {kDrums, kBass, kChords})
            if (other != c.note) EXPECT_FALSE(seen.pitches(other, kBar3, kEnd).empty());
        // No note is left hanging: every note-on of the part has its note-off.
        int on = 0, off = 0;
        for (const Captured& m : seen.after) {
            if (m.bytes.size() < 3 || (m.bytes[0] & 0x0F) != (c.note & 0x0F)) continue;
            if ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0) ++on;
            if ((m.bytes[0] & 0xF0) == 0x80 || ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] == 0)) ++off;
        }
        EXPECT_LE(on, off);
    }
    // Switched on again, the part plays from the position on.
    TearDown();
    SetUp();
    const Seen back = function(33, {33});
    EXPECT_EQ(back.now.drumsMuted, 0);
    EXPECT_FALSE(back.pitches(kDrums, kAskedAt + 1, kBar3).empty());
}

TEST_F(LiveFunctionsTest, TheLeftHandSwitchMutesTheNotesPlayedInTheChordArea)
{
    const Seen seen = run([&] {
        LiveDoFunction(36);
        inject({48}, true); // left hand: read as a chord, not heard
        inject({72}, true); // right hand: heard
        inject({48, 72}, false);
    });
    EXPECT_EQ(seen.now.leftMuted, 1);
    std::vector<int> heard;
    for (const Captured& c : seen.atOnce)
        if (c.bytes.size() == 3 && (c.bytes[0] & 0xE0) == 0x80 && (c.bytes[0] & 0x0F) == 0) heard.push_back(c.bytes[1]);
    EXPECT_EQ(heard, (std::vector<int>{72, 72}));
}

TEST_F(LiveFunctionsTest, ChordFingeringModes)
{
    struct Case
    {
        int id;
        std::vector<int> first;
        std::vector<int> keys;
        const char* chord; // the chord shown in bar 4
    };
    const Case cases[] = {
        {39, {}, {46, 50}, "Dm"},        // single finger: D with a black key below
        {40, {}, {40, 43, 48}, "C"},     // fingered: the inversion is a C chord
        {65, {40}, {40, 43, 48}, "C/E"}, // bass: the lowest key is the bass note
        {41, {}, {64, 67, 71}, "Em"},    // full keyboard: above the highest chord key too
        {50, {41}, {64, 67, 71}, "C"},   // lower: above the highest chord key nothing is read
        {42, {}, {50, 54, 57}, "C"},     // recognition off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("function " + std::to_string(c.id));
        TearDown();
        SetUp();
        const Seen seen = run(
            [&] {
                for (int f : c.first)
                    LiveDoFunction(f);
                LiveDoFunction(c.id);
            },
            [&] {
                for (int k : c.keys)
                    inject({k}, true);
                poll();
            });
        EXPECT_EQ(seen.later.chord, c.chord);
    }
}

TEST_F(LiveFunctionsTest, ChordHold)
{
    // Hold off: letting the chord go leaves the drums alone from the next beat.
    const Seen off = run([&] { LiveDoFunction(44); },
                         [&] {
                             inject({48, 52, 55}, true);
                             poll();
                             inject({48, 52, 55}, false);
                             poll();
                         });
    EXPECT_TRUE(off.pitches(kChords, kBar3, kEnd).empty());
    EXPECT_TRUE(off.pitches(kBass, kBar3, kEnd).empty());
    EXPECT_FALSE(off.pitches(kDrums, kBar3, kEnd).empty());
    // Hold on: the chord stays.
    TearDown();
    SetUp();
    const Seen on = run(
        [&] {
            LiveDoFunction(44);
            LiveDoFunction(43);
        },
        [&] {
            inject({48, 52, 55}, true);
            poll();
            inject({48, 52, 55}, false);
            poll();
        });
    EXPECT_EQ(on.pitches(kChords, kBar3, kEnd), Pitches{60});
}

TEST_F(LiveFunctionsTest, VarietyChangesTheAccompanimentFromNowOn)
{
    struct Case
    {
        int id;
        std::vector<int> first;
        int Dashboard::*field;
        int value;
        uint8_t status; // the channel whose notes vary
    };
    const Case cases[] = {
        {73, {}, &Dashboard::varVelocity, 1, kChords}, {74, {73, 73}, &Dashboard::varVelocity, 1, kChords},
        {75, {}, &Dashboard::varDrums, 1, kDrums},     {76, {75, 75}, &Dashboard::varDrums, 1, kDrums},
        {77, {}, &Dashboard::varBass, 1, kBass},       {78, {77, 77}, &Dashboard::varBass, 1, kBass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("function " + std::to_string(c.id));
        TearDown();
        SetUp();
        const Seen seen = function(c.id, c.first);
        EXPECT_EQ(seen.now.*c.field, c.value);
        bool varied = false;
        for (const Seen::Note& n : seen.notes(c.status, kAskedAt + 1, kEnd)) {
            EXPECT_NEAR(n.velocity, 100, 5);
            EXPECT_LE(n.tick % 240, 1);
            varied = varied || n.velocity != 100 || n.tick % 240 != 0;
        }
        EXPECT_TRUE(varied);
    }
    // Down from none stays none.
    TearDown();
    SetUp();
    EXPECT_EQ(function(74).now.varVelocity, 0);
}

TEST_F(LiveFunctionsTest, PresetVoicesAndSongs)
{
    SetVoiceName(3, "Strings");
    SetVoiceChannel(3, 0, 1, 0, 48, -1, -1, -1, -1, -1, -1, -1, 0);
    SetVoiceName(4, "Brass");
    SetVoiceChannel(4, 0, 1, 0, 61, -1, -1, -1, -1, -1, -1, -1, 0);
    constexpr int32_t U = 1000000; // a value the preset does not apply
    const auto preset = [](int key, int tempo, int voice1, int voice2) {
        LiveSetPreset(key, 0, "", 0, nullptr, "*Main A", tempo, voice1, voice2, -U, -U, -U, 0, 100 - U, 0, 100 - U, 0,
                      100 - U, 0, 100 - U, 100 - U, 100 - U, 0, "Monaco", 13, 1, "", 59 - U, -U);
    };
    for (int slot : {1, 2}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        TearDown();
        SetUp();
        preset(10, 100, 3, 4);
        const Seen seen = run([&] {
            int32_t ft = 0;
            char file[512];
            uint8_t info[4000];
            int32_t infoLength = 0;
            LiveDoKeyAction(0, 10, 0, &ft, file, info, &infoLength);
            LiveDoFunction(50 + slot);
        });
        EXPECT_EQ(LiveGetCurrentVoiceNr(), slot == 1 ? 3 : 4);
        EXPECT_EQ(seen.now.voice, slot == 1 ? "Strings" : "Brass");
        std::vector<int> programs;
        for (const Captured& c : seen.atOnce)
            if (c.bytes.size() >= 2 && c.bytes[0] == 0xC0) programs.push_back(c.bytes[1]);
        EXPECT_EQ(programs, std::vector<int>{slot == 1 ? 48 : 61});
    }
    // Next and previous song play the preset keys in turn.
    TearDown();
    SetUp();
    preset(10, 100, 3, 4);
    preset(11, 140, 3, 4);
    startBand();
    LiveDoFunction(67);
    EXPECT_EQ(LiveGetTempo(), 100);
    LiveDoFunction(67);
    EXPECT_EQ(LiveGetTempo(), 140);
    LiveDoFunction(68);
    EXPECT_EQ(LiveGetTempo(), 100);
    LiveDoFunction(68);
    EXPECT_EQ(LiveGetTempo(), 140) << "the first wraps to the last";
}

TEST_F(LiveFunctionsTest, PanicResetPauseMetronomeAndLyrics)
{
    {
        const Seen panic = function(47);
        std::set<int> channels;
        for (const Captured& c : panic.atOnce)
            if (c.bytes.size() >= 3 && (c.bytes[0] & 0xF0) == 0xB0 && c.bytes[1] == 123)
                channels.insert(c.bytes[0] & 15);
        EXPECT_EQ(channels.size(), 16u);
        EXPECT_FALSE(panic.playingLater);
        EXPECT_TRUE(panic.pitches(kChords, kAskedAt + 1, kEnd).empty());
    }
    {
        TearDown();
        SetUp();
        const Seen reset = function(48, {19, 31, 29, 35, 73, 57});
        const Dashboard& d = reset.now;
        EXPECT_EQ(d.drumsVol, 100);
        EXPECT_EQ(d.transposition, 0);
        EXPECT_EQ(d.otherMuted, 0);
        EXPECT_EQ(d.varVelocity, 0);
        EXPECT_EQ(d.tempo, 120) << "the style's tempo";
        EXPECT_EQ(reset.controller(0xB9, 7), (std::vector<int>{110, 100}));
        EXPECT_EQ(reset.pitches(kChords, kBar3, kEnd), Pitches{60});
        EXPECT_TRUE(reset.pitches(kDrums, kBar3, kEnd).count(42));
        EXPECT_FALSE(reset.pitches(0x99, kBar3, kEnd).count(76)) << "the metronome is off again";
    }
    {
        TearDown();
        SetUp();
        const Seen pause = function(56);
        EXPECT_EQ(pause.now.paused, 1);
        EXPECT_FALSE(pause.playingLater);
        EXPECT_TRUE(pause.pitches(kChords, kAskedAt + 1, kEnd).empty());
        LiveDoFunction(56);
        EXPECT_EQ(IsPlaying(), 1) << "continues";
        EXPECT_EQ(dashboard().paused, 0);
        EXPECT_EQ(dashboard().chord, "C");
    }
    {
        TearDown();
        SetUp();
        const Seen metronome = function(57);
        const auto clicks = metronome.notes(kDrums, kBar3, 3 * kBar);
        std::vector<std::pair<int64_t, int>> got;
        for (const auto& n : clicks)
            if (n.pitch != 42) got.emplace_back(n.tick, n.pitch);
        EXPECT_EQ(got, (std::vector<std::pair<int64_t, int>>{
                           {kBar3, 76}, {kBar3 + 480, 77}, {kBar3 + 960, 77}, {kBar3 + 1440, 77}}));
    }
    for (auto [id, page] : std::initializer_list<std::pair<int, int>>{{59, 1}, {60, -1}}) {
        TearDown();
        SetUp();
        EXPECT_EQ(function(id).now.page, page);
        EXPECT_EQ(dashboard().page, 0) << "reported once";
    }
    // Full size: the bundled key set's function (not in the function list) switches it; 58 leaves it.
    TearDown();
    SetUp();
    EXPECT_EQ(function(61).now.fullSize, 1);
    LiveDoFunction(61);
    EXPECT_EQ(dashboard().fullSize, 0);
    LiveDoFunction(61);
    LiveDoFunction(58);
    EXPECT_EQ(dashboard().fullSize, 0) << "58 leaves full size";
    EXPECT_EQ(function(66).now.fullSize, 0) << "the harmony switch leaves the lyrics alone";
}

// Harmony on: each right-hand note gets the chord tones below it on channels 2 to 4 (one a layer of the live
// voice after its first, at least one), at the preferences' harmony velocity; each ends with its note.
TEST_F(LiveFunctionsTest, HarmonyAddsTheChordTonesBelowTheRightHand)
{
    using Messages = std::vector<std::vector<uint8_t>>;
    struct Case
    {
        const char* name;
        std::vector<int> first; // functions before the notes
        int layers;             // layers of the live voice (0: no voice)
        int key;
        Messages expected; // the notes sent, harmony included, in order
    };
    const Case cases[] = {
        {"off", {}, 0, 72, {{0x90, 72, 100}, {0x80, 72, 0}}},
        {"on", {66}, 0, 72, {{0x91, 67, 60}, {0x90, 72, 100}, {0x81, 67, 0}, {0x80, 72, 0}}},
        {"on and off again", {66, 66}, 0, 72, {{0x90, 72, 100}, {0x80, 72, 0}}},
        {"left hand", {66}, 0, 48, {{0x90, 48, 100}, {0x80, 48, 0}}},
        {"transposed", {66, 31}, 0, 72, {{0x91, 68, 60}, {0x90, 73, 100}, {0x81, 68, 0}, {0x80, 73, 0}}},
        {"three layers",
         {66},
         3,
         72,
         {{0x90, 72, 100},
          {0x94, 72, 100},
          {0x95, 72, 100},
          {0x91, 67, 60},
          {0x92, 64, 60},
          {0x80, 72, 0},
          {0x84, 72, 0},
          {0x85, 72, 0},
          {0x81, 67, 0},
          {0x82, 64, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.layers > 0) {
            SetVoiceName(5, "Layered");
            for (int layer = 0; layer < c.layers; ++layer)
                SetVoiceChannel(5, layer, 1, 0, -1, -1, -1, -1, -1, -1, -1, -1, layer == 0 ? 0 : 3 + layer);
            LiveSetKeyAction(1, 2, 0, 5, 0, 0, 0, 0, "", "", 0, 0, "", "");
        }
        run([&] {
            int32_t ft = 0;
            if (c.layers > 0) LiveDoKeyAction(0, 1, 0, &ft, nullptr, nullptr, nullptr);
            for (int f : c.first)
                LiveDoFunction(f);
            const size_t from = captured().size();
            inject({c.key}, true);
            inject({c.key}, false);
            Messages sent;
            const std::vector<Captured> all = captured();
            for (size_t i = from; i < all.size(); ++i)
                if ((all[i].bytes[0] & 0xE0) == 0x80) sent.push_back(all[i].bytes);
            EXPECT_EQ(sent, c.expected);
        });
    }
}

// The channel messages of a recording as the MIDI file saved from it holds them (tick, status, data 1, data 2),
// in the file's order of time.
std::vector<std::array<int32_t, 4>> savedChannelMessages(int32_t seq)
{
    constexpr int32_t kReadBack = 60;
    const int32_t size = SmfSavePrepare(seq, "take.mid");
    EXPECT_GT(size, 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(size, 0)));
    EXPECT_EQ(SmfSaveGetBuffer(seq, bytes.data()), 0);
    EXPECT_EQ(SmfLoad(kReadBack, bytes.data(), size), 0);
    std::vector<std::array<int32_t, 4>> out;
    int32_t id = 0, tick = 0, st = 0, d1 = 0, d2 = 0, d3 = 0;
    for (;;) {
        SmfGetNextEvent(kReadBack, &id, &tick, &st, &d1, &d2, &d3);
        if (id <= 0) break;
        if (st >= 0xB0 && st <= 0xEF) out.push_back({tick, st, d1, d2});
    }
    return out;
}

// Channel volumes of the saved recording: (tick, channel, value), each channel's in the order sent.
std::vector<std::array<int32_t, 3>> savedVolumes(int32_t seq)
{
    std::vector<std::array<int32_t, 3>> out;
    for (const auto& m : savedChannelMessages(seq))
        if ((m[1] & 0xF0) == 0xB0 && m[2] == 7) out.push_back({m[0], m[1] & 15, m[3]});
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return std::tie(a[0], a[1]) < std::tie(b[0], b[1]); });
    return out;
}

// A live recording holds what was heard: the channel volumes the functions send, each at its tick, and the next
// recording starts from the volumes in force (the style's set-up has none: the band plays at 100 until then).
TEST_F(LiveFunctionsTest, ARecordingHoldsTheVolumesWhereTheyWereHeard)
{
    using V = std::vector<std::array<int32_t, 3>>;
    LiveSetRecording(1);
    startBand();
    playTo(kAskedAt);
    LiveDoFunction(19); // drums 110
    LiveDoFunction(25); // the accompaniment 110
    playTo(kBar3 + 240);
    settle();
    const size_t before = captured().size();
    LiveDoFunction(27); // the right hand 110, on the live voice's channels
    V expected{{kAskedAt, 9, 110}, {kAskedAt, 9, 121}, {kAskedAt, 10, 110}, {kAskedAt, 11, 110}};
    for (size_t i = before; i < captured().size(); ++i) {
        const Captured c = captured()[i];
        if (c.bytes.size() == 3 && (c.bytes[0] & 0xF0) == 0xB0 && c.bytes[1] == 7)
            expected.push_back({kBar3 + 240, c.bytes[0] & 15, c.bytes[2]});
    }
    ASSERT_GT(expected.size(), 4u);
    LiveDoFunction(22); // bass 90
    expected.push_back({kBar3 + 240, 10, 99});
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return std::tie(a[0], a[1]) < std::tie(b[0], b[1]); });
    playTo(kEnd);
    StopPlaying();
    poll(); // the arranger sees the stop: recording 1
    EXPECT_EQ(savedVolumes(11), expected);

    LiveSetChord(7, 0, -1);
    playTo(kBar);
    StopPlaying();
    poll(); // recording 2
    EXPECT_EQ(savedVolumes(12), (V{{0, 9, 121}, {0, 10, 99}, {0, 11, 110}}));
    EXPECT_EQ(dashboard().drumsVol, 110);
}

// A style whose control area has several tracks playing on one channel sets that channel up once; the recording
// selects each channel's program once, the one heard.
TEST_F(LiveFunctionsTest, ARecordingSelectsEachChannelsProgramOnce)
{
    ZEL_TESTDATA_OR_SKIP(path, "styles/16beat.S556.prs");
    const std::vector<uint8_t> bytes = readFile(path);
    int32_t id = -2;
    StyleLoad(&id, bytes.data(), -1, -1, path.c_str(), static_cast<int32_t>(bytes.size()));
    ASSERT_GE(id, 0) << message();
    LiveSetTempo(kBpm);
    LiveSetRecording(1);
    LiveSetChord(0, 0, -1);
    playTo(kBar);
    StopPlaying();
    poll();
    // What the channels were given at the start: each one's last program and controller values.
    std::map<int, int> programHeard;
    std::map<std::pair<int, int>, int> controllerHeard;
    int programsSent = 0;
    for (const Captured& c : captured()) {
        if (c.due != 0 || c.bytes.size() < 2) continue;
        if ((c.bytes[0] & 0xF0) == 0xC0) {
            programHeard[c.bytes[0] & 15] = c.bytes[1];
            ++programsSent;
        }
        if ((c.bytes[0] & 0xF0) == 0xB0) controllerHeard[{c.bytes[0] & 15, c.bytes[1]}] = c.bytes[2];
    }
    ASSERT_EQ(programsSent, int(programHeard.size())) << "the style sets each channel up once";
    std::map<int, int> programSaved;
    std::map<std::pair<int, int>, int> controllerSaved;
    std::map<int, int> programsSaved;
    for (const auto& m : savedChannelMessages(11)) {
        if (m[0] != 0) continue;
        if ((m[1] & 0xF0) == 0xC0) {
            programSaved[m[1] & 15] = m[2];
            ++programsSaved[m[1] & 15];
        }
        if ((m[1] & 0xF0) == 0xB0) controllerSaved[{m[1] & 15, m[2]}] = m[3];
    }
    EXPECT_EQ(programSaved, programHeard);
    EXPECT_EQ(controllerSaved, controllerHeard);
    for (const auto& [channel, count] : programsSaved)
        EXPECT_EQ(count, 1) << "channel " << channel;
}

// Presets set the live mixer through the same state.
TEST_F(LiveFunctionsTest, APresetSetsTheMixer)
{
    constexpr int32_t U = 1000000;
    LiveSetPreset(10, 0, "", 0, nullptr, "*Main A", 110, -U, -U, -U, -U, 3, 1, 80, 0, 90, 0, 100 - U, 0, 100 - U, 70,
                  60, 0, "Monaco", 13, 1, "", 59 - U, -U);
    const Seen seen = run([&] {
        int32_t ft = 0;
        LiveDoKeyAction(0, 10, 0, &ft, nullptr, nullptr, nullptr);
    });
    const Dashboard& d = seen.now;
    EXPECT_EQ(d.tempo, 110);
    EXPECT_EQ(d.transposition, 3);
    EXPECT_EQ(d.drumsMuted, 1);
    EXPECT_EQ(d.drumsVol, 80);
    EXPECT_EQ(d.bassVol, 90);
    EXPECT_EQ(d.otherVol, 100) << "not applied";
    EXPECT_EQ(d.accompVol, 70);
    EXPECT_EQ(d.rightVol, 60);
    EXPECT_TRUE(seen.pitches(kDrums, kAskedAt + 1, kEnd).empty());
    EXPECT_EQ(seen.pitches(kChords, kBar3, kEnd), Pitches{63});
    EXPECT_EQ(seen.controller(0xBA, 7).back(), 63) << "bass 90 of the accompaniment's 70";
}

} // namespace
