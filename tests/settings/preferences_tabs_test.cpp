// The settings that take effect at once: output devices, karaoke appearance and options, the remote link,
// the MIDI file type, and the Keyboard tab's captured key.

#include "settings_test_support.h"

#include "engine/tqseq_testing.h"
#include "instruments/KeyName.h"
#include "karaoke/SeqKaraoke.h"
#include "platform/Keyboard.h"
#include "platform/WindowGrab.h"
#include "remote/Ghost.h"
#include "settings/SettingsServices.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QImage>
#include <QKeyEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>

using namespace settingstest;
using namespace GlobalStuff;

namespace {

// Checks that a change in the settings window reaches its global setting or the engine, mostly at
// once, and that opening the window leaves the stored karaoke values alone. A test picks an
// edition and puts stored values in place before it calls Preferences::instance(), because the
// window fills its controls from them. It then works a control and reads the result back from the
// global or through an engine getter. Dialogs and colour pickers are answered by scripts, which
// have to be queued before the action that opens them. A few values, such as a typed song delay,
// are taken when btnExit_Action runs.
std::string pictureFile(const std::string& folder)
{
    const std::string path = folder + "wall.png";
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(QString::fromStdString(path));
    return path;
}

void sendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text = {})
{
    // sendEvent delivers the event before it returns, so the event can live on the stack and the
    // caller can check the effect on the next line.
    QKeyEvent event(type, key, modifiers, text);
    QCoreApplication::sendEvent(to, &event);
}

} // namespace

TEST_F(SettingsTest, ChoosingAChannelsDeviceAppliesItAtOnce)
{
    edition(4);
    Preferences& p = Preferences::instance();
    ASSERT_GE(p.popMidiOut.ListCount(), 1);
    p.AddMidiOutListing("Port that is gone", 77);
    const int gone = p.popMidiOut.ListCount() - 1;

    // A port that cannot be opened: a clear message, and the channel keeps its device and its row.
    plat::DialogScript::expectMessage("OK");
    p.popMidiOutChannel(3)->ListIndex(gone);
    const std::vector<plat::DialogRecord> shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("77"), std::string::npos);
    // -5 is a value the test does not expect from the engine, so a getter that wrote nothing would
    // fail the comparison instead of passing by chance.
    int32_t device = -5;
    MidiPortGetChannelDevice(3, &device);
    EXPECT_EQ(device, 0);
    EXPECT_EQ(p.popMidiOutChannel(3)->ListIndex(), 0);
    EXPECT_TRUE(p.MidiChanged);

    // popMidiOut sets every channel's pop-up, and so every channel's device.
    for (int c = 0; c < 16; ++c)
        p.popMidiOutChannel(c)->SetIndexWithoutAction(-1);
    // The channel rows were just set to -1 without running their action, so finding row 0 in all
    // sixteen afterwards shows that this one choice set them.
    p.popMidiOut.ListIndex(0);
    for (int32_t c = 0; c < 16; ++c) {
        EXPECT_EQ(p.popMidiOutChannel(c)->ListIndex(), 0);
        MidiPortGetChannelDevice(c, &device);
        EXPECT_EQ(device, 0) << "channel " << c;
    }
}

TEST_F(SettingsTest, TheAdvancedButtonShowsTheChannelRows)
{
    edition(1);
    Preferences& p = Preferences::instance();
    EXPECT_TRUE(p.btnAdvanced.Visible());
    // The rows take the place of the button, which hides itself once it has opened them. With
    // channels on different devices the window opens in this view without a click, as a later test
    // shows.
    p.btnAdvanced_Action();
    EXPECT_FALSE(p.btnAdvanced.Visible());
    for (int c = 0; c < 16; ++c) {
        EXPECT_TRUE(p.popMidiOutChannel(c)->Visible());
        EXPECT_TRUE(p.lblChannel(c)->Visible());
    }
}

