// A song plays when asked and keeps playing: each edition started as its program starts, a song opened through
// the File menu, Play clicked through the window system while the window is not the active one and its activation
// delivered before or after the click, the "No audio device" notice shown and closed with its OK button, the
// window left for another program and clicked back. Only a switch to another of the program's views stops it. A band
// started in the live window or the loop window says once, as a song does, that no audio device was found.

#include "edition_start.h"

#include "core/ViewRegistry.h"
#include "fourth_edition/VortelPhone.h"
#include "karaoke/SeqKaraoke.h"
#include "live_view/Live.h"
#include "platform/Dialogs.h"
#include "sequencer/Sequencer.h"
#include "sequencer/computer_keys.h"
#include "songsheet/Zel.h"
#include "support/SilentAudioOutput.h"
#include "support/WindowSystem.h"

#include "engine/tqseq.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using editiontest::editionOf;
using editiontest::EditionStart;
using testsupport::activate;
using testsupport::clickThroughWindow;
using testsupport::runEventsUntil;

// A player as the user meets it: the window with its song opened, its Play button, and what it shows of the play.
struct Player
{
    const char* name;
    int edition;
    const char* windowItem; // the Window-menu item that shows it ("" for the edition's first window)
    const char* openItem;   // the File-menu item that opens its song
    const char* song;       // the song, in the edition's data folder
    std::function<plat::Window*()> window;
    std::function<plat::PushButton&(plat::Window&)> play;
    // How far the play has come, read from the window (grows while a song plays).
    std::function<int(plat::Window&)> progress;
};

int leadingNumber(const std::string& text)
{
    return std::atoi(text.c_str());
}

// The characters of the sheet coloured as sung.
int sungCharacters(Zel& w)
{
    int sung = 0;
    for (int i = 0; i < w.txtSong.Length(); ++i)
        if (w.txtSong.TextColorAt(i) == plat::Color::fromRgb(0xFF0000)) ++sung;
    return sung;
}

Player karaokePlayer(int edition, const char* windowItem, const char* song)
{
    return {"karaoke window",
            edition,
            windowItem,
            "FileOpenMidiFile",
            song,
            [] { return static_cast<plat::Window*>(SeqKaraoke::existing()); },
            [](plat::Window& w) -> plat::PushButton& { return static_cast<SeqKaraoke&>(w).btnPlay; },
            [](plat::Window& w) { return leadingNumber(static_cast<SeqKaraoke&>(w).lblBar.Text()); }};
}

Player sequencerPlayer()
{
    return {"sequencer", 1, "WindowSequencer", "FileOpenMidiFile", "MIDI files/Greensleeves.mid",
            [] { return static_cast<plat::Window*>(Sequencer::existing()); },
            [](plat::Window& w) -> plat::PushButton& { return static_cast<Sequencer&>(w).btnPlay; },
            // "bar:beat"
            [](plat::Window& w) {
                const std::string time = static_cast<Sequencer&>(w).lblTimeList.Text();
                const auto colon = time.find(':');
                return leadingNumber(time) * 100 +
                       (colon == std::string::npos ? 0 : leadingNumber(time.substr(colon + 1)));
            }};
}

Player songPlayer(int edition, const char* windowItem)
{
    return {"song player",
            edition,
            windowItem,
            "FileOpenSong",
            "Songs/Danny boy.sng",
            [] { return static_cast<plat::Window*>(Zel::existing()); },
            [](plat::Window& w) -> plat::PushButton& { return static_cast<Zel&>(w).btnPlay; },
            [](plat::Window& w) { return sungCharacters(static_cast<Zel&>(w)); }};
}

class PlayActivation : public EditionStart
{
  protected:
    void TearDown() override
    {
        other_.reset();
        EditionStart::TearDown();
    }

    // A fresh start of the player's edition with its window current and shown and its song opened.
    plat::Window& open(const Player& p)
    {
        start(p.edition);
        return showWithSong(p);
    }

