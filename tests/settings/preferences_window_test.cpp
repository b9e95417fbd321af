// The settings window as a whole: the tabs each edition keeps, the fill from the engine and the program's
// settings, Exit's engine writes inside one block of MIDI input, and the backup of the configuration.

#include "settings_test_support.h"

#include "core/Errors.h"
#include "instruments/KeyName.h"
#include "live_view/Live.h"
#include "platform/System.h"
#include "remote/Ghost.h"

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include <filesystem>

using namespace settingstest;
using namespace GlobalStuff;

namespace {

// One case of the tab test: an edition number and the captions expected in it, from left to right.
struct EditionTabs
{
    int32_t edition;
    std::vector<std::string> tabs;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const EditionTabs& e, std::ostream* os)
{
    *os << "edition " << e.edition;
}

class PreferencesTabs : public SettingsTest, public ::testing::WithParamInterface<EditionTabs>
{
};

} // namespace

TEST_P(PreferencesTabs, EachEditionKeepsItsTabs)
{
    // The edition has to be set before the window is first asked for, because the tabs are chosen
    // while it is built.
    edition(GetParam().edition);
    Preferences& p = Preferences::instance();
    EXPECT_EQ(tabCaptions(p), GetParam().tabs);
    EXPECT_TRUE(p.TabPanel1.Visible());
    EXPECT_EQ(p.TabPanel1.Value(), 0);
    // isHidden() tells whether a widget was hidden explicitly. isVisible() would be false for
    // every control here, since the window itself is not shown.
    EXPECT_FALSE(p.popMidiOut.widget()->isHidden()) << "the first page's controls show";
    EXPECT_TRUE(p.chkRemote.widget()->isHidden()) << "another page's controls do not";
    EXPECT_FALSE(p.Visible()) << "the caller shows the window modally";
    EXPECT_EQ(p.Title(), "Preferences");
    EXPECT_EQ(p.Width(), 838);
    EXPECT_EQ(p.Height(), 446);
    // The per-edition single controls.
    const int32_t e = GetParam().edition;
    // In edition 1 the button shows only while the channel rows are hidden, so the expected value
    // is taken from the first channel label.
    EXPECT_EQ(p.btnAdvanced.Visible(), e == 1 && !p.lblChannel(0)->Visible());
    EXPECT_EQ(p.chkDirectTouch.Visible(), e == 1);
    EXPECT_EQ(p.chkStyleList.Visible(), e == 1);
    EXPECT_EQ(p.popSynthCompatibility.Visible(), e == 1 || e == 4);
    EXPECT_EQ(p.txtGmMsb.Visible(), e == 1 || e == 4);
    EXPECT_EQ(p.optChordsInXf.Visible(), e != 4);
    EXPECT_EQ(p.optChordsInMarkers.Visible(), e != 4);
    EXPECT_EQ(p.chkStopInBetween.Visible(), e == 3);
    EXPECT_EQ(p.btnSave.HelpTag(), e == 3 ? "Save all current preferences to a file."
                                          : "Save all current preferences (except the voicelist) to a file. ");
}

INSTANTIATE_TEST_SUITE_P(Editions, PreferencesTabs,
                         ::testing::Values(EditionTabs{1,
                                                       {"MIDI Ports", "Live Control", "Sound Control", "Karaoke",
                                                        "Remote", "MIDI Files", "Voice List", "Keyboard"}},
                                           EditionTabs{2, {"MIDI Ports", "MIDI Files", "Voice List", "Keyboard"}},
                                           EditionTabs{3, {"MIDI Ports", "Karaoke", "Remote", "MIDI Files"}},
                                           EditionTabs{4, {"MIDI Ports", "Remote", "MIDI Files"}}),
                         [](const ::testing::TestParamInfo<EditionTabs>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // suffix is built from the number, such as Edition3.
                             return "Edition" + std::to_string(info.param.edition);
                         });

