// The sequencer and the song views act on the song they show, whatever another window did with a sequence of
// its own (the song player's sheet, the style editor's track, the loop window's loops) and however it ended.

#include "app_test_support.h"
#include "core/core_test_support.h"

#include "app/App.h"
#include "core/MenuBar1.h"
#include "core/ViewRegistry.h"
#include "event_list/SeqEventList.h"
#include "fourth_edition/VortelPhone.h"
#include "piano_roll/SeqRoll.h"
#include "sequencer/Sequencer.h"
#include "shell/AppCommands.h"
#include "songsheet/Zel.h"
#include "style_editor/StyleEditor.h"
#include "support/TestData.h"
#include "support/WindowSystem.h"

#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "platform/Dialogs.h"
#include "platform/Menu.h"
#include "platform/System.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using apptest::configurationNaming;
using testsupport::runEventsUntil;

constexpr const char* kSong = "midi/Schubert_Standchen.mid"; // flute on 1, guitars on 2 and 3

class SongViewsSong : public coretest::CoreTest
{
  protected:
    void TearDown() override
    {
        TestCaptureClose();
        if (app_) {
            StopPlaying();
            runEventsUntil([] { return !GlobalStuff::bZelPlaying && !GlobalStuff::bSequencerPlaying; });
            app_.reset();
        }
        zel::destroyAllWindows();
        CoreTest::TearDown();
    }