    // The player's window made current and shown and its song opened, as the user does through the menus; the
    // synthesizer is not heard, as on a computer without a sound device.
    plat::Window& showWithSong(const Player& p)
    {
        if (*p.windowItem) EXPECT_TRUE(app_->handleMenu(p.windowItem));
        const std::string data = dataFolder(editionOf(p.edition)).toStdString();
        plat::DialogScript::expectOpenFile(data + p.song);
        EXPECT_TRUE(app_->handleMenu(p.openItem)) << coretest::readFile(data + "log.txt");
        plat::Window* w = p.window();
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(synthesizerNotHeard());
        return *w;
    }

    // The window of another program, in front.
    QWidget& otherProgram()
    {
        if (!other_) {
            other_ = std::make_unique<QWidget>();
            other_->setWindowTitle("another program");
            other_->resize(200, 100);
        }
        other_->show();
        EXPECT_TRUE(activate(other_.get()));
        return *other_;
    }

    // The built-in synthesizer started and listed as not heard.
    static bool synthesizerNotHeard()
    {
        MidiPortSendShort(0xC0, 0, 0); // starts the synthesizer if it is not running yet
        return runEventsUntil([] {
            int32_t index = 0;
            std::array<char, 512> name{};
            MidiPortGetNameDest(&index, name.data());
            return std::string(name.data()).find("(no audio device)") != std::string::npos;
        });
    }

    // The window says that the song plays and goes on: its button reads "Stop" and its display moves on.
    static ::testing::AssertionResult playsOn(const Player& p, plat::Window& w)
    {
        const int before = p.progress(w);
        runEventsUntil([&] { return p.play(w).Caption() != "Stop" || p.progress(w) > before; });
        if (p.play(w).Caption() != "Stop")
            return ::testing::AssertionFailure() << "the button reads \"" << p.play(w).Caption() << "\"";
        if (p.progress(w) <= before) return ::testing::AssertionFailure() << "the display stands at " << before;
        return ::testing::AssertionSuccess();
    }

    static ::testing::AssertionResult stopped(const Player& p, plat::Window& w)
    {
        if (!runEventsUntil([&] { return p.play(w).Caption() == "Play"; }))
            return ::testing::AssertionFailure() << "the button reads \"" << p.play(w).Caption() << "\"";
        return ::testing::AssertionSuccess();
    }

    static void clickPlay(const Player& p, plat::Window& w)
    {
        GlobalStuff::StopPlayingAndWaitTime = 0; // not a click right after a stop
        clickThroughWindow(p.play(w).widget());
    }

  private:
    std::unique_ptr<QWidget> other_;
};

} // namespace

// A fresh start: Play is clicked while another program is in front; the window system delivers the window's
// activation before the click (a desktop) or after it (a bare X server), and the "No audio device" notice comes
// up. The song plays through all of it: the notice closed with OK, the window left and clicked back.
TEST_F(PlayActivation, AFreshStartsFirstPlayPlaysWhateverTheActivationAndTheNotice)
{
    const Player players[] = {karaokePlayer(3, "", "MIDI files/jingle bells.mid"), songPlayer(4, ""),
                              sequencerPlayer()};
    const testsupport::SilentAudioOutput silent;
    for (const Player& p : players) {
        for (const bool activationFirst : {true, false}) {
            SCOPED_TRACE(std::string(p.name) + (activationFirst ? ", activation before the click" : ", after it"));
            plat::DialogScript::reset();
            plat::Window& w = open(p);
            ASSERT_EQ(p.play(w).Caption(), "Play");
            otherProgram();
            plat::DialogScript::showNotices(true);

            if (activationFirst) ASSERT_TRUE(activate(w.widget()));
            clickPlay(p, w);
            QMessageBox* notice = nullptr;
            ASSERT_TRUE(runEventsUntil([&] { return (notice = testsupport::shownMessageBox("No audio device")); }));
            if (!activationFirst) ASSERT_TRUE(activate(w.widget())); // asked for by the click, delivered after it
            EXPECT_TRUE(playsOn(p, w)) << "with the notice up";

            ASSERT_TRUE(testsupport::clickOk(notice));
            ASSERT_TRUE(activate(w.widget())); // the window system gives the activation back
            EXPECT_TRUE(playsOn(p, w)) << "after the notice was closed";

            otherProgram();
            EXPECT_TRUE(playsOn(p, w)) << "with another program in front";
            ASSERT_TRUE(activate(w.widget()));
            EXPECT_TRUE(playsOn(p, w)) << "after a click back into the window";

            clickPlay(p, w);
            EXPECT_TRUE(stopped(p, w)) << "Play, clicked again, stops";
            const auto shown = plat::DialogScript::shown();
            EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                    [](const plat::DialogRecord& r) {
                                        return r.text.find("No audio device") != std::string::npos;
                                    }),
                      1)
                << "the notice is told once";
            quit();
        }
    }
}

