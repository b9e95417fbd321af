// A live performance in the running program of edition 1: the live window is the first window, the keyboard
// poller and the playback-display thread run, and the event loop turns while the accompaniment plays.

#include "bundle/BundleFolder.h"
#include "core/core_test_support.h"
#include "sequencer/computer_keys.h"

#include "app/App.h"
#include "core/GlobalStuff.h"
#include "live_keys/Chord.h"
#include "live_keys/KeyActionDialogs.h"
#include "live_keys/PresetDefinition.h"
#include "live_view/Live.h"
#include "live_view/LiveRecordings.h"
#include "platform/Dialogs.h"
#include "settings/Preferences.h"

#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "platform/Application.h"
#include "platform/Menu.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>

namespace {

class LivePerformance : public coretest::CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        styleFile_ = std::string(ZEL_TESTDATA_DIR) + "/styles/16beat.S556.prs";
        if (!QFile::exists(QString::fromStdString(styleFile_))) GTEST_SKIP() << "no test data";
        app_ = std::make_unique<App>(1, bundletest::programFolder().toStdString());
        app_->Event_Open();
        ASSERT_NE(Live::existing(), nullptr);
        TestSynthWithoutAudio();
        TestCaptureOpen();
    }
    void TearDown() override
    {
        StopPlaying();
        EXPECT_TRUE(waitFor([] { return !GlobalStuff::bSequencerPlaying; })) << "the play display did not end";
        app_.reset();
        TestCaptureClose();
        CoreTest::TearDown();
    }

    // Turns the event loop (and so the cooperative threads) until pred holds; timeoutMs only guards against a hang,
    // generous for a loaded machine.
    static bool waitFor(const std::function<bool()>& pred, int timeoutMs = 60000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            plat::DoEvents(5);
        }
        return true;
    }

    // The style browser lists a folder holding the test style; choosing its row loads it.
    void loadStyleFromTheBrowser()
    {
        Live& live = *Live::existing();
        const QString folder = QString::fromStdString(homePath_) + "/live styles";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(styleFile_), folder + "/16beat.prs"));
        GlobalStuff::InitialStyleFolder = folder.toStdString() + "/";
        GlobalStuff::ListStylesFolder = GlobalStuff::InitialStyleFolder;
        live.DisplayStyleList();
        const int last = live.ListStyles.ListCount() - 1;
        ASSERT_GE(last, 0);
        ASSERT_EQ(live.ListStyles.List(last).find("16beat.prs") != std::string::npos, true);
        live.ListStyles.ListIndex(last);
        ASSERT_TRUE(GlobalStuff::OpenedStyleFile.has_value());
        EXPECT_EQ(GlobalStuff::OpenedStyleFile->Name(), "16beat.prs");
    }

    // A mouse click on a drawn key.
    static void click(int key)
    {
        Live& live = *Live::existing();
        // Keys 1 to 13 are drawn only on the MIDI keyboard: the click is made there, then the layout goes back.
        const int32_t layout = GlobalStuff::LiveUItype;
        if (!live.KeyShape[size_t(key)].IsAvailable) {
            GlobalStuff::LiveUItype = 1;
            live.DisplayUserInterface();
        }
        const CShape& s = live.KeyShape[size_t(key)];
        ASSERT_TRUE(s.IsAvailable);
        live.Event_MouseDown(s.Left + 1, s.Top + 1);
        live.Event_MouseUp(s.Left + 1, s.Top + 1);
        if (GlobalStuff::LiveUItype != layout) {
            GlobalStuff::LiveUItype = layout;
            live.DisplayUserInterface();
        }
    }

    static int32_t playTick() { return int32_t(GetSeqPlayTime() / 1000); }

    // The assignment menu as a contextual click opens it on the key; the act runs on the dialog once it is up.
    static void assign(int32_t key, int item, const std::function<void()>& act)
    {
        Live& live = *Live::existing();
        live.SelectedKey = key;
        live.LoadSelectedKeyAction();
        plat::MenuItem menu;
        live.BuildKeyMenu(menu);
        QTimer::singleShot(0, act);
        live.KeyMenuChosen(menu.Item(item));
    }

    // The items of the key's assignment menu that carry a check mark.
    static std::vector<std::string> checkedItems(int32_t key)
    {
        Live& live = *Live::existing();
        live.SelectedKey = key;
        live.LoadSelectedKeyAction();
        plat::MenuItem menu;
        live.BuildKeyMenu(menu);
        std::vector<std::string> out;
        for (int i = 0; i < menu.Count(); ++i)
            if (menu.Item(i)->Checked()) out.push_back(menu.Item(i)->Text());
        return out;
    }

    // Keys without an action that a computer key presses, for the test's own actions.
    static std::vector<int32_t> spareKeys(size_t count)
    {
        std::vector<int32_t> out;
        for (int32_t key = 14; key < 74 && out.size() < count; ++key) {
            int32_t type = -1, f, v, n, cn, ct, cb, u11, m, ar, pa;
            char down[512], up[512], label[512], text[512], desc[1024];
            LiveGetKeyAction(key, &type, &f, &v, &n, &cn, &ct, &cb, down, up, &u11, &m, &ar, label, text, desc, &pa);
            if (type == 0 && computerkeys::qtKeyOf(GetKeyCode(key)) > 0) out.push_back(key);
        }
        return out;
    }

    // A live key pressed and let go as a computer key (through the keyboard poller, as the keyboard does), then one
    // whole pass of the window's live action thread after the press.
    static void pressKey(int32_t key)
    {
        Live& live = *Live::existing();
        ASSERT_NE(live.LiveAction, nullptr);
        const CLiveAction& thread = *live.LiveAction;
        const int32_t code = GetKeyCode(key);
        ASSERT_GT(computerkeys::qtKeyOf(code), 0) << "key " << key;
        computerkeys::press(code);
        ASSERT_TRUE(waitFor([code] { return GlobalStuff::LiveControlKeyDown.at(size_t(code)); })) << "key " << key;
        const int64_t passes = thread.Passes;
        computerkeys::release(code);
        ASSERT_TRUE(waitFor([code] { return !GlobalStuff::LiveControlKeyDown.at(size_t(code)); })) << "key " << key;
        ASSERT_TRUE(waitFor([&] {
            return thread.Passes > passes + 1 || (thread.Passes > passes && thread.State() == plat::Thread::Sleeping);
        }));
    }

    std::string styleFile_;
    std::unique_ptr<App> app_;
};