TEST_F(SettingsTest, IdenticalCompatibilitySelectsUnchangedLoudness)
{
    edition(1);
    Preferences& p = Preferences::instance();
    EXPECT_EQ(p.popLoudnessCorrection.ListIndex(), styleLoudnessCorrection);
    p.popSynthCompatibility.ListIndex(2);
    EXPECT_EQ(p.popLoudnessCorrection.ListIndex(), 2);
}

TEST_F(SettingsTest, KaraokeControlsStoreTheirSettingsAtOnce)
{
    edition(3);
    Preferences& p = Preferences::instance();
    // The size comes from the row's text and not from its number: row 5 reads 48. It goes to both
    // KaraokeFontSize and SaveFontSize, which have to stay in step when the user makes a choice.
    p.popFontSize.ListIndex(5); // "48"
    EXPECT_EQ(KaraokeFontSize, 48);
    EXPECT_EQ(SaveFontSize, 48);
    p.popOutlineThickness.ListIndex(0);
    EXPECT_EQ(KaraokeOutlineThickness, 0);
    p.popWallpaper.ListIndex(8);
    EXPECT_EQ(KaraokeWallpaper, 8);
    p.popWallpaper.ListIndex(0);
    EXPECT_EQ(KaraokeWallpaper, 0);
    p.popFontSizeEditor.ListIndex(0);
    EXPECT_EQ(KaraokeFontSizeEditor, 8);
    EXPECT_EQ(SeqKaraoke::instance().Editor.TextSize(), 8);
    // The installed fonts differ between machines, so the list is cut down to one known name,
    // which then is row 0.
    p.popFontNameEditor.RemoveAllRows();
    p.popFontNameEditor.AddRow("Courier New");
    p.popFontNameEditor.ListIndex(0);
    EXPECT_EQ(KaraokeFontNameEditor, "Courier New");
    EXPECT_EQ(SeqKaraoke::instance().MouseDisplay.TextFont(), "System");
    p.chkSubtitles.Value(true);
    EXPECT_TRUE(SaveSubtitles);
    p.chkRightToLeft.Value(true);
    EXPECT_TRUE(bRightToLeft);
    EXPECT_TRUE(SaveRightToLeft);
    p.chkUnicode.Value(false);
    EXPECT_FALSE(Unicode);
    EXPECT_FALSE(SaveUnicode);
    p.chkPauseDrumloop.Value(false);
    EXPECT_FALSE(bPauseDrumloop);
    p.popLinefeedType.ListIndex(3);
    EXPECT_EQ(KaraokeLinefeedType, 3);
    p.popNewVerse.ListIndex(0);
    EXPECT_EQ(KaraokeNewVerseType, 0);

    // Song delay (edition 3): the box stores -1 at once, unticking stores 0; Exit takes the typed number.
    p.chkStopInBetween.Value(true);
    EXPECT_EQ(KaraokeSongDelay, -1);
    EXPECT_FALSE(p.txtSongDelay.Visible());
    p.chkStopInBetween.Value(false);
    EXPECT_EQ(KaraokeSongDelay, 0);
    EXPECT_EQ(p.txtSongDelay.Text(), "0");
    EXPECT_TRUE(p.txtSongDelay.Visible());
    // Exit cuts the fraction off and does not round: 2.9 becomes 2, not 3.
    p.txtSongDelay.Text("2.9");
    p.btnExit_Action();
    EXPECT_EQ(KaraokeSongDelay, 2);
}

TEST_F(SettingsTest, TheFillChangesNoKaraokeSetting)
{
    edition(1);
    // Has to be set before the window is made, since the fill is what is being tested. A value
    // without a row leaves the pop-up at -1; if that ran the pop-up's action, the stored 40 would
    // be lost.
    SaveFontSize = 40; // no such row
    KaraokeOutlineThickness = 5;
    KaraokeLyricsType = 7;
    Preferences& p = Preferences::instance();
    EXPECT_EQ(p.popFontSize.ListIndex(), -1);
    EXPECT_EQ(SaveFontSize, 40);
    EXPECT_EQ(KaraokeOutlineThickness, 5);
    EXPECT_EQ(KaraokeLyricsType, 7) << "a stored value without a row stays";
    EXPECT_EQ(KaraokeFontSize, 36);
}