    // An edition started as the program starts it, the live window stored as the current one; for edition 2 the
    // loops file holds sequence 96 as it stands.
    void start(int edition = 1)
    {
        const std::string data = homePath_ + "/Documents/" + (edition == 1 ? "Varnolo v12.2/" : "Vortelan v1.0/");
        QDir().mkpath(QString::fromStdString(data));
        QFile f(QString::fromStdString(data + (edition == 1 ? "vrn.cfg" : "vor.cfg")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string image = configurationNaming(zel::WindowCode::Live);
        f.write(image.data(), qint64(image.size()));
        f.close();
        if (edition == 2)
            ASSERT_TRUE(GlobalStuff::SaveMidiFile(plat::FolderItem::FromPath(data + "midiloops.mid"), 96));
        app_ = std::make_unique<App>(edition);
        _ApplicationAddMenuHandlers(*app_);
        app_->Event_Open();
        plat::DialogScript::reset();
    }

    // The window made the active one by the window system, as a click on it does.
    static void activate(plat::Window& w) { ASSERT_TRUE(testsupport::activate(w.widget())); }

    // A copy of the real song where the user keeps it: its path.
    std::string userCopy(const std::string& name)
    {
        const std::string path = homePath_ + "/" + name;
        EXPECT_TRUE(QFile::copy(QString::fromStdString(zeltest::testDataPath(kSong)), QString::fromStdString(path)));
        return path;
    }

    // Window > Sequencer > Main/Recorder, and the song opened there with Ctrl+O.
    Sequencer& sequencerWithSong(const std::string& path)
    {
        EXPECT_TRUE(app_->handleMenu("WindowSequencer"));
        Sequencer& s = *Sequencer::existing();
        activate(s);
        plat::DialogScript::expectOpenFile(path);
        QTest::keyClick(s.widget(), Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(plat::DialogScript::pending(), 0u) << "the open dialog was shown";
        plat::DialogScript::reset();
        return s;
    }

    // What the sequencer's channel grid shows in the events cell of a channel (from its last paint).
    static std::string eventsCell(Sequencer& s, int channel)
    {
        return s.SeqView.Element(11 * (channel + 1) + 5)->caption;
    }

    // What Ctrl+S writes of the song the sequencer shows: the bytes of its file after the save.
    std::string savedByCtrlS(Sequencer& s, const std::string& path)
    {
        const size_t before = plat::DialogScript::shown().size();
        QTest::keyClick(s.widget(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(plat::DialogScript::shown().size(), before) << "a save without a question";
        return coretest::readFile(path);
    }

    std::unique_ptr<App> app_;
};

// Whether two files' bytes are the same; where they part when they are not.
::testing::AssertionResult sameBytes(const std::string& got, const std::string& expected)
{
    if (got == expected) return ::testing::AssertionSuccess();
    const auto apart = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure() << "a file of " << got.size() << " bytes where " << expected.size()
                                         << " were expected, different from byte " << (apart.first - got.begin());
}

} // namespace

// The steps a musician took: a song opened in the sequencer, Play on the song player's empty sheet, both message
// boxes answered, back to the sequencer, Ctrl+S and Save As. The song's file is as the program writes the song it
// opened, byte for byte.
TEST_F(SongViewsSong, ThePlayOfAnEmptySongSheetLeavesTheSequencerOnItsSong)
{
    if (!zeltest::findTestData(kSong)) GTEST_SKIP() << "test data missing";
    start();
    const std::string path = userCopy("Serenade.mid");
    Sequencer& sequencer = sequencerWithSong(path);
    ASSERT_TRUE(runEventsUntil([&] { return eventsCell(sequencer, 0) != "0" && !eventsCell(sequencer, 0).empty(); }));
    const std::string songEvents = eventsCell(sequencer, 0);
    const std::string song = savedByCtrlS(sequencer, path);
    ASSERT_GT(song.size(), 10000u);

    // Window > the song player: an empty sheet; Play; OK to whatever it says.
    ASSERT_TRUE(app_->handleMenu("WindowZel"));
    Zel& player = *Zel::existing();
    activate(player);
    ASSERT_EQ(player.txtSong.Text(), "");
    ASSERT_EQ(player.txtTempo.Text(), "");
    for (int i = 0; i < 3; ++i)
        plat::DialogScript::expectMessage("OK");
    GlobalStuff::StopPlayingAndWaitTime = 0;
    QTest::mouseClick(player.btnPlay.widget(), Qt::LeftButton);
    // The live window shows what the engine has to say at its next look; the look made here.
    GlobalStuff::DisplayMessageIfAny();
    std::vector<std::string> told;
    for (const auto& shown : plat::DialogScript::shown())
        told.push_back(shown.text);
    EXPECT_EQ(told, std::vector<std::string>{"No style is chosen for this song."})
        << "the real reason, and nothing of a tempo the empty field does not give";
    EXPECT_EQ(player.btnPlay.Caption(), "Play");
    plat::DialogScript::reset();

    // Back to the sequencer: it shows the song, its Undo is the song's, and Ctrl+S and Save As write it.
    activate(sequencer);
    EXPECT_TRUE(runEventsUntil([&] { return eventsCell(sequencer, 0) == songEvents; }))
        << "the channel grid shows " << eventsCell(sequencer, 0) << " events on channel 1, not " << songEvents;
    EXPECT_EQ(sequencer.Title(), "Sequencer Main/Recorder View - Serenade.mid");
    AppCommands::EnableMenuItems();
    EXPECT_EQ(MenuItemNamed("EditUndo").Text(), "Undo ");
    EXPECT_TRUE(sameBytes(savedByCtrlS(sequencer, path), song));
    const std::string copy = homePath_ + "/Serenade copy.mid";
    plat::DialogScript::expectSaveFile(copy);
    QTest::keyClick(sequencer.widget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(plat::DialogScript::pending(), 0u);
    EXPECT_TRUE(sameBytes(coretest::readFile(copy), song));
}

namespace {

// A way into another window's own sequence and out of it again.
struct WayOut
{
    const char* what;
    std::function<void()> enterAndLeave;
};

} // namespace

// Each window that gives the song views a sequence of its own, left by each way out: afterwards the sequencer
// shows its song under its name, and Ctrl+S writes that song to its file (and nothing over another file).
TEST_F(SongViewsSong, EveryWayOutOfAnotherWindowsSequenceGivesTheSequencerItsSongBack)
{
    if (!zeltest::findTestData(kSong) || !zeltest::findTestData("styles/LingusFunk.S066.sty") ||
        !zeltest::findTestData("midi/test.mid"))
        GTEST_SKIP() << "test data missing";
    TestCaptureOpen();
    start();
    const std::string path = userCopy("Serenade.mid");
    const std::string style = homePath_ + "/Funk.sty";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(zeltest::testDataPath("styles/LingusFunk.S066.sty")),
                            QString::fromStdString(style)));
    Sequencer& sequencer = sequencerWithSong(path);
    ASSERT_TRUE(runEventsUntil([&] { return eventsCell(sequencer, 0) != "0" && !eventsCell(sequencer, 0).empty(); }));
    const std::string songEvents = eventsCell(sequencer, 0);
    const std::string song = savedByCtrlS(sequencer, path);

    ASSERT_TRUE(app_->handleMenu("WindowZel"));
    Zel& player = *Zel::existing();
    // The song player in front, a sheet of two bars in the given style ready to play.
    const auto playerWithSheet = [&](const std::string& sheetStyle) {
        activate(player);
        player.songStyleName = sheetStyle;
        player.txtTempo.Text("240");
        player.txtSong.Text(".C   |G   |");
        player.txtSong.SelStart(0);
        player.bSongIsDirty = false;
        GlobalStuff::StopPlayingAndWaitTime = 0;
    };
    const auto clickPlay = [&] { QTest::mouseClick(player.btnPlay.widget(), Qt::LeftButton); };
    const auto ended = [&] { return player.btnPlay.Caption() == "Play" && !GlobalStuff::bZelPlaying; };
    std::string exported;
    // The style editor in front with a style, a track of its first variation handed to a sequence view.
    const auto trackIn = [&](const char* view) -> plat::Window* {
        EXPECT_TRUE(app_->handleMenu("WindowStyle"));
        StyleEditor& editor = *StyleEditor::existing();
        activate(editor);
        int32_t id = 0;
        GlobalStuff::LoadStyle(plat::FolderItem::FromPath(style), id, -1, -1, "");
        EXPECT_EQ(id, 0);
        GlobalStuff::CurrentStyleId = 0;
        editor.ShowStyle();
        if (editor.bSimple) editor.btnAdvanced.Push();
        for (int32_t track = 8; track < 16 && !GlobalStuff::bEditStyleTrack; ++track) {
            editor.lblTrackNr_MouseDown(track);
            plat::MenuItem item(view);
            editor.SeqView_ContextualMenuAction(item);
        }
        EXPECT_TRUE(GlobalStuff::bEditStyleTrack) << "a track is edited in the " << view;
        return std::string(view) == "Event List" ? static_cast<plat::Window*>(SeqEventList::existing())
                                                 : static_cast<plat::Window*>(SeqRoll::existing());
    };

    const WayOut ways[] = {
        {"song player: a play that cannot start (no style)",
         [&] {
             playerWithSheet("");
             plat::DialogScript::expectMessage("OK");
             clickPlay();
             EXPECT_TRUE(ended());
         }},
        {"song player: a play that ends by itself",
         [&] {
             playerWithSheet(style);
             clickPlay();
             EXPECT_EQ(player.btnPlay.Caption(), "Stop");
             EXPECT_TRUE(runEventsUntil(ended));
         }},
        {"song player: a play stopped",
         [&] {
             playerWithSheet(style);
             clickPlay();
             EXPECT_TRUE(runEventsUntil([] { return GlobalStuff::bZelPlaying; }));
             GlobalStuff::StopPlayingAndWaitTime = 0;
             clickPlay();
             EXPECT_TRUE(runEventsUntil(ended));
         }},
        {"song player: the sequencer made current during a play",
         [&] {
             playerWithSheet(style);
             clickPlay();
             EXPECT_TRUE(runEventsUntil([] { return GlobalStuff::bZelPlaying; }));
         }},
        {"song player: a tempo typed while nothing plays",
         [&] {
             playerWithSheet(style);
             player.txtTempo.SetFocus();
             ASSERT_TRUE(runEventsUntil([&] { return QApplication::focusWidget() == player.txtTempo.widget(); }));
             QTest::keyClick(player.txtTempo.widget(), Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(player.txtTempo.widget(), "90");
             QTest::keyClick(player.txtTempo.widget(), Qt::Key_Return);
             EXPECT_EQ(player.txtTempo.Text(), "90");
         }},
        {"song player: Export MIDI File cancelled",
         [&] {
             playerWithSheet(style);
             plat::DialogScript::expectCancel();
             EXPECT_TRUE(app_->handleMenu("FileExportMidiFile"));
         }},
        {"song player: Export MIDI File written",
         [&] {
             playerWithSheet(style);
             plat::DialogScript::expectSaveFile(homePath_ + "/Sheet.mid");
             EXPECT_TRUE(app_->handleMenu("FileExportMidiFile"));
             exported = coretest::readFile(homePath_ + "/Sheet.mid");
             EXPECT_EQ(exported.substr(0, 4), "MThd");
         }},
        {"song player: Import MIDI File",
         [&] {
             playerWithSheet(style);
             plat::DialogScript::expectOpenFile(zeltest::testDataPath("midi/test.mid"));
             EXPECT_TRUE(app_->handleMenu("FileImportMidiFile"));
         }},
        {"style editor: a track edited in the event list, the list closed",
         [&] {
             plat::Window* list = trackIn("Event List");
             ASSERT_NE(list, nullptr);
             list->Close();
             EXPECT_FALSE(GlobalStuff::bEditStyleTrack);
         }},
        {"style editor: a track edited in the piano roll, the sequencer made current",
         [&] { ASSERT_NE(trackIn("Piano Roll"), nullptr); }},
    };
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.what);
        // Each way from the song as it was opened, in the sequencer in front.
        activate(sequencer);
        ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(zeltest::testDataPath(kSong)), 0));
        GlobalStuff::OpenedMidiFile = plat::FolderItem::FromPath(path);
        GlobalStuff::DisplaySequencerWindow(nullptr);
        exported.clear();
        plat::DialogScript::reset();
        way.enterAndLeave();
        activate(sequencer);
        EXPECT_FALSE(GlobalStuff::bEditStyleTrack);
        EXPECT_TRUE(runEventsUntil([&] { return eventsCell(sequencer, 0) == songEvents; }, 5000))
            << "the channel grid shows " << eventsCell(sequencer, 0) << " events on channel 1, not " << songEvents;
        EXPECT_EQ(sequencer.Title(), "Sequencer Main/Recorder View - Serenade.mid");
        EXPECT_TRUE(sameBytes(savedByCtrlS(sequencer, path), song));
        if (!exported.empty())
            EXPECT_TRUE(sameBytes(coretest::readFile(homePath_ + "/Sheet.mid"), exported)) << "the export stays";
    }
}