TEST_F(LivePerformance, AStyleStartedFromTheWindowKeepsPlayingAndLightsTheLamps)
{
    Live& live = *Live::existing();
    ASSERT_EQ(plat::Window::front(), &live);
    loadStyleFromTheBrowser();
    ASSERT_EQ(LiveSetKeyAction(3, 3, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "C", ""), 0);
    LiveSetTempo(600);
    click(3);
    ASSERT_TRUE(waitFor([] { return IsPlaying() == 1; }));

    // Four bars at least, the lamps following the beats while the loop turns.
    bool sawRed = false, sawGreen = false;
    int32_t bar = 0, beat = 0;
    const bool played = waitFor([&] {
        int lit = 0;
        for (int i = 1; i <= 4; ++i)
            if (live.BeatDisplay(i)->FillColor() != plat::RGB(0, 0, 0)) ++lit;
        EXPECT_LE(lit, 1);
        sawRed = sawRed || live.BeatDisplay(1)->FillColor() == plat::RGB(255, 0, 0);
        for (int i = 2; i <= 4; ++i)
            sawGreen = sawGreen || live.BeatDisplay(i)->FillColor() == plat::RGB(0, 255, 0);
        LiveGetBarBeat(&bar, &beat);
        return IsPlaying() != 1 || bar >= 5;
    });
    EXPECT_TRUE(played);
    EXPECT_EQ(IsPlaying(), 1) << "stopped at tick " << playTick();
    EXPECT_GE(bar, 5);
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawGreen);
}

TEST_F(LivePerformance, AStyleChosenInTheBrowserShowsItsNameAndTempoOnTheDashboard)
{
    Live& live = *Live::existing();
    const QString folder = QString::fromStdString(homePath_) + "/browse";
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string data = std::string(ZEL_TESTDATA_DIR) + "/styles/";
    for (const char* name : {"16beat.S556.prs", "JazzWaltzMed.S351.sst", "LingusFunk.S066.sty"})
        ASSERT_TRUE(QFile::copy(QString::fromStdString(data + name), folder + "/" + name));
    GlobalStuff::InitialStyleFolder = folder.toStdString() + "/";
    live.DisplayStyleList();
    std::set<int32_t> tempos;
    for (const char* name : {"JazzWaltzMed.S351.sst", "16beat.S556.prs", "LingusFunk.S066.sty"}) {
        int row = -1;
        for (int r = 0; r < live.ListStyles.ListCount(); ++r)
            if (live.ListStyles.List(r).find(name) != std::string::npos) row = r;
        ASSERT_GE(row, 0) << name;
        live.ListStyles.ListIndex(row);
        ASSERT_GE(GlobalStuff::CurrentStyleId, 0);
        const int32_t tempo = SmfGetTempo(GlobalStuff::CurrentStyleId + 100);
        tempos.insert(tempo);
        // The live thread's next pass refreshes the dashboard.
        EXPECT_TRUE(waitFor([&] {
            return live.StyleName.Text() == name && live.TempoValue.Text() == std::to_string(tempo);
        })) << name
            << ": " << live.StyleName.Text() << " at " << live.TempoValue.Text() << ", not " << tempo;
        EXPECT_EQ(live.Title(), std::string("Live - ") + name);
    }
    EXPECT_GE(tempos.size(), 2u) << "the styles differ in tempo";
}

TEST_F(LivePerformance, ChordAndFunctionKeysOfTheWindowChangeTheAccompanimentAndTheDashboard)
{
    Live& live = *Live::existing();
    loadStyleFromTheBrowser();
    ASSERT_EQ(LiveSetKeyAction(3, 3, 0, 0, 60, 7, 8, -1, "", "", 0, 0, "Gm", ""), 0);
    ASSERT_EQ(LiveSetKeyAction(4, 1, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "Var up", ""), 0);
    ASSERT_EQ(LiveSetKeyAction(5, 1, 59, 0, 60, 0, 0, -1, "", "", 0, 0, "Page down", ""), 0);
    LiveSetTempo(600);
    click(3);
    // The action thread refreshes the dashboard when the chord takes effect.
    EXPECT_TRUE(waitFor([&] { return live.ChordName.Text() == "Gm"; })) << live.ChordName.Text();
    EXPECT_EQ(live.PartName.Text(), "Main A");
    click(4);
    EXPECT_TRUE(waitFor([&] { return live.PartName.Text() == "Main B"; })) << live.PartName.Text();
    EXPECT_EQ(IsPlaying(), 1);

    // A lyrics page key: the refresh scrolls the lyrics one page (at least 7 lines) down.
    std::string lyrics;
    for (int i = 1; i <= 200; ++i)
        lyrics += "line " + std::to_string(i) + "\n";
    live.Lyrics.Text(lyrics);
    live.Lyrics.ScrollPosition(0);
    click(5);
    EXPECT_TRUE(waitFor([&] { return live.Lyrics.ScrollPosition() >= 7; })) << live.Lyrics.ScrollPosition();
}

