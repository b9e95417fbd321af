// A song plays when asked and keeps playing: each edition started as its program starts, a song opened through
// the File menu, Play clicked through the window system while the window is not the active one and its activation
// delivered before or after the click, the "No audio device" notice shown and closed with its OK button, the
// window left for another program and clicked back. Only a switch to another of the program's views stops it.

#include "edition_start.h"

#include "core/ViewRegistry.h"
#include "karaoke/SeqKaraoke.h"
#include "live_view/Live.h"
#include "platform/Dialogs.h"
#include "sequencer/Sequencer.h"
#include "songsheet/Zel.h"
#include "support/SilentAudioOutput.h"
#include "support/WindowSystem.h"

#include "engine/tqseq.h"

#include <QWidget>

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