TEST_F(SettingsTest, TheMidiPortsTabListsTheEnginesPortsWithTheBuiltInSynthesizerFirst)
{
    edition(4);
    // In order: output 0, compatibility row 1, bank 5/9, master 0 and two values that go with
    // them. Compatibility and bank are not 0, so a fill that leaves its fields untouched is
    // noticed.
    SetPrefMidiDevices(0, 1, 5, 9, 0, 0);
    Preferences& p = Preferences::instance();
    ASSERT_GE(p.popMidiOut.ListCount(), 1);
    EXPECT_EQ(p.popMidiOut.List(0), "Built-in synthesizer");
    // Every destination of the engine, in its order, in popMidiOut and each channel's pop-up, tagged by index.
    for (int32_t i = 0; i < p.popMidiOut.ListCount(); ++i) {
        // The port call takes the index by pointer and may overwrite it, so it gets a copy and the
        // loop counter stays intact.
        int32_t index = i;
        char name[512] = {};
        MidiPortGetNameDest(&index, name);
        ASSERT_EQ(index, i);
        EXPECT_EQ(p.popMidiOut.List(i), name);
        // any_cast throws unless the tag holds exactly an int32_t, so this checks the type of the
        // tag as well as its value.
        EXPECT_EQ(std::any_cast<int32_t>(p.popMidiOut.RowTag(i)), i);
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(p.popMidiOutChannel(c)->List(i), name);
    }
    // Asks for the destination just after the last row. The engine answers by setting the index to
    // -1, which proves that the list was not cut short.
    int32_t end = p.popMidiOut.ListCount();
    char name[512] = {};
    MidiPortGetNameDest(&end, name);
    EXPECT_EQ(end, -1) << "the list holds every destination";
    // Sources: one checked row per source, the master list "None" then the sources.
    EXPECT_EQ(p.popMidiMaster.ListCount(), p.lstMidiIn.ListCount() + 1);
    EXPECT_EQ(p.popMidiMaster.List(0), "None");
    // The six values.
    EXPECT_EQ(p.popMidiOut.ListIndex(), 0);
    EXPECT_EQ(p.popSynthCompatibility.ListIndex(), 1);
    EXPECT_EQ(p.popSynthCompatibility.List(2), "Identical");
    EXPECT_EQ(p.txtGmMsb.Text(), "5");
    EXPECT_EQ(p.txtGmLsb.Text(), "9");
    EXPECT_EQ(p.popMidiMaster.ListIndex(), 0);
    EXPECT_FALSE(p.MidiChanged) << "the fill's own text changes are no change of the user";
    // All channels on the built-in synthesizer: the simple view, channel rows laid out in two columns.
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(p.popMidiOutChannel(c)->ListIndex(), 0);
        EXPECT_FALSE(p.popMidiOutChannel(c)->Visible());
        EXPECT_EQ(p.lblChannel(c)->Text(), std::to_string(c + 1) + ":");
        // Eight channels to a column, 30 pixels apart: c = 7 is at 315/363, c = 8 starts the
        // second column at 575/153. Each label stands 25 pixels left of its pop-up.
        EXPECT_EQ(p.popMidiOutChannel(c)->Left(), c < 8 ? 315 : 575);
        EXPECT_EQ(p.popMidiOutChannel(c)->Top(), 153 + 30 * (c % 8));
        EXPECT_EQ(p.lblChannel(c)->Left(), c < 8 ? 290 : 550);
    }
}