// While a song plays, its window left for another program and activated again keeps it playing; another of the
// program's views brought to the front stops it.
TEST_F(PlayActivation, OnlyASwitchToAnotherViewStopsThePlay)
{
    struct Case
    {
        Player player;
        const char* otherItem; // the Window-menu item of the other view
        zel::WindowCode otherView;
    };
    const Case cases[] = {
        {karaokePlayer(1, "WindowSeqKaraoke", "MIDI files/Greensleeves.mid"), "WindowSequencer",
         zel::WindowCode::Sequencer},
        {sequencerPlayer(), "WindowLive", zel::WindowCode::Live},
        {songPlayer(1, "WindowZel"), "WindowSequencer", zel::WindowCode::Sequencer},
    };
    const testsupport::SilentAudioOutput silent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player.name);
        start(c.player.edition);
        // The other view opened first, then the player made current and in front.
        EXPECT_TRUE(app_->handleMenu(c.otherItem));
        plat::Window* other = editiontest::openedWindowOfCode(c.otherView);
        ASSERT_NE(other, nullptr);
        plat::Window& w = showWithSong(c.player);
        ASSERT_TRUE(activate(w.widget()));
        clickPlay(c.player, w);
        ASSERT_TRUE(playsOn(c.player, w));

        otherProgram();
        ASSERT_TRUE(activate(w.widget()));
        EXPECT_TRUE(playsOn(c.player, w)) << "back from another program";

        ASSERT_TRUE(activate(other->widget()));
        EXPECT_TRUE(zel::isCurrentWindow(c.otherView));
        EXPECT_TRUE(stopped(c.player, w)) << "another view came to the front";
        EXPECT_EQ(IsPlaying(), 0);
        quit();
    }
}

// The karaoke player's playlist: its first song, started with the playlist's Play button, says once that no audio
// device was found, as a song started from the editor does; the songs play all the same.
TEST_F(PlayActivation, ThePlaylistsFirstSongSaysOnceThatNoAudioDeviceWasFound)
{
    const testsupport::SilentAudioOutput silent;
    start(3);
    const std::string data = dataFolder(editionOf(3)).toStdString();
    EXPECT_TRUE(app_->handleMenu("WindowPlaylist"));
    plat::DialogScript::expectOpenFile(data + "MIDI files/playlist.lst");
    EXPECT_TRUE(app_->handleMenu("FileOpenPlaylist"));
    SeqKaraoke* k = SeqKaraoke::existing();
    ASSERT_NE(k, nullptr);
    ASSERT_GT(k->PlayList.ListCount(), 2) << "the playlist holds songs";
    ASSERT_TRUE(synthesizerNotHeard());
    ASSERT_TRUE(activate(k->widget()));
    const auto notices = [] {
        const auto shown = plat::DialogScript::shown();
        return std::count_if(shown.begin(), shown.end(), [](const plat::DialogRecord& r) {
            return r.text.find("No audio device was found") != std::string::npos;
        });
    };
    for (int play = 1; play <= 2; ++play) {
        SCOPED_TRACE(play);
        GlobalStuff::StopPlayingAndWaitTime = 0;
        clickThroughWindow(k->btnPlayList.widget());
        EXPECT_TRUE(runEventsUntil([&] { return !k->lblBar.Text().empty(); })) << "the song plays";
        EXPECT_EQ(k->btnPlayList.Caption(), "Stop");
        EXPECT_EQ(notices(), 1) << "said at the first song only";
        GlobalStuff::StopPlayingAndWaitTime = 0;
        clickThroughWindow(k->btnPlayList.widget());
        EXPECT_TRUE(runEventsUntil([&] { return k->btnPlayList.Caption() == "Play"; }));
    }
    quit();
}