TEST_F(SettingsTest, TheColourPickerStartsFromTheCurrentColour)
{
    edition(1);
    KaraokeColorChords = plat::RGB(10, 20, 30);
    Preferences& p = Preferences::instance();
    // No karaoke window may exist yet, or the check after the click could not show that the click
    // made it.
    ASSERT_EQ(SeqKaraoke::existing(), nullptr);
    zel::settings::ColorPickerScript::expectCancel();
    EXPECT_FALSE(p.RectColorChords_MouseDown(1, 1));
    ASSERT_NE(SeqKaraoke::existing(), nullptr) << "the karaoke player window is made to repaint it";
    EXPECT_FALSE(SeqKaraoke::existing()->widget()->isVisible()) << "without being shown";
    EXPECT_EQ(KaraokeColorChords, plat::RGB(10, 20, 30)) << "cancel changes nothing";
    EXPECT_EQ(p.RectColorChords.FillColor(), plat::RGB(10, 20, 30));

    zel::settings::ColorPickerScript::expectColor(plat::RGB(200, 100, 50));
    p.RectColorBackground_MouseDown(1, 1);
    EXPECT_EQ(KaraokeColorBackground, plat::RGB(200, 100, 50));
    EXPECT_EQ(p.RectColorBackground.FillColor(), plat::RGB(200, 100, 50));

    // The records keep the order of the clicks. The first picker started from the colour set
    // above, the second from the background's grey, 0xD0 in all three parts, which this test did
    // not set before the click.
    const auto shown = zel::settings::ColorPickerScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].start, plat::RGB(10, 20, 30));
    EXPECT_EQ(shown[1].start, plat::RGB(0xD0, 0xD0, 0xD0));
    EXPECT_EQ(shown[0].prompt, "Choose a color");
}

TEST_F(SettingsTest, APictureThatCannotBeReadIsNotStored)
{
    edition(3);
    Preferences& p = Preferences::instance();
    const std::string good = pictureFile(data_);
    plat::DialogScript::expectOpenFile(good);
    p.btnLoadPicture_Action();
    EXPECT_EQ(KaraokePictureFileName, good);
    ASSERT_NE(KaraokePicture, nullptr);

    const std::string bad = data_ + "broken.png";
    doctest::writeFile(bad, "no picture");
    // Two dialogs follow the one click, first the file choice and then the message about the
    // unreadable file, so two answers are queued in that order.
    plat::DialogScript::expectOpenFile(bad);
    plat::DialogScript::expectMessage("OK");
    p.btnLoadPicture_Action();
    EXPECT_EQ(KaraokePictureFileName, good) << "the previous picture stays";
    EXPECT_NE(KaraokePicture, nullptr);

    plat::DialogScript::expectCancel();
    p.btnLoadPicture_Action();
    EXPECT_EQ(KaraokePictureFileName, good);

    p.btnRemovePicture_Action();
    EXPECT_EQ(KaraokePicture, nullptr);
    EXPECT_EQ(KaraokePictureFileName, "");
}

TEST_F(SettingsTest, TheFontListIsBuiltOnceWithTheSavedFontSelected)
{
    edition(3);
    const std::vector<std::string> fonts = zel::settings::InstalledFonts();
    if (fonts.empty()) GTEST_SKIP() << "no fonts installed";
    // The spaces around the saved name are ignored when its row is looked up, yet they must stay
    // in the setting: if selecting the row stored its text, they would be gone.
    SaveFontName = " " + fonts.back() + " ";
    Preferences& p = Preferences::instance();
    // Until the first click the pop-up holds a single row. The full list is built in the mouse
    // handler, and a second click must not append the fonts again.
    EXPECT_EQ(p.popFontName.ListCount(), 1);
    EXPECT_FALSE(p.popFontName_MouseDown(0, 0));
    EXPECT_EQ(p.popFontName.ListCount(), int(fonts.size()));
    EXPECT_EQ(p.popFontName.Text(), fonts.back());
    EXPECT_EQ(SaveFontName, " " + fonts.back() + " ") << "building the list changes no setting";
    EXPECT_TRUE(p.KaraokeRefresh);
    // Neighbouring rows are compared without regard to case; the result may be 0, so equal names
    // next to each other are accepted.
    for (int row = 1; row < p.popFontName.ListCount(); ++row)
        EXPECT_LE(QString::fromStdString(p.popFontName.List(row - 1))
                      .compare(QString::fromStdString(p.popFontName.List(row)), Qt::CaseInsensitive),
                  0);
    const int rows = p.popFontName.ListCount();
    p.popFontName_MouseDown(0, 0);
    EXPECT_EQ(p.popFontName.ListCount(), rows);
}