TEST_F(SettingsTest, TheFillShowsTheProgramsSettingsOnEveryTab)
{
    edition(1);
    // Values are picked to be told apart: 10 and 50 are the first and last controller defaults, 91
    // the loudness velocity, 77 the harmony percentage. The 0 after 91 turns on chords in markers,
    // and the closing 1 and 0 are file type and subtype.
    SetPrefAdvanced(10, 20, 30, 40, 50, 1, 90, 91, 0, 77, 1, 0);
    readAdvanced();
    // The seventh and eighth values are switches, set to 1 and 2 to show that 2 does not count as
    // on. The sixth, 9, has no control that is checked here.
    SetPrefLiveControl(4, 3, 60, 0, 61, 9, 1, 2, 1, 5, 130, 3, 12);
    // The outer spaces are there to be trimmed: the pop-up must offer "Sans".
    SaveFontName = "  Sans  ";
    SaveFontSize = 48;
    KaraokeFontNameEditor = "Courier New";
    KaraokeFontSizeEditor = 14;
    KaraokeOutlineThickness = 2;
    KaraokeWallpaper = 8;
    KaraokeColorLyrics = plat::RGB(1, 2, 3);
    SaveSubtitles = true;
    bPauseDrumloop = false;
    SaveRightToLeft = true;
    SaveUnicode = true;
    KaraokeLyricsType = 1;
    KaraokeLinefeedType = 4;
    KaraokeNewVerseType = 2;
    KaraokeSongDelay = 7;
    bRemoteEnabled = true;
    bStyleList = true;
    // The link listens, as the start-up left it (on any free port: tests run side by side).
    Ghost& link = Ghost::instance();
    // Port 0 lets the system choose a free port, so the real number has to be read back with
    // LocalPort().
    link.TCPReceive.Port = 0;
    link.RemoteConnectionOpen();
    ASSERT_TRUE(link.TCPReceive.IsListening());
    // Kept to show that the fill leaves the link alone: ticking the check box must not run the
    // handler that opens it, and a new listener on port 0 would normally get another number.
    const int port = link.TCPReceive.LocalPort();

    Preferences& p = Preferences::instance();
    // Sound Control and MIDI Files.
    EXPECT_EQ(p.txtCtrlDefault1.Text(), "10");
    EXPECT_EQ(p.txtCtrlDefault93.Text(), "50");
    EXPECT_EQ(p.popLoudnessCorrection.ListIndex(), 1);
    EXPECT_EQ(p.txtLoudnessVelocity.Text(), "91");
    EXPECT_EQ(p.txtHarmonyVelocityPercentage.Text(), "77");
    EXPECT_TRUE(p.optChordsInMarkers.Value());
    EXPECT_EQ(p.popMidiFileType.ListIndex(), 1);
    EXPECT_TRUE(p.popMidiFileSubType.Visible());
    EXPECT_EQ(p.popMidiFileSubType.ListIndex(), 0) << "the stored subtype replaces the handler's choice";
    // Live Control.
    EXPECT_EQ(p.popChordRecognition.ListIndex(), 4);
    EXPECT_EQ(p.popChordChannel.ListIndex(), 3);
    EXPECT_FALSE(p.popHighestChordKey.Enabled()) << "a chord channel disables the highest chord key";
    EXPECT_EQ(p.popHighestChordKey.ListIndex(), 60);
    EXPECT_EQ(p.PopSplit.ListIndex(), 61);
    // One row more than the 128 of popHighestChordKey.
    EXPECT_EQ(p.PopSplit.ListCount(), 129);
    EXPECT_TRUE(p.checkConfirmRestart.Value());
    EXPECT_FALSE(p.checkTouchSensitiveVariations.Value()) << "only 1 is on";
    EXPECT_EQ(LiveUItype, 1);
    EXPECT_EQ(LiveUIActivation, 130);
    EXPECT_EQ(p.popActivation.ListCount(), 385);
    EXPECT_EQ(p.popActivation.List(130), "ctrl-1");
    // With interface type 1 the label and the channel pop-up take the place of the buttons pop-up.
    EXPECT_EQ(p.lblUI.Text(), "channel:");
    EXPECT_TRUE(p.popUIchannel.Visible());
    EXPECT_FALSE(p.popUIbuttons.Visible());
    EXPECT_EQ(p.popChordFixation.ListIndex(), 12);
    // Karaoke.
    ASSERT_EQ(p.popFontName.ListCount(), 1);
    EXPECT_EQ(p.popFontName.List(0), "Sans");
    EXPECT_EQ(p.popFontSize.Text(), "48");
    EXPECT_EQ(p.popFontSizeEditor.Text(), "14");
    EXPECT_EQ(p.popOutlineThickness.ListIndex(), 2);
    EXPECT_EQ(p.popWallpaper.ListIndex(), 8);
    EXPECT_EQ(p.RectColorLyrics.FillColor(), plat::RGB(1, 2, 3));
    EXPECT_TRUE(p.chkSubtitles.Value());
    EXPECT_FALSE(p.chkPauseDrumloop.Value());
    EXPECT_TRUE(p.chkRightToLeft.Value());
    EXPECT_EQ(p.popLyricsType.ListCount(), 2);
    EXPECT_EQ(p.popLyricsType.ListIndex(), 1);
    EXPECT_EQ(p.popLinefeedType.ListIndex(), 4);
    EXPECT_EQ(p.popNewVerse.ListIndex(), 2);
    EXPECT_EQ(p.txtSongDelay.Text(), "7");
    EXPECT_TRUE(p.KaraokeRefresh);
    // Remote: ticked without opening the link again.
    EXPECT_TRUE(p.chkRemote.Value());
    EXPECT_TRUE(link.TCPReceive.IsListening());
    EXPECT_EQ(link.TCPReceive.LocalPort(), port) << "the link was opened a second time";
    EXPECT_TRUE(p.chkStyleList.Value());
    EXPECT_FALSE(p.chkDirectTouch.Value());
    // rfind with start position 0 can match only at the beginning, so this tests the prefix; the
    // address after it depends on the machine.
    EXPECT_EQ(p.txtThisDeviceIp.Text().rfind("This device IP-Address: ", 0), 0u);
    // Keyboard: 78 keys, the offered rows shown.
    EXPECT_EQ(p.KeyCaption.Count(), 78);
    // The rows start at different offsets, so one key from each checked row pins the layout: 14 at
    // the top left, 29 lower down and 65 in the middle of a later row.
    EXPECT_EQ(p.KeyCaption(14)->Left(), 37);
    EXPECT_EQ(p.KeyCaption(14)->Top(), 193);
    EXPECT_EQ(p.KeyCaption(29)->Left(), 86);
    EXPECT_EQ(p.KeyCaption(65)->Left(), 443);
    EXPECT_EQ(p.KeyCaption(65)->Top(), 274);
    EXPECT_TRUE(p.KeyCaption(29)->Visible());
    EXPECT_FALSE(p.KeyCaption(27)->Visible());
    EXPECT_FALSE(p.KeyCaption(0)->Visible());
    EXPECT_EQ(p.KeyCaption(29)->Caption(), KeyName(29));
    // The link is a single shared object and would go on listening into the tests that follow.
    link.RemoteConnectionClose();
}