// What the dashboard and the lyrics panel show follows every function key within one pass of the live action thread,
// the band stopped or playing: each key pressed as a computer key, the dashboard read from the window's fields.
TEST_F(LivePerformance, TheDashboardShowsEachFunctionWithinOnePassOfTheActionThread)
{
    Live& live = *Live::existing();
    loadStyleFromTheBrowser();
    const std::vector<int32_t> spare = spareKeys(3);
    ASSERT_EQ(spare.size(), 3u);
    const int32_t functionKey = spare[0];
    const auto function = [&](int32_t id) {
        ASSERT_EQ(LiveSetKeyAction(functionKey, 1, id, 0, 60, 0, 0, -1, "", "", 0, 0, "", ""), 0);
        pressKey(functionKey);
    };
    using Field = plat::StaticText Live::*;
    struct Case
    {
        int32_t function;
        std::vector<std::pair<Field, std::string>> shows;
        int red = -1; // the tempo in red (1), in the dashboard's colour (0), not looked at (-1)
    };
    const auto check = [&](const Case& c, const std::string& band) {
        function(c.function);
        for (const auto& [field, text] : c.shows)
            EXPECT_EQ((live.*field).Text(), text)
                << band << ", function " << c.function << ", " << (live.*field).Name();
        if (c.red >= 0)
            EXPECT_EQ(live.TempoValue.TextColor(), c.red ? plat::RGB(0xFF, 0, 0) : plat::RGB(0x00, 0x33, 0x66))
                << band << ", function " << c.function;
    };
    const int32_t styleTempo = SmfGetTempo(GlobalStuff::CurrentStyleId + 100);
    const std::string tempo = std::to_string(styleTempo), up = std::to_string(styleTempo + 5),
                      down = std::to_string(styleTempo - 5), name = "16beat.prs", variety = "Variety: velocity=";
    ASSERT_TRUE(waitFor([&] { return live.TempoValue.Text() == tempo; })) << live.TempoValue.Text();
    const Case stopped[] = {
        {29, {{&Live::TempoValue, up}}, 1},
        {30, {{&Live::TempoValue, tempo}}, 0},
        {30, {{&Live::TempoValue, down}}, 1},
        {55, {{&Live::TempoValue, tempo}}, 0},
        {31, {{&Live::Transposition, "1"}}},
        {32, {{&Live::Transposition, "0"}}},
        {32, {{&Live::Transposition, "-1"}}},
        {19, {{&Live::Drums, "110"}}},
        {20, {{&Live::Drums, "100"}}},
        {21, {{&Live::Bass, "110"}}},
        {22, {{&Live::Bass, "100"}}},
        {23, {{&Live::Other, "110"}}},
        {24, {{&Live::Other, "100"}}},
        {25, {{&Live::Accomp, "110"}}},
        {26, {{&Live::Accomp, "100"}}},
        {27, {{&Live::RightHand, "110"}}},
        {28, {{&Live::RightHand, "100"}}},
        {33, {{&Live::Drums, "Off"}}},
        {34, {{&Live::Bass, "Off"}}},
        {35, {{&Live::Other, "Off"}}},
        {36, {{&Live::LeftHand, "Off"}}},
        {73, {{&Live::Variety, variety + "1 pitch=0 bass=0"}}},
        {74, {{&Live::Variety, variety + "0 pitch=0 bass=0"}}},
        {75, {{&Live::Variety, variety + "0 pitch=1 bass=0"}}},
        {76, {{&Live::Variety, variety + "0 pitch=0 bass=0"}}},
        {77, {{&Live::Variety, variety + "0 pitch=0 bass=1"}}},
        {78, {{&Live::Variety, variety + "0 pitch=0 bass=0"}}},
        {0, {{&Live::PartName, "Main B"}}},
        {1, {{&Live::PartName, "Main A"}}},
        {6, {{&Live::PartName, "Main C"}}},
        {4, {{&Live::PartName, "Main A"}}},
        {70, {{&Live::PartName, "Main D"}}},
        {69, {{&Live::PartName, "Main A"}}},
        {29, {{&Live::TempoValue, up}}, 1},
        {73, {{&Live::Variety, variety + "1 pitch=0 bass=0"}}},
        {48,
         {{&Live::TempoValue, tempo},
          {&Live::Transposition, "0"},
          {&Live::Drums, "100"},
          {&Live::Bass, "100"},
          {&Live::Other, "100"},
          {&Live::LeftHand, "100"},
          {&Live::Variety, variety + "0 pitch=0 bass=0"}},
         0},
    };
    for (const Case& c : stopped)
        check(c, "stopped");
    // Tap tempo, twice: the tempo of the taps' spacing.
    function(37);
    pressKey(functionKey);
    EXPECT_EQ(live.TempoValue.Text(), std::to_string(LiveGetTempo()));
    function(55);
    // An intro armed for the start.
    check({12, {{&Live::PartName, "Intro A"}}}, "stopped");

    // The bundled chord key C (computer key A) starts the band.
    ASSERT_EQ(IsPlaying(), 0);
    pressKey(43);
    ASSERT_TRUE(waitFor([&] { return IsPlaying() == 1 && live.ChordName.Text() == "C"; })) << live.ChordName.Text();
    const Case playing[] = {
        {29, {{&Live::TempoValue, up}}, 1},
        {33, {{&Live::Drums, "Off"}}},
        {33, {{&Live::Drums, "100"}}},
        {31, {{&Live::Transposition, "1"}}},
        {25, {{&Live::Accomp, "110"}}},
        {75, {{&Live::Variety, variety + "0 pitch=1 bass=0"}}},
        {56, {{&Live::StyleName, "Paused..."}}},
        {56, {{&Live::StyleName, name}}},
        {56, {{&Live::StyleName, "Paused..."}}},
        {47, {{&Live::StyleName, name}}},
        {48,
         {{&Live::TempoValue, tempo},
          {&Live::Transposition, "0"},
          {&Live::Accomp, "100"},
          {&Live::Variety, variety + "0 pitch=0 bass=0"}},
         0},
    };
    for (const Case& c : playing)
        check(c, "playing");

    // The lyrics panel: the bundled full-size key (backslash) and page keys ([ and ]).
    std::string lyrics;
    for (int i = 1; i <= 200; ++i)
        lyrics += "line " + std::to_string(i) + "\n";
    live.Lyrics.Text(lyrics);
    live.Lyrics.ScrollPosition(0);
    live.optLyricsViewer.Value(true);
    const auto fullSize = [&](bool on, const std::string& after) {
        EXPECT_EQ(live.LyricsIsFullSize, on) << after;
        EXPECT_EQ(live.Lyrics.Width(), on ? live.Width() : live.HPos(619)) << after;
        EXPECT_EQ(live.Dashboard.Visible(), !on) << after;
    };
    pressKey(41);
    fullSize(true, "the full-size key");
    pressKey(41);
    fullSize(false, "the full-size key again");
    pressKey(41);
    function(58);
    fullSize(false, "lyrics normal size");
    pressKey(41);
    live.Close();
    ASSERT_EQ(Live::existing(), &live) << "a close request at full size keeps the window";
    fullSize(false, "a close request");
    pressKey(41);
    fullSize(true, "the full-size key after a close request");
    pressKey(41);
    pressKey(40);
    EXPECT_GE(live.Lyrics.ScrollPosition(), 7) << "a page down";
    pressKey(39);
    EXPECT_EQ(live.Lyrics.ScrollPosition(), 0) << "a page up";

    // Presets that name a MIDI file and a karaoke file: the keys, the preset voice, the next and previous song.
    ASSERT_EQ(SetVoiceName(140, "Organ"), 0);
    ASSERT_EQ(SetVoiceChannel(140, 0, 1, 0, 17, 0, 0, 100, 64, 0, 0, 0, 4), 0);
    constexpr int32_t U = 1000000;
    const std::pair<int32_t, std::string> songs[] = {{1, "midi/test.mid"}, {2, "midi/twinkle.kar"}};
    for (size_t i = 0; i < 2; ++i) {
        const std::string path = std::string(ZEL_TESTDATA_DIR) + "/" + songs[i].second;
        ASSERT_EQ(LiveSetPreset(spare[i + 1], songs[i].first, path.c_str(), 0, nullptr, "", 0, 140, -U, -U, -U, -U, 0,
                                100 - U, 0, 100 - U, 0, 100 - U, 0, 100 - U, 100 - U, 100 - U, 0, "Monaco", 13, 1, "",
                                59 - U, -U),
                  0);
    }
    const auto song = [&](const std::string& caption, const std::string& file, const std::string& after) {
        EXPECT_EQ(live.StyleName1.Text(), caption) << after;
        EXPECT_EQ(live.StyleName.Text(), file) << after;
        EXPECT_EQ(live.PartName.Text(), "-") << after;
        EXPECT_EQ(live.ChordName.Text(), "-") << after;
    };
    pressKey(spare[1]);
    song("Mid:", "test.mid", "the MIDI file's preset key");
    function(51);
    EXPECT_EQ(live.VoiceName.Text(), "Organ") << "preset voice 1";
    function(67);
    song("Kar:", "twinkle.kar", "next song");
    function(68);
    song("Mid:", "test.mid", "previous song");
}