TEST_F(SettingsTest, TheRemoteBoxSwitchesTheLinkSettingAtOnce)
{
    edition(4);
    Preferences& p = Preferences::instance();
    Ghost& link = Ghost::instance();
    // Port 0 lets the system pick the port, so the real number has to be asked from LocalPort()
    // while the link is listening.
    link.TCPReceive.Port = 0; // any free port: tests run side by side
    // Ticked: the link listens and an app can connect.
    p.chkRemote.Value(true);
    EXPECT_TRUE(bRemoteEnabled);
    ASSERT_TRUE(link.TCPReceive.IsListening());
    const int port = link.TCPReceive.LocalPort();
    QTcpSocket app;
    app.connectToHost(QHostAddress::LocalHost, quint16(port));
    EXPECT_TRUE(app.waitForConnected(3000)) << "the link takes a connection on port " << port;
    app.abort();
    // Unticked: the link is closed and nothing listens any more.
    p.chkRemote.Value(false);
    EXPECT_FALSE(bRemoteEnabled);
    EXPECT_FALSE(link.TCPReceive.IsListening());
    EXPECT_FALSE(link.TCPReceive.IsConnected());
    // A fresh socket tries the port number that was read before the link closed; a connection here
    // would mean that the listener is still open.
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, quint16(port));
    EXPECT_FALSE(late.waitForConnected(1000)) << "port " << port << " still takes connections";
    // The label names this computer's addresses on the local network, each one such an address.
    const std::string label = p.txtThisDeviceIp.Text();
    const std::string head = "This device IP-Address: ";
    ASSERT_EQ(label.rfind(head, 0), 0u) << label;
    std::string rest = label.substr(head.size());
    // Takes the addresses one by one: from "A or B" the first pass checks A and keeps B, 4 being
    // the length of " or ". With no separator left, substr(0, npos) is the whole rest and the loop
    // ends after it. A label without an address passes too.
    while (!rest.empty()) {
        const std::size_t sep = rest.find(" or ");
        const std::string address = rest.substr(0, sep);
        EXPECT_TRUE(zel::settings::IsLocalNetworkAddress(address)) << address;
        rest = sep == std::string::npos ? "" : rest.substr(sep + 4);
    }
}

TEST_F(SettingsTest, TheRemoteBoxStaysClearAndTellsWhyWhenThePortIsTaken)
{
    edition(4);
    QTcpServer other;
    // Holding a port that the system picked makes the link's own attempt to listen on the same
    // number fail.
    ASSERT_TRUE(other.listen(QHostAddress::Any, 0));
    Preferences& p = Preferences::instance();
    Ghost& link = Ghost::instance();
    link.TCPReceive.Port = other.serverPort();
    plat::DialogScript::expectMessage("OK");
    // The link fails to listen, the queued message is shown and the box is cleared again. Clearing
    // it must not bring a second message, hence the count of one below.
    p.chkRemote.Value(true);
    EXPECT_FALSE(p.chkRemote.Value()) << "the box shows that the link does not listen";
    EXPECT_FALSE(bRemoteEnabled);
    EXPECT_FALSE(link.TCPReceive.IsListening());
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("port " + std::to_string(other.serverPort()) + " is used by another program"),
              std::string::npos)
        << shown[0].text;
    // Once the port is free, ticking the box starts the link.
    other.close();
    p.chkRemote.Value(true);
    EXPECT_TRUE(p.chkRemote.Value());
    EXPECT_TRUE(bRemoteEnabled);
    EXPECT_TRUE(link.TCPReceive.IsListening());
    // Closes the link again so that it does not go on listening after the test.
    p.chkRemote.Value(false);
}