TEST_F(SettingsTest, ASecondFillLeavesTheSameRowsAndControls)
{
    edition(1);
    Preferences& p = Preferences::instance();
    // The counts are taken after the fill that came with the window; the explicit FillPanels()
    // below is the second one. A fill that adds without clearing would double them.
    const int keys = p.KeyCaption.Count();
    const int channels = p.popMidiOutChannel.Count();
    const int outputs = p.popMidiOut.ListCount();
    p.FillPanels();
    EXPECT_EQ(p.KeyCaption.Count(), keys);
    EXPECT_EQ(p.popMidiOutChannel.Count(), channels);
    EXPECT_EQ(p.popMidiOutChannel(15)->ListCount(), outputs);
    // Channel 10 must stay in the second column, so positions do not drift when the layout runs
    // again.
    EXPECT_EQ(p.popMidiOutChannel(9)->Left(), 575);
    EXPECT_EQ(p.popFontSize.ListCount(), 15);
    EXPECT_EQ(p.popFontSizeEditor.ListCount(), 8);
    EXPECT_EQ(p.popLyricsType.ListCount(), 2);
    EXPECT_EQ(p.popLinefeedType.ListCount(), 5);
    EXPECT_EQ(p.popHighestChordKey.ListCount(), 128);
}

TEST_F(SettingsTest, ExitWithoutChangesWritesOnlyTheAdvancedPreferencesInsideTheBlock)
{
    edition(4);
    // Bank 3/4 is recognisable, so a needless write of other values to the engine would show in
    // the last check.
    SetPrefMidiDevices(0, 0, 3, 4, 0, 0);
    Preferences& p = Preferences::instance();
    p.btnExit_Action();
    // SetPrefMidiDevices is absent because MidiChanged is still false, and SetPrefLiveControl
    // because edition 4 does not write it. The advanced values are written without such a test.
    EXPECT_EQ(calls_, (std::vector<std::string>{"SetBlockMidiIn(1)", "SetPrefAdvanced", "SetBlockMidiIn(0)"}));
    EXPECT_TRUE(p.isClosed());
    EXPECT_EQ(engineMidiDevices(), (std::vector<int32_t>{0, 0, 3, 4, 0, 0}));
}

TEST_F(SettingsTest, TheWindowHasNoCloseBoxAndAClosedFrameAppliesTheChangesAsExitDoes)
{
    edition(3);
    Preferences& p = Preferences::instance();
    p.Show();
    // The window flags belong to the top-level frame, not to the content widget, so the frame is
    // fetched first.
    QWidget* frame = p.widget()->window();
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(frame->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // This choice reaches midiFileType only when the changes are applied, which makes it a good
    // probe for the close below.
    p.popMidiFileType.ListIndex(1);
    // The window system closes the frame (a key of the window manager, a close the program did not make).
    ASSERT_TRUE(frame->windowHandle());
    frame->windowHandle()->close();
    EXPECT_TRUE(p.isClosed());
    EXPECT_EQ(midiFileType, 1) << "the change is applied, not dropped";
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "SetPrefAdvanced"), 1);

    // Exit applies once, and its own close applies nothing more.
    calls_.clear();
    // The first window is closed, so this call builds a new one with nothing pending.
    Preferences& q = Preferences::instance();
    q.Show();
    q.popMidiFileType.ListIndex(0);
    // A real click runs the whole path: Exit applies the changes and then closes the window, which
    // passes through the same close handling as above.
    QTest::mouseClick(q.btnExit.widget(), Qt::LeftButton);
    EXPECT_TRUE(q.isClosed());
    EXPECT_EQ(midiFileType, 0);
    // If the close applied the changes again, a second group of three calls would follow.
    EXPECT_EQ(calls_, (std::vector<std::string>{"SetBlockMidiIn(1)", "SetPrefAdvanced", "SetBlockMidiIn(0)"}));
}