// Settings > Exit makes the live window again for a new key layout: its Record box shows whether the engine records.
TEST_F(LivePerformance, TheRecordBoxOfTheWindowMadeAgainShowsTheRecording)
{
    Live::existing()->chkRecord.Value(true);
    ASSERT_EQ(LiveGetRecording(), 1);
    for (const int32_t layout : {1, 0}) {
        const bool recording = LiveGetRecording() == 1;
        Preferences& p = Preferences::instance();
        p.PopUserInterfaceType.ListIndex(layout);
        p.btnExit_Action();
        Live* live = Live::existing();
        ASSERT_NE(live, nullptr);
        ASSERT_EQ(GlobalStuff::LiveUItype, layout);
        EXPECT_EQ(live->chkRecord.Value(), recording) << "layout " << layout;
        EXPECT_EQ(LiveGetRecording(), recording ? 1 : 0) << "layout " << layout;
        // The box ticked off by the user stops the recording.
        live->chkRecord.Value(false);
        EXPECT_EQ(LiveGetRecording(), 0);
    }
}

// A computer key on the live window goes through the keyboard poller: its press starts the style, its release
// leaves the accompaniment playing.
TEST_F(LivePerformance, AComputerKeyStartsTheStyleAndItsReleaseKeepsItPlaying)
{
    loadStyleFromTheBrowser();
    ASSERT_EQ(LiveSetKeyAction(20, 3, 0, 0, 60, 2, 0, -1, "", "", 0, 0, "D", ""), 0);
    LiveSetTempo(600);
    const int32_t code = GetKeyCode(20);
    ASSERT_GT(computerkeys::qtKeyOf(code), 0);
    computerkeys::press(code);
    ASSERT_TRUE(waitFor([] { return IsPlaying() == 1; }));
    EXPECT_TRUE(GlobalStuff::LiveControlKeyDown.at(size_t(code)));
    computerkeys::release(code);
    EXPECT_TRUE(waitFor([code] { return !GlobalStuff::LiveControlKeyDown.at(size_t(code)); }));
    int32_t bar = 0, beat = 0;
    EXPECT_TRUE(waitFor([&] {
        LiveGetBarBeat(&bar, &beat);
        return bar >= 3 || IsPlaying() != 1;
    }));
    EXPECT_EQ(IsPlaying(), 1);
    EXPECT_GE(bar, 3);
}