// The window opens with the box ticked only when the link listens: a link switched on whose port was taken at
// the start shows unticked and says why, and the setting stays for the next start.
TEST_F(SettingsTest, TheRemoteBoxShowsWhetherTheLinkListensWhenTheWindowOpens)
{
    enum class Start { Off, Listening, PortTaken };
    struct Case
    {
        const char* what;
        Start start;
        bool ticked;
        bool told;
    };
    const Case cases[] = {
        {"switched off", Start::Off, false, false},
        {"listening", Start::Listening, true, false},
        {"switched on, its port taken at the start", Start::PortTaken, false, true},
    };
    edition(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the case before left in the script, so that the counts below belong to this
        // window alone.
        plat::DialogScript::reset();
        QTcpServer other;
        ASSERT_TRUE(other.listen(QHostAddress::Any, 0));
        Ghost& link = Ghost::instance();
        // The other server listens in all three cases, but its port is given to the link for
        // PortTaken alone; otherwise 0 lets the link have a free one.
        link.TCPReceive.Port = c.start == Start::PortTaken ? other.serverPort() : 0;
        bRemoteEnabled = c.start != Start::Off;
        if (bRemoteEnabled) link.RemoteConnectionOpen(); // as the start-up does
        ASSERT_EQ(link.TCPReceive.IsListening(), c.start == Start::Listening);
        // The message comes while the window is being made, so its answer has to be queued before
        // instance() is called.
        if (c.told) plat::DialogScript::expectMessage("OK");

        Preferences& p = Preferences::instance();
        EXPECT_EQ(p.chkRemote.Value(), c.ticked);
        EXPECT_EQ(bRemoteEnabled, c.start != Start::Off) << "the setting is kept";
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_NE(shown[0].text.find("Remote control is switched on but does not work: port " +
                                         std::to_string(other.serverPort()) + " is used by another program."),
                      std::string::npos)
                << shown[0].text;
            // Once the port is free, ticking the box starts the link.
            other.close();
            p.chkRemote.Value(true);
            EXPECT_TRUE(link.TCPReceive.IsListening());
            EXPECT_TRUE(bRemoteEnabled);
        }
        link.RemoteConnectionClose();
        zel::destroyAllWindows(); // the next case opens a fresh window
        EXPECT_TRUE(plat::DialogScript::unexpected().empty()) << "a dialog came without an answer";
    }
}

TEST_F(SettingsTest, TheMidiFileTypeShowsTheSubtypeOutsideEditionFour)
{
    edition(3);
    Preferences& p = Preferences::instance();
    p.popMidiFileType.ListIndex(1);
    EXPECT_TRUE(p.popMidiFileSubType.Visible());
    EXPECT_EQ(p.popMidiFileSubType.ListIndex(), 1);
    p.popMidiFileType.ListIndex(0);
    EXPECT_FALSE(p.popMidiFileSubType.Visible());
    p.btnExit_Action();
    EXPECT_EQ(midiFileType, 0);
    EXPECT_EQ(midiFileSubType, 1) << "the hidden subtype is still passed";

    edition(4);
    Preferences& q = Preferences::instance();
    // The type that showed the list in edition 3 leaves it hidden here. The hidden list still
    // stands on the row of midiFileSubType, so reading that row gives the setting unchanged.
    q.popMidiFileType.ListIndex(1);
    EXPECT_FALSE(q.popMidiFileSubType.Visible());
    EXPECT_EQ(q.popMidiFileSubType.ListIndex(), midiFileSubType);
}