TEST_F(SettingsTest, ExitWritesTheChangedMidiPortsInsideTheBlockWithTheBankClamped)
{
    edition(4);
    Preferences& p = Preferences::instance();
    // Out-of-range banks are clamped on Exit to 0-127: 200 becomes 127 and -3 becomes 0.
    p.txtGmMsb.Text("200");
    p.txtGmLsb.Text("-3");
    p.popSynthCompatibility.ListIndex(1);
    EXPECT_TRUE(p.MidiChanged);
    // The number of MIDI inputs depends on the machine, so the expected calls are built with one
    // open call for each listed source.
    const int sources = p.lstMidiIn.ListCount();
    p.btnExit_Action();
    std::vector<std::string> expected{"SetBlockMidiIn(1)"};
    for (int i = 0; i < sources; ++i)
        expected.push_back("MidiPortSetMidiInOpen");
    // The order matters: inputs are set first, then the devices, then the advanced values, and the
    // block is lifted last.
    expected.insert(expected.end(), {"SetPrefMidiDevices", "SetPrefAdvanced", "SetBlockMidiIn(0)"});
    EXPECT_EQ(calls_, expected);
    // Separate from the order above: no engine write may be made while MIDI input is still
    // running.
    EXPECT_TRUE(unblockedCalls_.empty());
    EXPECT_EQ(engineMidiDevices(), (std::vector<int32_t>{0, 1, 127, 0, 0, 0}));
}

TEST_F(SettingsTest, ExitNeverPassesAnIndexOfMinusOneAsADevice)
{
    edition(4);
    SetPrefMidiDevices(0, 0, 0, 0, 5, 1); // a master beyond the sources there are
    Preferences& p = Preferences::instance();
    // Clears the selection without running the handler, as a list without a matching row would
    // leave it.
    p.popMidiOut.SetIndexWithoutAction(-1);
    // Row 5 exists only on a machine with at least five inputs; elsewhere nothing is selected. The
    // test holds in both cases.
    EXPECT_EQ(p.popMidiMaster.ListIndex(), p.lstMidiIn.ListCount() >= 5 ? 5 : -1);
    // Editing the bank sets MidiChanged, without which Exit would not write the devices at all.
    // The leading number counts, so this text gives 12.
    p.txtGmMsb.Text("12 and letters");
    p.btnExit_Action();
    // Stops here when the devices were not written, since the checks below index into the recorded
    // values.
    ASSERT_EQ(midiDevices_.size(), 6u);
    EXPECT_EQ(midiDevices_[0], 0) << "the output keeps the engine's value";
    EXPECT_EQ(midiDevices_[2], 12);
    EXPECT_GE(midiDevices_[4], 0);
    EXPECT_EQ(midiDevices_[4], 5) << "the master keeps the engine's value";
}