namespace {

// The live key 43, the computer key A: the chord C, which starts the band; the live key 44: the chord Dm.
constexpr int32_t kChordKeyC = 43;
constexpr int32_t kChordKeyDm = 44;

// A live key pressed as a computer key, through the keyboard poller as the keyboard does; then let go.
void pressLiveKeyDown(int32_t key)
{
    const int32_t code = GetKeyCode(key);
    ASSERT_GT(computerkeys::qtKeyOf(code), 0) << "key " << key;
    computerkeys::press(code);
    ASSERT_TRUE(runEventsUntil([code] { return GlobalStuff::LiveControlKeyDown.at(size_t(code)); })) << "key " << key;
}

void letGoLiveKey(int32_t key)
{
    computerkeys::release(GetKeyCode(key));
}

bool liveKeyHeld(int32_t key)
{
    return GlobalStuff::LiveControlKeyDown.at(size_t(GetKeyCode(key)));
}

// A live key typed on the keyboard: the window system gives its press, and once the live window holds it down its
// release, to the window that has the keyboard.
void typeLiveKey(int32_t key)
{
    const int qtKey = computerkeys::qtKeyOf(GetKeyCode(key));
    ASSERT_GT(qtKey, 0) << "key " << key;
    ASSERT_NE(QGuiApplication::focusWindow(), nullptr);
    QTest::keyPress(QGuiApplication::focusWindow(), Qt::Key(qtKey));
    EXPECT_TRUE(runEventsUntil([key] { return liveKeyHeld(key); })) << "key " << key << " does not reach the window";
    ASSERT_NE(QGuiApplication::focusWindow(), nullptr);
    QTest::keyRelease(QGuiApplication::focusWindow(), Qt::Key(qtKey));
    EXPECT_TRUE(runEventsUntil([key] { return !liveKeyHeld(key); })) << "key " << key << " let go";
}

void pressLiveKey(int32_t key)
{
    pressLiveKeyDown(key);
    letGoLiveKey(key);
    ASSERT_TRUE(runEventsUntil([key] { return !liveKeyHeld(key); })) << "key " << key;
}

// The beat lamp the live window lights (0 for none).
int litBeatLamp(Live& live)
{
    for (int i = 1; i <= 4; ++i)
        if (plat::OvalShape* lamp = live.BeatDisplay(i); lamp && lamp->FillColor() != plat::RGB(0, 0, 0)) return i;
    return 0;
}

// The characters of the loop window's chord sequence marked as played.
int playedChords(VortelPhone& w)
{
    int played = 0;
    for (int i = 0; i < w.txtChordsSequence.Length(); ++i)
        played += w.txtChordsSequence.BoldAt(i) ? 1 : 0;
    return played;
}

// A band as the user starts it: the edition's first window; the key pressed (or the button clicked) that starts
// the band, its letting go and whether the window still holds it down; what stops the band; what the window
// shows of it (changes while the band plays); and what the user plays on the window's keys while the band plays
// (none for a window without keys to play).
struct Band
{
    const char* name;
    int edition;
    std::function<plat::Window*()> window;
    std::function<void(plat::Window&)> press, letGo;
    std::function<bool()> held;
    std::function<void(plat::Window&)> stop;
    std::function<int(plat::Window&)> shown;
    std::function<void(plat::Window&)> playKeys;
};

int notHeardNotices()
{
    const auto shown = plat::DialogScript::shown();
    return int(std::count_if(shown.begin(), shown.end(), [](const plat::DialogRecord& r) {
        return r.text.find("No audio device was found") != std::string::npos;
    }));
}

} // namespace