// Each tab an edition keeps shows its texts whole in the program's fonts, its list rows too, and leaves no empty
// band where it hides a control (the second MIDI file type shown).
TEST_F(SettingsTest, EveryTabShowsItsTextsWholeAndNoEmptyBandInEachEdition)
{
    for (const int32_t code : {1, 2, 3, 4}) {
        edition(code);
        // Set before the window is made, so that the second file type list is on view in the
        // editions that offer it and is measured too.
        midiFileType = 1;
        Preferences& p = Preferences::instance();
        p.Show();
        for (int tab = 0; tab < p.TabPanel1.TabCount(); ++tab) {
            SCOPED_TRACE("edition " + std::to_string(code) + ", tab " + p.TabPanel1.Caption(tab));
            p.TabPanel1.Value(tab);
            // The checks below need a tab that has been laid out and painted. A timeout stops the
            // test here, so that an unfinished tab is not measured.
            ASSERT_TRUE(plat::WaitUntilPainted(p, 10000));
            for (const plat::CutText& cut : plat::CutTexts(p))
                ADD_FAILURE() << cut.control << ": \"" << cut.text << "\" takes " << cut.needed << " px in "
                              << cut.available;
            for (const plat::LayoutFault& fault : plat::LayoutFaults(p))
                ADD_FAILURE() << fault.control << ": " << fault.what;
        }
        zel::destroyAllWindows();
    }
}