// The keys, their submenus and presets are kept in the configuration: a fresh start of the program has them.
TEST_F(LivePerformance, KeysAndPresetsSurviveARestart)
{
    const std::string style = homePath_ + "/kept.prs";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(styleFile_), QString::fromStdString(style)));
    ASSERT_EQ(LiveSetKeyAction(2, 3, 0, 0, 60, 9, 8, 4, "", "", 0, 0, "Am/E", ""), 0);
    ASSERT_EQ(LiveSetKeyAction(5, 5, 0, 0, 60, 0, 0, -1, "b0 40 7f ", "b0 40 00 ", 0, 0, "Sus", "Sustain"), 0);
    ASSERT_EQ(LiveSetKeyAction(9, 6, 0, 0, 0, 0, 0, 0, "", "", 0, 0, "Kept", "A kept preset"), 0);
    ASSERT_EQ(LiveSetPreset(9, 0, style.c_str(), 0, nullptr, "Main B", 96, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100, 0,
                            100, 100, 100, 0, "Monaco", 13, 1, "Verse", 59, 0),
              0);
    EXPECT_FALSE(app_->Event_CancelClose());
    app_->Event_Close();
    app_.reset();
    zel::destroyAllWindows();
    GlobalStuff::ResetToDefaults();
    int32_t type = -1, f, v, n, cn, ct, cb, u11, m, ar, pa;
    char down[512], up[512], label[512], text[512], desc[1024];
    LiveGetKeyAction(2, &type, &f, &v, &n, &cn, &ct, &cb, down, up, &u11, &m, &ar, label, text, desc, &pa);
    ASSERT_EQ(type, 0); // the engine has ended: nothing is left but the configuration file

    app_ = std::make_unique<App>(1, bundletest::programFolder().toStdString());
    app_->Event_Open();
    Live& live = *Live::existing();
    LiveGetKeyAction(2, &type, &f, &v, &n, &cn, &ct, &cb, down, up, &u11, &m, &ar, label, text, desc, &pa);
    EXPECT_EQ(std::vector<int32_t>({type, cn, ct, cb}), (std::vector<int32_t>{3, 9, 8, 4}));
    EXPECT_EQ(live.KeyText(2)->Text(), "Am/E");
    LiveGetKeyAction(5, &type, &f, &v, &n, &cn, &ct, &cb, down, up, &u11, &m, &ar, label, text, desc, &pa);
    EXPECT_EQ(type, 5);
    EXPECT_STREQ(down, "b0 40 7f ");
    EXPECT_STREQ(desc, "Sustain");
    EXPECT_EQ(live.KeyText(9)->Text(), "Kept");
    // The preset key loads its style as before the restart.
    TestCaptureClose();
    TestCaptureOpen();
    click(9);
    ASSERT_TRUE(GlobalStuff::OpenedStyleFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedStyleFile->Name(), "kept.prs");
    EXPECT_EQ(LiveGetTempo(), 96);
    EXPECT_EQ(live.Lyrics.Text(), "Verse");
}