TEST_F(SettingsTest, ExitInEditionOneWritesTheLiveAndSoundValuesChecked)
{
    edition(1);
    // The 9 in sixth place and the 2 in seventh are there to be replaced: Exit must write 0 for
    // both, the first as a fixed value and the second from the cleared check box.
    SetPrefLiveControl(0, 0, 60, 0, 0, 9, 2, 1, 0, 0, 0, 0, 0);
    Preferences& p = Preferences::instance();
    // Controller defaults are not clamped: 128 and -1 both give 64, while an empty field gives 0.
    // The harmony percentage is limited instead, so 250 becomes 100.
    p.txtCtrlDefault1.Text("128");
    p.txtCtrlDefault7.Text("");
    p.txtCtrlDefault10.Text("-1");
    p.txtHarmonyVelocityPercentage.Text("250");
    p.txtLoudnessVolume.Text("127");
    // With no row selected ListIndex is -1, which must not reach the engine; 0 is written in its
    // place.
    p.popLoudnessCorrection.SetIndexWithoutAction(-1);
    p.popChordRecognition.SetIndexWithoutAction(-1);
    p.checkConfirmRestart.Value(false);
    p.btnExit_Action();
    EXPECT_TRUE(unblockedCalls_.empty());
    EXPECT_EQ(calls_, (std::vector<std::string>{"SetBlockMidiIn(1)", "SetPrefLiveControl", "SetPrefAdvanced",
                                                "SetBlockMidiIn(0)"}));
    ASSERT_EQ(liveControl_.size(), 13u);
    EXPECT_EQ(liveControl_[0], 0) << "no selection gives 0";
    EXPECT_EQ(liveControl_[2], 60);
    EXPECT_EQ(liveControl_[5], 0) << "the sixth value is always 0";
    EXPECT_EQ(liveControl_[6], 0);
    EXPECT_EQ(liveControl_[7], 1);
    EXPECT_EQ(ctrlDefault1, 64);
    EXPECT_EQ(ctrlDefault7, 0);
    EXPECT_EQ(ctrlDefault10, 64);
    EXPECT_EQ(harmonyPerc, 100);
    EXPECT_EQ(styleLoudnessVolume, 127);
    EXPECT_EQ(styleLoudnessCorrection, 0);
    // Reads the values back from the engine, because the program's variables and the engine must
    // agree after Exit. Index 0 is the first controller default and index 9 the harmony
    // percentage.
    int32_t v[12];
    GetPrefAdvanced(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]);
    EXPECT_EQ(v[0], 64);
    EXPECT_EQ(v[9], 100);
}

TEST_F(SettingsTest, ExitRebuildsAnOpenLiveWindowWhenItsLayoutChanged)
{
    edition(1);
    Live& before = Live::instance();
    ASSERT_TRUE(OpenWindowLive);
    Preferences& p = Preferences::instance();
    // The channel is applied without touching the window, so the same Live object must still be
    // there after Exit.
    p.popUIchannel.ListIndex(3); // channel alone: no rebuild
    p.btnExit_Action();
    EXPECT_EQ(Live::existing(), &before);

    Preferences& again = Preferences::instance();
    // A closed window is not handed out again; the next request gives a new one filled with
    // current values.
    ASSERT_NE(&again, &p);
    // Another interface type changes the layout, which an open Live window takes on only by being
    // replaced. Exit therefore closes it and opens a new one.
    again.PopUserInterfaceType.ListIndex(2);
    again.btnExit_Action();
    EXPECT_NE(Live::existing(), nullptr);
    EXPECT_NE(Live::existing(), &before);
    EXPECT_TRUE(OpenWindowLive);
    EXPECT_EQ(LiveUItype, 2);
}

TEST_F(SettingsTest, BackupSaveAndLoadRoundTripWhatTheWindowShows)
{
    edition(3);
    Preferences& p = Preferences::instance();
    // Settings of the window: immediate ones and ones that Exit applies.
    p.chkRemote.Value(false);
    p.popLyricsType.ListIndex(1);
    p.chkStopInBetween.Value(false);
    p.txtSongDelay.Text("12");
    p.txtGmMsb.Text("33");
    p.popMidiFileType.ListIndex(1);
    p.optChordsInMarkers.Value(true);

    const std::string backup = data_ + "backup.cfg";
    // An existing file at the target shows that saving replaces the content instead of failing or
    // appending.
    doctest::writeFile(backup, "the old backup");
    plat::DialogScript::expectSaveFile(backup);
    // Save has to take over the typed fields before it writes, since the delay and the bank would
    // otherwise reach the program only at Exit.
    p.btnSave_Action();
    const std::vector<plat::DialogRecord> shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Select a configuration file");
    EXPECT_EQ(shown[0].suggestedName, "untitled.cfg");
    // The folder may be reported with or without a final slash, so one is added where needed
    // before comparing.
    EXPECT_EQ(shown[0].initialFolder + (shown[0].initialFolder.back() == '/' ? "" : "/"), data_);
    const std::string saved = coretest::readFile(backup);
    // substr needs enough text to compare, so a file that is too short stops the test here.
    ASSERT_GE(saved.size(), 4u);
    EXPECT_EQ(saved.substr(0, 4), "TQCF") << "the old file is replaced by the configuration";

    // Everything changes, then the backup comes back.
    p.popLyricsType.ListIndex(0);
    KaraokeSongDelay = 0;
    // The engine and the variables get values that differ from the backup, so a load that does
    // nothing cannot pass.
    SetPrefMidiDevices(0, 0, 1, 1, 0, 0);
    SetPrefAdvanced(1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0);
    readAdvanced();
    plat::DialogScript::expectOpenFile(backup);
    p.btnLoad_Action(); // edition 3 asks nothing
    EXPECT_FALSE(p.isClosed()) << "the window stays open";
    EXPECT_EQ(KaraokeLyricsType, 1);
    EXPECT_EQ(KaraokeSongDelay, 12) << "the typed delay went into the file";
    EXPECT_EQ(engineMidiDevices()[2], 33) << "the typed bank went into the file";
    EXPECT_EQ(midiFileType, 1);
    EXPECT_EQ(xfChords, 0);
    // The window shows what was loaded.
    EXPECT_EQ(p.txtGmMsb.Text(), "33");
    EXPECT_EQ(p.popLyricsType.ListIndex(), 1);
    EXPECT_EQ(p.txtSongDelay.Text(), "12");
    EXPECT_TRUE(p.optChordsInMarkers.Value());
    // Loading refills the fields, and these text changes must not be taken for edits, or the next
    // Exit would write the ports needlessly.
    EXPECT_FALSE(p.MidiChanged);
}