TEST_F(SettingsTest, TheKeyboardTabStoresThePressedKeyNotAHeldModifier)
{
    edition(1);
    Preferences& p = Preferences::instance();
    p.TabPanel1.Value(Preferences::TabKeyboard);
    p.KeyCaption_Action(30);
    p.KeyCaption_Action(31);
    EXPECT_FALSE(p.KeyCaption(30)->Bold());
    EXPECT_TRUE(p.KeyCaption(31)->Bold());
    EXPECT_EQ(p.SelectedKey, 31);

    const int left = plat::Keyboard::virtualKeyCode(Qt::Key_Left, false);
    // Shift is still held when Left goes down, so two keys are down at once. A search that took
    // the lowest code held would store Shift; this check makes sure that the case really tests for
    // that.
    ASSERT_GT(left, plat::Keyboard::ShiftKeyCode) << "the modifier has the lower code";
    sendKey(p.content(), QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    sendKey(p.content(), QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(GetKeyCode(31), left);
    EXPECT_EQ(p.KeyCaption(31)->Caption(), "Left");
    EXPECT_FALSE(p.KeyCaption(31)->Bold());
    sendKey(p.content(), QEvent::KeyRelease, Qt::Key_Left, Qt::ShiftModifier);
    sendKey(p.content(), QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);

    // A key released before its press is handled is still taken.
    const int q = plat::Keyboard::virtualKeyCode(Qt::Key_Q, false);
    sendKey(p.widget(), QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    sendKey(p.widget(), QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, "q");
    // The key already reads as up, so Event_KeyDown has to find it without relying on its present
    // state. No caption was clicked in between, so 31 still takes a key although its bold is gone.
    ASSERT_FALSE(plat::Keyboard::AsyncKeyDown(q));
    EXPECT_TRUE(p.Event_KeyDown("q"));
    EXPECT_EQ(GetKeyCode(31), q);
    EXPECT_EQ(p.KeyCaption(31)->Caption(), "Q");
}

TEST_F(SettingsTest, AKeyPressWithoutSelectionOrOnAnotherTabIsPassedOn)
{
    edition(1);
    Preferences& p = Preferences::instance();
    const int32_t before = GetKeyCode(31);
    p.TabPanel1.Value(Preferences::TabKeyboard);
    sendKey(p.widget(), QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    EXPECT_FALSE(p.Event_KeyDown("q")) << "no key selected";
    p.KeyCaption_Action(31);
    p.KeyCaption_Action(31);
    EXPECT_EQ(p.SelectedKey, -1) << "a second click clears the selection";
    EXPECT_FALSE(p.KeyCaption(31)->Bold());
    // Selects 31 once more, so that the refusal that follows is due to the other tab and not to a
    // missing selection.
    p.KeyCaption_Action(31);
    p.TabPanel1.Value(Preferences::TabMidiPorts);
    EXPECT_FALSE(p.Event_KeyDown("q")) << "another tab is showing";
    EXPECT_EQ(GetKeyCode(31), before);
    sendKey(p.widget(), QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, "q"); // no key stays held for later tests
}

TEST_F(SettingsTest, SliderActionsAreStoredAtOnceAndShownPerAction)
{
    edition(1);
    SetPrefSliderControl(2, 12, 5);
    Preferences& p = Preferences::instance();
    EXPECT_EQ(p.ListSliderActions.ListIndex(), 0) << "Tempo is selected at open";
    ASSERT_EQ(p.popSliderControl.ListCount(), 129);
    // Row 8 carries controller 7, so rows stand one higher than controllers. The engine is given
    // the row number: choosing this row stores 8, not 7.
    EXPECT_EQ(p.popSliderControl.List(8), "ctrl-7");
    p.popSliderChannel.ListIndex(3);
    p.popSliderControl.ListIndex(8);
    int32_t control = -1, channel = -1;
    GetPrefSliderControl(0, &control, &channel);
    EXPECT_EQ(control, 8);
    EXPECT_EQ(channel, 3);

    // Showing action 2 moves the pop-ups to its stored 12 and 5. If that ran their actions as a
    // user's choice does, settings could be written just by looking at them.
    p.ListSliderActions.ListIndex(2);
    EXPECT_EQ(p.popSliderControl.ListIndex(), 12);
    EXPECT_EQ(p.popSliderChannel.ListIndex(), 5);
    GetPrefSliderControl(0, &control, &channel);
    EXPECT_EQ(control, 8) << "showing another action stores nothing";

    // With no action selected there is nothing to store under, so row 0 must not reach action 2,
    // the last one shown.
    p.ListSliderActions.ListIndex(-1);
    p.popSliderControl.ListIndex(0);
    GetPrefSliderControl(2, &control, &channel);
    EXPECT_EQ(control, 12) << "no action selected: nothing stored";
}

TEST_F(SettingsTest, FunctionTriggersAreStoredAtOnceUnderTheFunctionOrVoice)
{
    edition(1);
    // The voice is named before the window is made, so that the function list can show the name as
    // a row when it is filled.
    SetVoiceName(7, "Bright piano");
    Preferences& p = Preferences::instance();
    ASSERT_GT(p.listFunctions.ListCount(), 0);
    EXPECT_EQ(p.listFunctions.List(0), "---------------Variations---------------");
    EXPECT_EQ(p.listFunctions.ListIndex(), 0);
    EXPECT_EQ(p.popFunctionControl.ListCount(), 511);
    EXPECT_EQ(p.popFunctionChannel.ListCount(), 18);
    EXPECT_EQ(p.popFunctionChannel.List(17), "After attention");
    EXPECT_EQ(p.popFunctionControl.List(385), NoteName(0) + " +" + NoteName(1) + " + " + NoteName(2));

    // A function row: the trigger goes to the engine at once under its id.
    p.listFunctions.ListIndex(1);
    // any_cast throws unless the tag holds exactly an int32_t, so whoever fills the list has to
    // keep that type. Row 0 is a header, which is why id 0 sits in row 1.
    const int32_t id = std::any_cast<int32_t>(p.listFunctions.CellTag(1, 0));
    EXPECT_EQ(id, 0);
    p.popFunctionChannel.ListIndex(17);
    p.popFunctionControl.ListIndex(130);
    int32_t trigger = -1, context = -1;
    GetPrefFunctionControl(id, &trigger, &context);
    EXPECT_EQ(trigger, 130);
    EXPECT_EQ(context, 17);
    // A three-note trigger disables the context.
    p.popFunctionControl.ListIndex(400);
    EXPECT_FALSE(p.popFunctionChannel.Enabled());

    // The multivoice row, tagged voice + 100.
    int voiceRow = -1;
    for (int row = 0; row < p.listFunctions.ListCount(); ++row)
        if (p.listFunctions.List(row) == "Bright piano") voiceRow = row;
    ASSERT_GE(voiceRow, 0);
    EXPECT_EQ(std::any_cast<int32_t>(p.listFunctions.CellTag(voiceRow, 0)), 107);
    p.listFunctions.ListIndex(voiceRow);
    // Trigger 400 on the function row had disabled the context list; moving to a row with another
    // trigger must enable it again.
    EXPECT_TRUE(p.popFunctionChannel.Enabled());
    p.popFunctionControl.ListIndex(61);
    GetPrefFunctionControl(107, &trigger, &context);
    EXPECT_EQ(trigger, 61);

    // A header stores nothing.
    p.listFunctions.ListIndex(0);
    p.popFunctionControl.ListIndex(5);
    GetPrefFunctionControl(0, &trigger, &context);
    // 400 was the last trigger stored for function 0, so the 5 chosen on the header was dropped
    // and not written under that id.
    EXPECT_EQ(trigger, 400);
}

TEST_F(SettingsTest, AnOutputPortThatCannotBeOpenedKeepsThePreviousChoice)
{
    edition(4);
    Preferences& p = Preferences::instance();
    p.AddMidiOutListing("Port that is gone", 77);
    const int gone = p.popMidiOut.ListCount() - 1;
    plat::DialogScript::expectMessage("OK"); // one message, not one per channel
    // This choice goes on to sixteen channels, but the failure has to be noticed once for all of
    // them. It is then undone as a whole: the main list and the channel rows are back at 0.
    p.popMidiOut.ListIndex(gone);
    EXPECT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_EQ(p.popMidiOut.ListIndex(), 0);
    for (int32_t c = 0; c < 16; ++c) {
        int32_t device = -5;
        MidiPortGetChannelDevice(c, &device);
        EXPECT_EQ(device, 0);
        EXPECT_EQ(p.popMidiOutChannel(c)->ListIndex(), 0);
    }
}

TEST_F(SettingsTest, ChannelsOnDifferentDevicesOpenThePerChannelView)
{
    edition(4);
    TestCaptureOpen(); // every channel on the test capture port, which no row lists
    // One channel on device 0 and the others on the capture port is the mixture that opens the
    // rows without a click. It has to be in place before instance(), where the window reads the
    // devices.
    MidiPortSetChannelDevice(0, 0);
    Preferences& p = Preferences::instance();
    for (int c = 0; c < 16; ++c) {
        EXPECT_TRUE(p.popMidiOutChannel(c)->Visible());
        EXPECT_TRUE(p.lblChannel(c)->Visible());
    }
    EXPECT_FALSE(p.btnAdvanced.Visible());
    EXPECT_EQ(p.popMidiOutChannel(0)->ListIndex(), 0);
    EXPECT_EQ(p.popMidiOutChannel(1)->ListIndex(), -1) << "a device that no row carries shows no selection";
    // Choosing a device for one channel changes that channel only.
    p.popMidiOutChannel(1)->ListIndex(0);
    int32_t device = -5;
    MidiPortGetChannelDevice(1, &device);
    EXPECT_EQ(device, 0);
    MidiPortGetChannelDevice(2, &device);
    EXPECT_NE(device, 0);
    EXPECT_EQ(p.popMidiOut.ListIndex(), 0);
    TestCaptureClose();
}

TEST_F(SettingsTest, KeyNamesFollowTheEnginesKeyTable)
{
    edition(1);
    struct Case
    {
        int32_t code;
        std::string name;
    };
    for (const Case& c :
         {Case{50, "`"}, Case{39, "'"}, Case{plat::Keyboard::virtualKeyCode(Qt::Key_PageDown, false), "PageDn"},
          Case{plat::Keyboard::virtualKeyCode(Qt::Key_Q, false), "Q"},
          Case{plat::Keyboard::virtualKeyCode(Qt::Key_Left, false), "Left"}}) {
        // Slot 20 is used again for all five codes. KeyName takes the slot and not the code, so
        // the name has to follow the code stored just before.
        SetKeyCode(20, c.code);
        EXPECT_EQ(KeyName(20), c.name) << c.code;
    }
}