// Keys given their actions through the assignment menu and its dialogs do the same after a restart.
TEST_F(LivePerformance, KeysAssignedInTheDialogsDoTheSameAfterARestart)
{
    Live& live = *Live::existing();
    const std::string style = homePath_ + "/preset.prs";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(styleFile_), QString::fromStdString(style)));
    ASSERT_EQ(SetVoiceName(140, "Organ"), 0);
    ASSERT_EQ(SetVoiceChannel(140, 0, 1, 0, 17, 0, 0, 100, 64, 0, 0, 0, 4), 0);
    // The menu as a contextual click opens it on the key; the act runs on the dialog once it is up.
    const auto assign = [&](int32_t key, int item, std::function<void()> act) {
        live.SelectedKey = key;
        std::array<char, 512> down{}, up{}, label{}, text{};
        std::array<char, 1024> description{};
        int32_t unused = 0;
        LiveGetKeyAction(key, &live.type1, &live.func, &live.voice, &live.note, &live.chordNote, &live.chordType,
                         &live.chordBass, down.data(), up.data(), &unused, &live.menu, &live.autoReturn, label.data(),
                         text.data(), description.data(), &live.paste);
        live.KeyLabel = label.data();
        live.KeyDescription = description.data();
        live.MidiDataDown = down.data();
        live.MidiDataUp = up.data();
        plat::MenuItem menu;
        live.BuildKeyMenu(menu);
        QTimer::singleShot(0, act);
        live.KeyMenuChosen(menu.Item(item));
    };
    assign(0, 0, [] {
        FunctionPicker& p = *FunctionPicker::existing();
        p.FunctionList.ListIndex(1); // variation up
        p.btnOK_Action();
    });
    assign(1, 1, [] {
        VoicePicker& p = *VoicePicker::existing();
        for (int r = 0; r < p.VoiceList.ListCount(); ++r)
            if (p.VoiceList.List(r) == "Organ") p.VoiceList.ListIndex(r);
        p.btnOK_Action();
    });
    assign(2, 2, [style] {
        PresetDefinition& p = *PresetDefinition::existing();
        p.Label.Text("Preset");
        p.lblFile.HelpTag(style);
        p.chkTempo.Value(true);
        p.txtTempo.Text("96");
        p.Lyrics.Text("Verse one");
        p.btnOK_Action();
    });
    assign(3, 3, [] {
        MenuDefinition& p = *MenuDefinition::existing();
        p.Label.Text("More");
        p.btnOK_Action();
    });
    assign(4, 4, [] {
        Chord& p = *Chord::existing();
        p.PopRoot.ListIndex(8); // G
        p.PopType.ListIndex(0);
        p.PopBass.ListIndex(0);
        p.btnOK_Action();
    });
    assign(5, 5, [] { NotePicker::existing()->NoteList_CellClick(64); });
    assign(6, 6, [] {
        MidiMessage& p = *MidiMessage::existing();
        p.Label.Text("Sus");
        p.MidiDataDown.Text("B0 40 7F");
        p.MidiDataUp.Text("B0 40 00");
        p.btnOK_Action();
    });
    EXPECT_EQ(live.KeyText(6)->Text(), "Sus");

    // What each key sends or does, before and after the restart.
    const auto played = [] {
        Live& live = *Live::existing(); // the window of the program running now
        std::vector<std::string> out;
        TestCaptureClose();
        TestCaptureOpen();
        for (int32_t key : {5, 6, 1}) {
            live.ProcessKey(0, key, 0);
            live.ProcessKey(0, key, 1);
        }
        for (int32_t i = 0; i < TestCaptureCount(); ++i) {
            uint8_t b[3];
            int32_t len = 0;
            TestCaptureGet(i, b, 3, &len, nullptr, nullptr);
            std::string m;
            for (int32_t j = 0; j < len; ++j)
                m += std::to_string(b[j]) + " ";
            out.push_back(m);
        }
        live.ProcessKey(0, 2, 0); // the preset: its style, tempo and text
        out.push_back(GlobalStuff::OpenedStyleFile ? GlobalStuff::OpenedStyleFile->Name() : "-");
        out.push_back(std::to_string(LiveGetTempo()) + " " + live.Lyrics.Text());
        live.ProcessKey(0, 4, 0); // the chord starts the accompaniment in G
        out.push_back(std::to_string(IsPlaying()));
        StopPlaying();
        for (int32_t key = 0; key <= 6; ++key)
            out.push_back(live.KeyText(key)->Text());
        return out;
    };
    const std::vector<std::string> before = played();
    ASSERT_GE(before.size(), 6u);
    EXPECT_EQ(before[before.size() - 10], "preset.prs");

    EXPECT_FALSE(app_->Event_CancelClose());
    app_->Event_Close();
    app_.reset();
    zel::destroyAllWindows();
    GlobalStuff::ResetToDefaults();
    app_ = std::make_unique<App>(1, bundletest::programFolder().toStdString());
    app_->Event_Open();
    ASSERT_NE(Live::existing(), nullptr);
    EXPECT_EQ(played(), before);
}

// The first start of the arranger: the bundled configuration gives the live window labelled keys, and pressing
// the computer key A (the chord key C) starts the band on the installed style.
TEST_F(LivePerformance, TheFirstStartsKeysAreLabelledAndAChordKeyStartsTheBand)
{
    Live& live = *Live::existing();
    live.Event_Activate();
    const std::pair<int, const char*> labels[] = {{43, "C"},
                                                  {44, "Dm"},
                                                  {49, "G7"},
                                                  {77, "Variation up"},
                                                  {75, "Variation down"},
                                                  {76, "Fill in"},
                                                  {74, "Intro / Ending"},
                                                  {26, "Tempo up"},
                                                  {56, "Drums on/off"},
                                                  {40, "Page down"},
                                                  {41, "Full size"}};
    for (const auto& [key, label] : labels)
        EXPECT_EQ(live.KeyText(key)->Text(), label) << "key " << key;
    ASSERT_EQ(IsPlaying(), 0);
    const int32_t code = GetKeyCode(43);
    ASSERT_GT(computerkeys::qtKeyOf(code), 0);
    computerkeys::press(code);
    ASSERT_TRUE(waitFor([] { return IsPlaying() == 1; }));
    computerkeys::release(code);
    // The band's notes reach the output.
    const auto notes = [] {
        int n = 0;
        for (int32_t i = 0; i < TestCaptureCount(); ++i) {
            uint8_t b[3] = {};
            int32_t len = 0;
            TestCaptureGet(i, b, 3, &len, nullptr, nullptr);
            if (len == 3 && (b[0] & 0xF0) == 0x90 && b[2] > 0) ++n;
        }
        return n;
    };
    EXPECT_TRUE(waitFor([&] { return notes() >= 4; })) << notes();
    EXPECT_TRUE(waitFor([&] { return live.ChordName.Text() == "C"; })) << live.ChordName.Text();
}