TEST_F(SettingsTest, ACancelledSaveWritesNothing)
{
    edition(4);
    Preferences& p = Preferences::instance();
    // Lists the names in the data folder, so that a file left behind under any name is noticed.
    auto listing = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(data_))
            names.push_back(entry.path().filename().string());
        return names;
    };
    const std::vector<std::string> before = listing();
    plat::DialogScript::expectCancel();
    p.btnSave_Action();
    // The typed values are applied only once a file has been chosen, so a cancelled dialog leaves
    // the engine untouched.
    EXPECT_TRUE(calls_.empty()) << "nothing is applied";
    EXPECT_EQ(listing(), before);
}

TEST_F(SettingsTest, ACancelledLoadChangesNothing)
{
    edition(1);
    Live& live = Live::instance();
    Preferences& p = Preferences::instance();
    KaraokeLyricsType = 1;
    // Answers are used in the order they are queued: Yes to the question, then cancel in the file
    // dialog.
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectCancel();
    p.btnLoad_Action();
    // The Live window may be closed only after a file is chosen; the same address shows that it
    // was never replaced.
    EXPECT_EQ(Live::existing(), &live) << "the live window is not closed and reopened";
    EXPECT_EQ(KaraokeLyricsType, 1);
    const std::vector<plat::DialogRecord> shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Load preferences");
    EXPECT_NE(shown[0].text.find("Live presets"), std::string::npos);

    // No to the question shows no file dialog.
    plat::DialogScript::reset();
    plat::DialogScript::expectMessage("No");
    p.btnLoad_Action();
    EXPECT_EQ(plat::DialogScript::shown().size(), 1u);
}

TEST_F(SettingsTest, LoadingAFileThatIsNoConfigurationKeepsTheSettings)
{
    edition(2);
    Preferences& p = Preferences::instance();
    SetPrefMidiDevices(0, 2, 7, 8, 0, 0);
    // Values from different parts of the configuration are set: a chord table entry, a number and
    // a text. A load that resets everything before it reads the file would lose them.
    KeyChord.at(3)->Key.at(2) = 41;
    ChordChannel = 5;
    KaraokeFontNameEditor = "Mine";
    const std::string bad = data_ + "bad.cfg";
    doctest::writeFile(bad, "not a configuration");
    // Three dialogs are expected in this order: the question, the file choice and the error
    // message.
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectOpenFile(bad);
    plat::DialogScript::expectMessage("OK");
    p.btnLoad_Action();
    const std::vector<plat::DialogRecord> shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 3u) << "the refusal is told once";
    // The question depends on the edition: here it names the note generators, in edition 1 the
    // Live presets.
    EXPECT_NE(shown[0].text.find("note generators"), std::string::npos);
    EXPECT_NE(shown[2].text.find("Your settings could not be read"), std::string::npos) << shown[2].text;
    EXPECT_NE(shown[2].text.find("Your settings stay as they are."), std::string::npos) << shown[2].text;
    EXPECT_EQ(engineMidiDevices(), (std::vector<int32_t>{0, 2, 7, 8, 0, 0}));
    EXPECT_EQ(p.txtGmMsb.Text(), "7");
    EXPECT_EQ(KeyChord.at(3)->Key.at(2), 41);
    EXPECT_EQ(ChordChannel, 5);
    EXPECT_EQ(KaraokeFontNameEditor, "Mine");

    // What the quit writes is still the user's configuration, not defaults.
    SaveConfiguration(item(data_ + "quit.cfg"));
    // The variables are overwritten before loading, so the values checked below can come only from
    // the file just saved.
    KeyChord.at(3)->Key.at(2) = -1;
    ChordChannel = 0;
    KaraokeFontNameEditor = "";
    LoadConfiguration(item(data_ + "quit.cfg"));
    EXPECT_EQ(KeyChord.at(3)->Key.at(2), 41);
    EXPECT_EQ(ChordChannel, 5);
    EXPECT_EQ(KaraokeFontNameEditor, "Mine");
}