// A fresh start of edition 1 or 2 without an audio device: the first band, started with the live window's chord
// key or the loop window's Play button, brings up the notice that the synthesizer plays without sound. The notice
// leaves the window the keyboard: the chord key let go and a further chord key typed with the notice up reach the
// live window. The band plays on with the notice up and after its OK. Stopped and started again, the band plays
// and nothing more is said.
TEST_F(PlayActivation, TheFirstBandOfTheLiveAndLoopWindowsSaysOnceThatNoAudioDeviceWasFound)
{
    const auto loopPlay = [](plat::Window& w) { clickThroughWindow(static_cast<VortelPhone&>(w).btnPlay.widget()); };
    const Band bands[] = {
        {"live window", 1, [] { return static_cast<plat::Window*>(Live::existing()); },
         [](plat::Window&) { pressLiveKeyDown(kChordKeyC); }, [](plat::Window&) { letGoLiveKey(kChordKeyC); },
         [] { return liveKeyHeld(kChordKeyC); },
         // Up: intro/ending; the band ends after its ending.
         [](plat::Window&) { pressLiveKey(74); }, [](plat::Window& w) { return litBeatLamp(static_cast<Live&>(w)); },
         [](plat::Window& w) {
             Live& live = static_cast<Live&>(w);
             typeLiveKey(kChordKeyDm);
             EXPECT_TRUE(runEventsUntil([&] { return live.ChordName.Text() == "Dm"; }))
                 << "the window shows the chord " << live.ChordName.Text();
         }},
        {"loop window", 2, [] { return static_cast<plat::Window*>(VortelPhone::existing()); }, loopPlay,
         [](plat::Window&) {}, [] { return false; }, loopPlay,
         [](plat::Window& w) { return playedChords(static_cast<VortelPhone&>(w)); }, nullptr},
    };
    const testsupport::SilentAudioOutput silent;
    for (const Band& b : bands) {
        SCOPED_TRACE(b.name);
        plat::DialogScript::reset();
        start(b.edition);
        plat::Window* w = b.window();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(synthesizerNotHeard());
        ASSERT_TRUE(activate(w->widget()));
        plat::DialogScript::showNotices(true);
        // The band plays while what the window shows of it moves on.
        const auto playsOn = [&] {
            const int before = b.shown(*w);
            return runEventsUntil([&] { return IsPlaying() != 1 || b.shown(*w) != before; }) && IsPlaying() == 1;
        };

        b.press(*w);
        QMessageBox* notice = nullptr;
        ASSERT_TRUE(runEventsUntil([&] { return (notice = testsupport::shownMessageBox("No audio device")); }))
            << "no notice; the engine plays " << IsPlaying();
        EXPECT_EQ(notice->text().toStdString().rfind("No audio device was found: the built-in synthesizer plays "
                                                     "without sound.",
                                                     0),
                  0u)
            << notice->text().toStdString();
        // Once the notice is on the screen, the keyboard is still the window's.
        EXPECT_TRUE(runEventsUntil([&] {
            return notice->windowHandle()->isExposed() && QGuiApplication::focusWindow() == w->widget()->windowHandle();
        })) << (QApplication::activeWindow() == notice ? "the notice took the keyboard"
                                                       : "the window lost the keyboard");
        b.letGo(*w);
        EXPECT_TRUE(runEventsUntil([&] { return !b.held(); })) << "the key let go reaches the window";
        if (b.playKeys) b.playKeys(*w);
        EXPECT_TRUE(playsOn()) << "with the notice up";
        ASSERT_EQ(testsupport::shownMessageBox("No audio device"), notice) << "the notice waits for its OK";
        ASSERT_TRUE(testsupport::clickOk(notice));
        ASSERT_TRUE(activate(w->widget()));
        EXPECT_TRUE(playsOn()) << "after the notice was closed";

        b.stop(*w);
        ASSERT_TRUE(runEventsUntil([] { return IsPlaying() == 0; })) << "the band stops";
        b.press(*w);
        b.letGo(*w);
        EXPECT_TRUE(runEventsUntil([&] { return !b.held(); }));
        EXPECT_TRUE(playsOn()) << "the second band";
        EXPECT_TRUE(playsOn()) << "the second band, a while later";
        EXPECT_EQ(testsupport::shownMessageBox("No audio device"), nullptr) << "a second notice is up";
        EXPECT_EQ(notHeardNotices(), 1) << "the notice is told once";
        b.stop(*w);
        ASSERT_TRUE(runEventsUntil([] { return IsPlaying() == 0; }));
        quit();
    }
}