// The loop window's loops, edited in the sequence views, left by the loop window made current again, also after a
// Save As of the loops there: the sequencer then shows its song and Ctrl+S writes it; the loops' file keeps the
// loops.
TEST_F(SongViewsSong, LeavingTheLoopsGivesTheSequencerItsSongBack)
{
    if (!zeltest::findTestData(kSong)) GTEST_SKIP() << "test data missing";
    // A piano loop on channel 1.
    SmfInit(96);
    ASSERT_GE(SmfAddEventNoPointer(96, 0, 6, 0, 0, 0, "Keys"), 100);
    ASSERT_GE(SmfAddEventNoPointer(96, 0, 0xC0, 5, 0, 0, ""), 100);
    ASSERT_GE(SmfAddEventNoPointer(96, 0, 0x90, 60, 80, 0, ""), 100);
    start(2);
    VortelPhone& loopWindow = *VortelPhone::existing();
    const std::string path = userCopy("Serenade.mid");
    Sequencer* sequencer = &sequencerWithSong(path);
    ASSERT_TRUE(runEventsUntil([&] { return eventsCell(*sequencer, 0) != "0" && !eventsCell(*sequencer, 0).empty(); }));
    const std::string songEvents = eventsCell(*sequencer, 0);
    const std::string song = savedByCtrlS(*sequencer, path);
    const std::string loopsCopy = homePath_ + "/Loops copy.mid";
    std::string loopsSaved;

    // The loop of the window's first row opened in the event list.
    const auto editLoop = [&]() -> SeqEventList& {
        activate(loopWindow);
        PopUpMenuTq& row = *loopWindow.popChannelInstrument(0);
        for (int32_t i = 0; i < row.ListCount(); ++i)
            if (VortelPhone::TagOf(row, i) >= 0 && VortelPhone::TagOf(row, i) <= 9999) row.ListIndex(i);
        loopWindow.btnEdit(0)->Push();
        EXPECT_TRUE(VortelPhone::LoopEditing());
        SeqEventList& list = *SeqEventList::existing();
        activate(list);
        return list;
    };
    const WayOut ways[] = {
        {"loop window: a loop edited, the loop window made current",
         [&] {
             editLoop();
             activate(loopWindow);
         }},
        {"loop window: a loop edited and saved as a new loops file, the loop window made current",
         [&] {
             SeqEventList& list = editLoop();
             plat::DialogScript::expectSaveFile(loopsCopy);
             QTest::keyClick(list.widget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
             loopsSaved = coretest::readFile(loopsCopy);
             ASSERT_EQ(loopsSaved.substr(0, 4), "MThd");
             // The list still shows the loops: Ctrl+S there writes them again.
             QTest::keyClick(list.widget(), Qt::Key_S, Qt::ControlModifier);
             EXPECT_TRUE(sameBytes(coretest::readFile(loopsCopy), loopsSaved)) << "the loops' file holds the loops";
             activate(loopWindow);
         }},
    };
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.what);
        plat::DialogScript::reset();
        way.enterAndLeave();
        EXPECT_FALSE(VortelPhone::LoopEditing());
        // The loop window closed the sequence views; Window > Sequencer opens the sequencer again.
        ASSERT_TRUE(app_->handleMenu("WindowSequencer"));
        sequencer = Sequencer::existing();
        activate(*sequencer);
        EXPECT_TRUE(runEventsUntil([&] { return eventsCell(*sequencer, 0) == songEvents; }, 5000))
            << "the channel grid shows " << eventsCell(*sequencer, 0) << " events on channel 1, not " << songEvents;
        EXPECT_EQ(sequencer->Title(), "Sequencer Main/Recorder View - Serenade.mid");
        EXPECT_TRUE(sameBytes(savedByCtrlS(*sequencer, path), song));
        if (!loopsSaved.empty())
            EXPECT_TRUE(sameBytes(coretest::readFile(loopsCopy), loopsSaved)) << "the loops' file holds the loops";
    }
}