TEST_F(SettingsTest, OpeningAgainAfterExitShowsFreshlyFilledTabs)
{
    edition(4);
    Preferences& first = Preferences::instance();
    first.txtGmMsb.Text("44");
    first.btnExit_Action();
    // Changed directly in the engine after Exit wrote 44. The new window must show 45, which
    // proves that it is filled from the engine and not from the old fields.
    SetPrefMidiDevices(0, 0, 45, 0, 0, 0);
    Preferences& second = Preferences::instance();
    EXPECT_NE(&second, &first);
    EXPECT_EQ(second.txtGmMsb.Text(), "45");
}

TEST_F(SettingsTest, AnErrorInExitLiftsTheBlockAndKeepsTheWindowOpen)
{
    const std::string log = openLog();
    edition(4);
    // The engine functions that Exit uses are held in a table of replaceable calls, so one of them
    // can be made to fail while the others stay as they are.
    zel::settings::ExitEngineCalls& c = zel::settings::exitEngineCalls();
    c.SetPrefAdvanced = [this](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t, int32_t) -> int32_t {
        // Recorded before the throw, so the list shows how far Exit came.
        record("SetPrefAdvanced");
        throw zel::OutOfBoundsException();
    };
    Preferences& p = Preferences::instance();
    p.btnExit_Action();
    // The closing SetBlockMidiIn(0) must come even when a write throws; otherwise MIDI input would
    // stay blocked for the rest of the session.
    EXPECT_EQ(calls_, (std::vector<std::string>{"SetBlockMidiIn(1)", "SetPrefAdvanced", "SetBlockMidiIn(0)"}));
    EXPECT_FALSE(p.isClosed());
    // The cursor has to return to the arrow on the error path too, since the window stays open and
    // in use.
    EXPECT_EQ(plat::CurrentMouseCursor(), plat::AppCursor::Arrow);
    EXPECT_NE(coretest::readFile(log).find("Preferences.btnExit.Action"), std::string::npos);
}

TEST_F(SettingsTest, AnInputThatCannotBeOpenedIsReportedAfterExit)
{
    edition(4);
    Preferences& p = Preferences::instance();
    // A row added by hand has no source behind it in the engine, which stands for an input
    // unplugged while the window is open.
    p.lstMidiIn.AddRow("Input that is gone");
    p.lstMidiIn.CellCheck(p.lstMidiIn.LastIndex(), true);
    // The handler is called directly after the tick, as a click in the cell would do, so that Exit
    // learns of the change.
    p.lstMidiIn_CellAction(p.lstMidiIn.LastIndex(), 0);
    plat::DialogScript::expectMessage("OK");
    p.btnExit_Action();
    const std::vector<plat::DialogRecord> shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("no MIDI input"), std::string::npos) << shown[0].text;
    // The input is still closed in the engine, so the failed open left no half-open state behind.
    EXPECT_EQ(MidiPortGetMidiInOpen(p.lstMidiIn.LastIndex()), 0);
    EXPECT_EQ(calls_.back(), "SetBlockMidiIn(0)") << "the message comes after MIDI input is released";
}

TEST_F(SettingsTest, ShownModallyTheWindowReturnsAtExit)
{
    edition(4);
    Preferences& p = Preferences::instance();
    // ShowModal() blocks, so the press of Exit must be queued beforehand. A zero timer fires once
    // the event loop of the modal window runs.
    QTimer::singleShot(0, [&p] {
        EXPECT_TRUE(p.Visible());
        p.btnExit.Push();
    });
    // Returns only when the window closes, so an Exit that left it open would hang here instead of
    // failing a check.
    p.ShowModal();
    EXPECT_TRUE(p.isClosed());
    EXPECT_EQ(calls_.back(), "SetBlockMidiIn(0)");
}