// The arrow block of the computer keyboard stands as on a keyboard: "Up" on the single key above "Left", "Down" and
// "Right", with the bundled functions of the song player's arrows; each arrow pressed on the keyboard (a key event
// through the window) plays the key drawn with its name.
TEST_F(LivePerformance, TheArrowKeysStandAsOnAKeyboardAndEachPlaysTheKeyDrawnForIt)
{
    Live& live = *Live::existing();
    live.Event_Activate();
    ASSERT_EQ(GlobalStuff::LiveUItype, 0);
    const std::pair<Qt::Key, const char*> arrows[] = {
        {Qt::Key_Up, "Up"}, {Qt::Key_Left, "Left"}, {Qt::Key_Down, "Down"}, {Qt::Key_Right, "Right"}};
    for (int k = 74; k <= 77; ++k)
        EXPECT_EQ(live.KeyChar(k)->Text(), arrows[k - 74].second) << k;
    const CShape &up = live.KeyShape[74], &left = live.KeyShape[75], &down = live.KeyShape[76],
                 &right = live.KeyShape[77];
    for (const CShape* below : {&left, &down, &right}) {
        EXPECT_GE(below->Top, up.Top + up.Height);
        EXPECT_EQ(below->Top, left.Top);
    }
    EXPECT_LT(left.Left + left.Width, down.Left);
    EXPECT_LT(down.Left + down.Width, right.Left);
    EXPECT_LT(std::abs(up.Left - down.Left), up.Width / 2); // above Down
    // The bundled key set: Up intro/ending, Left variation down, Down fill, Right variation up.
    const char* const bundled[] = {"Intro / Ending", "Variation down", "Fill in", "Variation up"};
    for (int k = 74; k <= 77; ++k)
        EXPECT_EQ(live.KeyText(k)->Text(), bundled[k - 74]) << k;

    // A note on each arrow key: the key event of each arrow plays the note of the key drawn with its name.
    for (int32_t k = 74; k <= 77; ++k)
        ASSERT_EQ(LiveSetKeyAction(k, 4, 0, 0, 60 + (k - 74), 0, 0, -1, "", "", 0, 0, "", ""), 0);
    live.DisplayKeyLabels();
    const auto played = [](bool on) {
        for (int32_t i = 0; i < TestCaptureCount(); ++i) {
            uint8_t b[3] = {};
            int32_t len = 0;
            TestCaptureGet(i, b, 3, &len, nullptr, nullptr);
            const bool isOn = (b[0] & 0xF0) == 0x90 && b[2] > 0;
            const bool isOff = (b[0] & 0xF0) == 0x80 || ((b[0] & 0xF0) == 0x90 && b[2] == 0);
            if (len == 3 && (on ? isOn : isOff)) return int(b[1]);
        }
        return -1;
    };
    QWindow* window = live.content()->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    for (const auto& [qtKey, name] : arrows) {
        int drawn = -1;
        for (int k = 74; k <= 77; ++k)
            if (live.KeyChar(k)->Text() == name) drawn = k;
        ASSERT_GE(drawn, 74) << name;
        TestCaptureClose();
        TestCaptureOpen();
        QTest::keyPress(window, qtKey);
        ASSERT_TRUE(waitFor([&] { return played(true) >= 0; })) << name;
        EXPECT_EQ(played(true), 60 + drawn - 74) << name;
        QTest::keyRelease(window, qtKey);
        ASSERT_TRUE(waitFor([&] { return played(false) >= 0; })) << name;
        EXPECT_EQ(played(false), 60 + drawn - 74) << name;
    }
}

// A function, a voice, a chord and a note given to keys through the dialogs (which pass no label) show their
// names on the keys, a check mark in the assignment menu and the function's description as the key's hint.
TEST_F(LivePerformance, KeysAssignedAFunctionVoiceChordOrNoteShowTheirNames)
{
    Live& live = *Live::existing();
    ASSERT_EQ(SetVoiceName(140, "Organ"), 0);
    ASSERT_EQ(SetVoiceChannel(140, 0, 1, 0, 17, 0, 0, 100, 64, 0, 0, 0, 4), 0);
    EXPECT_TRUE(checkedItems(20).empty());
    EXPECT_EQ(live.KeyText(20)->HelpTag(), "Right click to assign an action to a key.");
    // The picker fills its list with turns for the other threads: tempo up (29) is chosen once its row is there.
    std::function<void()> pickTempoUp;
    pickTempoUp = [&pickTempoUp] {
        FunctionPicker* p = FunctionPicker::existing();
        int row = -1;
        for (int r = 0; p && r < p->FunctionList.ListCount(); ++r)
            if (std::any_cast<int32_t>(p->FunctionList.RowTag(r)) == 29) row = r;
        if (row < 0) {
            QTimer::singleShot(5, pickTempoUp);
            return;
        }
        p->FunctionList.ListIndex(row);
        p->btnOK_Action();
    };
    assign(20, 0, pickTempoUp);
    assign(21, 1, [] {
        VoicePicker& p = *VoicePicker::existing();
        for (int r = 0; r < p.VoiceList.ListCount(); ++r)
            if (p.VoiceList.List(r) == "Organ") p.VoiceList.ListIndex(r);
        p.btnOK_Action();
    });
    assign(22, 4, [] {
        Chord& p = *Chord::existing();
        p.PopRoot.ListIndex(10); // A
        p.PopType.ListIndex(8);  // minor
        p.PopBass.ListIndex(0);
        p.btnOK_Action();
    });
    assign(23, 5, [] { NotePicker::existing()->NoteList_CellClick(64); });
    EXPECT_EQ(live.KeyText(20)->Text(), "Tempo up");
    EXPECT_EQ(live.KeyText(21)->Text(), "Organ");
    EXPECT_EQ(live.KeyText(22)->Text(), "Am");
    EXPECT_EQ(live.KeyText(23)->Text(), "E5");
    EXPECT_EQ(checkedItems(20), std::vector<std::string>{"Assign to Function..."});
    EXPECT_EQ(checkedItems(21), std::vector<std::string>{"Assign to Voice..."});
    EXPECT_EQ(checkedItems(22), std::vector<std::string>{"Assign to Chord..."});
    EXPECT_EQ(checkedItems(23), std::vector<std::string>{"Assign to Note..."});
    EXPECT_EQ(live.KeyText(20)->HelpTag(), "Raises the tempo by 5 beats a minute.");
    EXPECT_EQ(live.KeyText(21)->HelpTag(), "Multivoice");
    // The key does what its label says.
    const int32_t tempo = LiveGetTempo();
    live.ProcessKey(0, 20, 0);
    live.ProcessKey(0, 20, 1);
    EXPECT_EQ(LiveGetTempo(), tempo + 5);
}

// A whole performance: a style from the browser, chords from the MIDI input, variations and voices from keys,
// a recording, saved from the recordings dialog and played back through a preset key.
TEST_F(LivePerformance, APerformanceIsPlayedRecordedAndPlayedBack)
{
    Live& live = *Live::existing();
    loadStyleFromTheBrowser();
    // Chords from every channel below note 60; no live-control channel.
    ASSERT_EQ(SetPrefLiveControl(0, 0, 59, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(SetVoiceName(140, "Organ"), 0);
    ASSERT_EQ(SetVoiceChannel(140, 0, 1, 0, 17, 0, 0, 100, 64, 0, 0, 0, 4), 0);
    ASSERT_EQ(LiveSetKeyAction(6, 2, 0, 140, 60, 0, 0, -1, "", "", 0, 0, "Organ", ""), 0);
    ASSERT_EQ(LiveSetKeyAction(4, 1, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "Var up", ""), 0);
    LiveSetTempo(600);
    live.chkRecord.Value(true); // the check box's action switches recording on

    const auto chord = [](std::initializer_list<uint8_t> notes) {
        for (uint8_t n : notes) {
            const uint8_t on[] = {0x90, n, 90};
            TestMidiInput(on, 3);
        }
        for (uint8_t n : notes) {
            const uint8_t off[] = {0x80, n, 0};
            TestMidiInput(off, 3);
        }
    };
    // The engine reads the live input from the action thread's first poll on; this one need not wait for it.
    int32_t b = 0, refresh = 0, resume = 0, note = 0, released = 0;
    LiveGetActions(&b, &refresh, &resume, &note, &released);
    chord({48, 52, 55}); // C
    ASSERT_TRUE(waitFor([] { return IsPlaying() == 1; }));
    EXPECT_TRUE(waitFor([&] { return live.ChordName.Text() == "C"; })) << live.ChordName.Text();
    chord({43, 47, 50}); // G
    EXPECT_TRUE(waitFor([&] { return live.ChordName.Text() == "G"; })) << live.ChordName.Text();
    click(4);
    click(6);
    EXPECT_TRUE(waitFor([&] { return live.PartName.Text() == "Main B"; })) << live.PartName.Text();
    int32_t bar = 0, beat = 0;
    ASSERT_TRUE(waitFor([&] {
        LiveGetBarBeat(&bar, &beat);
        return bar >= 5 || IsPlaying() != 1;
    }));
    EXPECT_EQ(IsPlaying(), 1);
    // The voice key selected its program on its channel (stored from 0: 4 is the fifth).
    bool programSent = false;
    for (int32_t i = 0; i < TestCaptureCount(); ++i) {
        uint8_t b[3];
        int32_t len = 0;
        TestCaptureGet(i, b, 3, &len, nullptr, nullptr);
        programSent = programSent || (len == 2 && b[0] == 0xC4 && b[1] == 17);
    }
    EXPECT_TRUE(programSent);

    // Record off stops the accompaniment: the performance is a recording.
    live.chkRecord.Value(false);
    EXPECT_EQ(IsPlaying(), 0);
    LiveRecordings& dialog = LiveRecordings::instance();
    dialog.Event_Open();
    ASSERT_EQ(dialog.lstRecordings.ListCount(), 1);
    const std::string take = homePath_ + "/performance";
    plat::DialogScript::expectSaveFile(take);
    dialog.btnSave.Push();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(take + ".mid")));

    // A preset key plays it back; the playback-display thread follows it and lights the lamps.
    ASSERT_EQ(LiveSetPreset(7, 1, (take + ".mid").c_str(), 0, nullptr, "", 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100, 0,
                            100, 100, 100, 0, "Arial", 13, 1, "", 59, 0),
              0);
    TestCaptureClose();
    TestCaptureOpen();
    for (int i = 1; i <= 4; ++i)
        live.BeatDisplay(i)->FillColor(plat::RGB(0, 0, 0));
    click(7);
    EXPECT_EQ(GlobalStuff::liveFileType, 1);
    ASSERT_TRUE(GlobalStuff::OpenedMidiFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedMidiFile->Name(), "performance.mid");
    bool lit = false;
    int notes = 0;
    EXPECT_TRUE(waitFor([&] {
        for (int i = 1; i <= 4; ++i)
            lit = lit || live.BeatDisplay(i)->FillColor() != plat::RGB(0, 0, 0);
        notes = 0;
        for (int32_t i = 0; i < TestCaptureCount(); ++i) {
            uint8_t b[3];
            int32_t len = 0;
            TestCaptureGet(i, b, 3, &len, nullptr, nullptr);
            if (len == 3 && (b[0] & 0xF0) == 0x90 && b[2] > 0) ++notes;
        }
        return lit && notes >= 8;
    })) << notes;
    EXPECT_EQ(IsPlaying(), 1);
}

} // namespace
