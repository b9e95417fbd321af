/*
 * Starts, uses and quits the program once per test or more, for one edition or all four, and
 * checks what a user or the next start would find. A test usually installs a data folder under
 * homePath_, constructs an App, calls Event_Open, and then compares GlobalStuff, the windows, the
 * scripted dialogs and log.txt. It ends either with finish, which just drops two thread objects,
 * or with the full quit: Event_CancelClose must return false, then Event_Close runs. GlobalStuff
 * and the windows outlive an App object, so tests that start twice reset both in between. Answers
 * to expected dialogs are queued before the step that shows them.
 */
#include "core_test_support.h"

#include "app/App.h"
#include "core/CKeyChord.h"
#include "core/MenuBar1.h"
#include "core/ViewRegistry.h"
#include "fourth_edition/CVorPlay.h"
#include "fourth_edition/VortelPhone.h"
#include "instruments/Instruments.h"
#include "karaoke/SeqKaraoke.h"
#include "live_view/Live.h"
#include "playback/CSequencerPlay.h"
#include "sequencer/CKeyboardPoll.h"
#include "sequencer/Sequencer.h"
#include "songsheet/CZelPlay.h"
#include "songsheet/Zel.h"
#include "style_editor/CStyleEditorPlay.h"
#include "style_tools/CTemplatePart.h"

#include "core/EnginePlayer.h"
#include "documents/SafeSave.h"
#include "platform/MemoryBlock.h"
#include "platform/io_test_support.h"
#include "support/TestData.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <dlfcn.h>

#include <array>
#include <chrono>
#include <functional>

using coretest::CoreTest;
using coretest::lines;
using coretest::readFile;

namespace {

// One row describes an edition twice over: it is what install needs to lay out the data folder and
// what a start is expected to put into GlobalStuff.
struct Edition
{
    // Runs from 1 without gaps, because the menu test uses code - 1 as a row index.
    int code;
    // Serves as the expected product name and also as the name of the data folder under Documents,
    // so a change here moves the folder the tests write to.
    const char* product;
    const char* shortName;
    const char* cfg;
    // Empty for editions 3 and 4, where the start is expected to leave InsFileName empty too.
    const char* ins;
};

// Tests pick rows by position, for example editions[0] for edition 1 and editions[3] for edition
// 4, so the order must follow the codes.
const Edition editions[] = {
    {1, "Varnolo v12.2", "vrn", "vrn.cfg", "vrn.ins"},
    {2, "Vortelan v1.0", "vortelan", "vor.cfg", "vor.ins"},
    {3, "Lumetta v5.3", "lumetta", "lumetta.cfg", ""},
    {4, "Zelmora v3.1", "zel", "zel.cfg", ""},
};

// Gives null when no view exists for the code, so a caller has to assert the result before using
// it.
plat::Window* windowOfCode(zel::WindowCode code)
{
    zel::View* v = zel::existingView(code);
    return v ? &v->ViewWindow() : nullptr;
}

// The folder must exist already. An older file is cut to nothing first, since Qt truncates on a
// plain WriteOnly open. The fatal assertion leaves this helper only; the calling test is marked
// failed but runs on.
void writeFile(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}

// A configuration file as the engine writes it, holding a window code and no values: the start-up keeps its
// defaults.
std::string emptyConfiguration(int32_t window = 0)
{
    // The three engine calls depend on each other: the save is initialised, ConfigSavePrepare then
    // returns the byte count, and GetBuffer fetches the bytes last.
    ConfigSaveInit();
    const int32_t size = ConfigSavePrepare(window, "", 0, nullptr, "", 0, nullptr, "", 0, nullptr, 0);
    // A function that returns a value cannot use the ASSERT macros, so a failure is recorded here
    // and the lines below must cope with a size of zero or less.
    EXPECT_GT(size, 0);
    std::string image(std::size_t(size > 0 ? size : 0), '\0');
    // GetBuffer is given no length, so the string must already have the size that
    // ConfigSavePrepare reported. Without a positive size the call is left out and an empty string
    // comes back.
    if (size > 0) GetBuffer(image.data());
    return image;
}

} // namespace

// Adds the two ends of a test to the core fixture: install lays out what a start expects to find,
// and finish drops the running threads without going through the quit.
class AppTest : public CoreTest
{
  protected:
    // The data folder of an edition with its configuration file (and, for edition 2, the loops file).
    std::string install(const Edition& e, int32_t storedWindow = 0)
    {
        // The closing slash is part of the result, so tests append file names directly. It also
        // matches the form PathWithSeparator gives in the first test.
        const std::string data = homePath_ + "/Documents/" + e.product + "/";
        QDir().mkpath(QString::fromStdString(data));
        writeFile(data + e.cfg, emptyConfiguration(storedWindow));
        // An empty file is enough to keep the "not found" message away. The start passes over it
        // with a log line, as a later test checks.
        if (e.code == 2) writeFile(data + "midiloops.mid", "");
        return data;
    }

    // Ends what a start-up left running, the way the program's end does.
    void finish(App& app)
    {
        // Afterwards both pointers are null, so thread states have to be checked before finish is
        // called. Event_Close is not run here, so a test that wants the files written at a quit
        // must call it itself.
        app.KeyboardPoll.reset();
        app.SequencerPlay.reset();
    }
};

// The stored window is Staff for all four editions, yet only edition 1 should open it: edition 2
// must still come up with VortelPhone, 3 with Karaoke and 4 with SongSheet.
TEST_F(AppTest, EveryEditionStartsItsFirstWindow)
{
    for (const Edition& e : editions) {
        SCOPED_TRACE(e.product);
        // The statics and windows of the edition before would otherwise still be there, and a
        // check could pass on what an earlier turn of the loop left behind.
        GlobalStuff::ResetToDefaults();
        zel::destroyAllWindows();
        // What a stored configuration may hold; editions 2 to 4 ignore it.
        const std::string data = install(e, zel::codeOf(zel::WindowCode::Staff));
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Staff);
        App app(e.code);
        app.Event_Open();

        EXPECT_EQ(GlobalStuff::ProductCode, e.code);
        EXPECT_EQ(GlobalStuff::ProductName, e.product);
        EXPECT_EQ(GlobalStuff::ProductNameShort, e.shortName);
        EXPECT_EQ(GlobalStuff::CfgFileName, e.cfg);
        EXPECT_EQ(GlobalStuff::InsFileName, e.ins);
        ASSERT_TRUE(GlobalStuff::fDocuments.has_value());
        EXPECT_EQ(GlobalStuff::PathWithSeparator(GlobalStuff::fDocuments->AbsolutePath()), data);
        using W = zel::WindowCode;
        const W expected = e.code == 1   ? W::Staff
                           : e.code == 2 ? W::VortelPhone
                           : e.code == 3 ? W::Karaoke
                                         : W::SongSheet;
        EXPECT_EQ(GlobalStuff::CurrentWindow, zel::codeOf(expected));
        // For edition 1 the test compares just the window code above; the other three must also
        // have a visible window.
        if (e.code != 1) {
            plat::Window* w = windowOfCode(expected);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->Visible());
        }
        EXPECT_TRUE(app.ConfigurationLoaded());
        EXPECT_TRUE(plat::DialogScript::shown().empty());
        finish(app);
    }
}

// The system's MIDI libraries are loaded when ports are first listed, not by a start-up (each test of this suite
// runs in a process of its own).
TEST_F(AppTest, NoEditionsStartUpLoadsTheMidiLibraries)
{
    // RTLD_NOLOAD makes dlopen return a handle only when the library is already in the process, so
    // asking does not load it. A successful call still adds a reference, which dlclose gives back.
    const auto loaded = [](const char* library) {
        void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    };
    // If the library were present before the first start, the checks in the loop could say nothing
    // about the start-ups, so the test stops here.
    ASSERT_FALSE(loaded("librtmidi.so.6")) << "the program links RtMidi (or an earlier test of this process listed "
                                              "the MIDI ports: this suite runs a process per test)";
    for (const Edition& e : editions) {
        SCOPED_TRACE(e.product);
        GlobalStuff::ResetToDefaults();
        zel::destroyAllWindows();
        install(e);
        App app(e.code);
        app.Event_Open();
        // Lets events run for a while, so that a load put off until after Event_Open would be
        // noticed as well.
        plat::DoEvents(50);
        EXPECT_TRUE(app.ConfigurationLoaded());
        EXPECT_FALSE(loaded("librtmidi.so.6"));
        finish(app);
    }
    // Listing the ports loads them.
    int32_t index = 0;
    char name[512];
    // This is the counter-check: the same probe must now find the library, which shows that the
    // false results above were not due to a wrong library name.
    MidiPortGetNameDest(&index, name);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(loaded("librtmidi.so.6"));
}

TEST_F(AppTest, WindowMenuItemsPerEdition)
{
    const char* items[] = {"WindowLive",        "WindowStyle",    "WindowMultiVoices",
                           "WindowSeqArranger", "WindowVortelan", "WindowSeqKaraoke",
                           "WindowEditor",      "WindowPlaylist", "WindowZel"};
    // Rows are editions by code - 1 and columns follow items. The second row, for edition 2, is
    // true only in column 4, which is WindowVortelan. A new item needs an entry in both tables and
    // a new loop bound below.
    const bool shown[4][9] = {
        {true, true, true, true, false, true, false, false, true},
        {false, false, false, false, true, false, false, false, false},
        {false, false, false, false, false, false, true, true, false},
        {false, false, false, false, false, false, false, false, true},
    };
    for (const Edition& e : editions) {
        SCOPED_TRACE(e.product);
        GlobalStuff::ResetToDefaults();
        zel::destroyAllWindows(); // the menu bar too: each start builds it afresh
        install(e);
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
        App app(e.code);
        app.Event_Open();
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(MenuItemNamed(items[i]).Visible(), shown[e.code - 1][i]) << items[i];
        finish(app);
    }
}

// Two starts of edition 1 are compared: window code None must lead to Live, and a stored Sequencer
// must open without Live being created.
TEST_F(AppTest, EditionOneOpensTheStoredWindowAndLiveForZero)
{
    install(editions[0]);
    {
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::None);
        App app(1);
        app.Event_Open();
        EXPECT_EQ(GlobalStuff::CurrentWindow, zel::codeOf(zel::WindowCode::Live));
        ASSERT_NE(Live::existing(), nullptr);
        EXPECT_TRUE(Live::existing()->Visible());
        finish(app);
    }
    // The Live window of the first start outlives its App. Left in place, it would make the later
    // check that Live does not exist fail.
    zel::destroyAllWindows();
    GlobalStuff::ResetToDefaults();
    {
        install(editions[0], zel::codeOf(zel::WindowCode::Sequencer));
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
        App app(1);
        app.Event_Open();
        EXPECT_EQ(GlobalStuff::CurrentWindow, zel::codeOf(zel::WindowCode::Sequencer));
        ASSERT_NE(Sequencer::existing(), nullptr);
        EXPECT_EQ(Live::existing(), nullptr);
        finish(app);
    }
}

TEST_F(AppTest, StartUpMakesTheRecordsThreadsAndTable)
{
    install(editions[3]);
    // One key is marked as down beforehand, so the loop over all 128 keys proves that the start
    // clears the table and not merely that it was clear.
    GlobalStuff::SequencerKeyDown[5] = true;
    App app(4);
    app.Event_Open();
    ASSERT_NE(GlobalStuff::SaveInfo, nullptr);
    EXPECT_EQ(GlobalStuff::SaveInfo->Size(), 4000u);
    EXPECT_TRUE(GlobalStuff::bLogDirect);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NE(GlobalStuff::SeqChannel[i], nullptr);
        EXPECT_NE(GlobalStuff::TemplatePart[i], nullptr);
    }
    // Only indexes 0 to 15 are filled by the start; the entry after them must stay null.
    EXPECT_EQ(GlobalStuff::SeqChannel[16], nullptr);
    for (int i = 0; i < 128; ++i)
        EXPECT_FALSE(GlobalStuff::SequencerKeyDown[i]);
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(GlobalStuff::KeyChord[i], nullptr);
    ASSERT_NE(app.KeyboardPoll, nullptr);
    ASSERT_NE(app.SequencerPlay, nullptr);
    EXPECT_NE(app.StyleEditorPlay, nullptr);
    EXPECT_NE(app.VorPlay, nullptr);
    EXPECT_NE(app.ZelPlay, nullptr);
    EXPECT_NE(app.ZelPlayUnstructured, nullptr);
    // This thread object is made by the start but not run, unlike KeyboardPoll and SequencerPlay,
    // which are checked as running or suspended below.
    EXPECT_EQ(app.StyleEditorPlay->State(), plat::Thread::NotRunning);
    // The play thread's first turn takes it to its wait for a play command (the bound only guards a hang).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The suspended state is reached some time after Event_Open returns, so the test polls and
    // handles events in between. If the time runs out the loop just ends, and the check of the
    // state below reports the failure.
    while (app.SequencerPlay->State() != plat::Thread::Suspended && std::chrono::steady_clock::now() < end)
        plat::DoEvents(5);
    EXPECT_NE(app.KeyboardPoll->State(), plat::Thread::NotRunning);
    EXPECT_EQ(app.SequencerPlay->State(), plat::Thread::Suspended) << "it waits for a play command";
    EXPECT_EQ(GlobalStuff::ConvertTable[0], "\xE2\x82\xAC");
    EXPECT_TRUE(GlobalStuff::InsFileName.empty());
    finish(app);
}

// Idle, no thread of the program keeps waking the UI thread: each waits suspended for its work or has ended.
TEST_F(AppTest, NoThreadWakesTheIdleProgramAfterTheStartOrAfterASongWasPlayed)
{
    install(editions[3]);
    App app(4);
    app.Event_Open();
    // Writes the name and state of each thread that is neither suspended nor ended into awake, and
    // returns true when there is none. The text is cleared first, so it describes the latest look
    // only. All six pointers are dereferenced, so this must run before finish resets two of them.
    const auto parked = [&app](std::string& awake) {
        awake.clear();
        const std::pair<const char*, plat::Thread*> threads[] = {
            {"KeyboardPoll", app.KeyboardPoll.get()},
            {"SequencerPlay", app.SequencerPlay.get()},
            {"StyleEditorPlay", app.StyleEditorPlay.get()},
            {"VorPlay", app.VorPlay.get()},
            {"ZelPlay", app.ZelPlay.get()},
            {"ZelPlayUnstructured", app.ZelPlayUnstructured.get()}};
        for (const auto& [name, thread] : threads) {
            const int state = thread->State();
            if (state != plat::Thread::Suspended && state != plat::Thread::NotRunning)
                awake += std::string(" ") + name + " (state " + std::to_string(state) + ")";
        }
        return awake.empty();
    };
    // Returns as soon as one look finds every thread parked, or after the time limit. In the
    // second case awake still names the threads that were not, which the failure messages print.
    const auto runUntilParked = [&parked](std::string& awake) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!parked(awake) && std::chrono::steady_clock::now() < end)
            plat::DoEvents(5);
        return awake.empty();
    };
    std::string awake;
    EXPECT_TRUE(runUntilParked(awake)) << "after the start, awake:" << awake;

    const auto style = zeltest::findTestData("styles/LingusFunk.S066.sty");
    if (!style) {
        // GTEST_SKIP returns from the test, so the threads have to be dropped before it. The check
        // after the start has already counted by then.
        finish(app);
        GTEST_SKIP() << "the shared test data is missing (" << zeltest::testDataPath("styles") << "): no song played";
    }
    Zel& zel = Zel::instance();
    zel.songStyleName = *style;
    zel.txtTempo.Text("240");
    zel.txtSong.Text(".C   |G   |Am  |F   |\r la   la   la   la");
    GlobalStuff::StopPlayingAndWaitTime = 0;
    // The same button action starts and stops: this first call must lead to isPlaying 1, the
    // second one below to 0.
    zel.btnPlay_Action();
    ASSERT_EQ(zel::player::isPlaying(), 1) << "the song does not play";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits until the play thread has left NotRunning. A stop that came before the thread ever ran
    // would make the parked check afterwards prove nothing about a played song.
    while (app.ZelPlay->State() == plat::Thread::NotRunning && std::chrono::steady_clock::now() < until)
        plat::DoEvents(5);
    GlobalStuff::StopPlayingAndWaitTime = 0;
    zel.btnPlay_Action();
    EXPECT_TRUE(runUntilParked(awake)) << "after the play stopped, awake:" << awake;
    EXPECT_EQ(zel::player::isPlaying(), 0);
    finish(app);
}

// Nothing is installed here, so the start meets a home without the edition's configuration. It
// must stop before any window or thread is made, which is why finish is not needed.
TEST_F(AppTest, MissingConfigurationGivesOneMessageAndNoWindow)
{
    plat::DialogScript::expectMessage("OK");
    App app(4);
    app.Event_Open();
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              homePath_ + "/Documents/Zelmora v3.1/zel.cfg not found. This software should be installed again.");
    EXPECT_EQ(GlobalStuff::windowsOpenCount, 0);
    EXPECT_EQ(Zel::existing(), nullptr);
    EXPECT_EQ(app.KeyboardPoll, nullptr);
    EXPECT_EQ(app.SequencerPlay, nullptr);
    EXPECT_FALSE(app.ConfigurationLoaded());
    // With no window the program ends: the close ran.
    EXPECT_TRUE(GlobalStuff::bClosing);
    // The data folder was made so that the log could be written.
    const std::string log = readFile(homePath_ + "/Documents/Zelmora v3.1/log.txt");
    EXPECT_NE(log.find("engine ready for edition 4"), std::string::npos);
}

// The folder holds an instrument file but no configuration. The start ends before it has read the
// instrument file, so writing it at the close would replace the user's names with empty tables.
TEST_F(AppTest, AStartThatStoppedAtTheConfigurationWritesNoInstrumentFile)
{
    const std::string data = homePath_ + "/Documents/Varnolo v12.2/";
    QDir().mkpath(QString::fromStdString(data));
    writeFile(data + "vrn.ins", "[Patch Names]\nstored\n");
    plat::DialogScript::expectMessage("OK");
    {
        // The App lives in a block of its own, so it is gone before the files are read.
        App app(1);
        app.Event_Open();
    }
    EXPECT_EQ(readFile(data + "vrn.ins"), "[Patch Names]\nstored\n");
    const std::string log = readFile(data + "log.txt");
    EXPECT_EQ(log.find("Global.SaveIns"), std::string::npos);
    // No configuration existed before, so the four leading bytes also show that the close made the
    // file.
    EXPECT_EQ(readFile(data + "vrn.cfg").substr(0, 4), "TQCF") << "the configuration is written at every quit";
}

TEST_F(AppTest, EditionOneWritesTheInstrumentFileItReadAndKeepsOneItCouldNotRead)
{
    const std::string data = install(editions[0]);
    // One whole session: open, the caller's step, then the quit. The assertion on
    // Event_CancelClose leaves the lambda only, and Event_Close is not reached when the quit is
    // refused.
    const auto run = [](const std::function<void()>& whileOpen) {
        App app(1);
        app.Event_Open();
        whileOpen();
        ASSERT_FALSE(app.Event_CancelClose());
        app.Event_Close();
        plat::DoEvents(20);
    };
    // Nothing of it can be read: the tables stay empty, the user is told, and the file is kept at the quit.
    writeFile(data + "vrn.ins", "not an instrument file\n");
    plat::DialogScript::expectMessage("OK");
    run([] { EXPECT_EQ(GlobalStuff::InsBanksCount, 0); });
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the message begins with this text.
    EXPECT_EQ(plat::DialogScript::shown()[0].text.rfind("The instrument definition file " + data +
                                                            "vrn.ins cannot be "
                                                            "read: ",
                                                        0),
              0u)
        << plat::DialogScript::shown()[0].text;
    EXPECT_NE(plat::DialogScript::shown()[0].text.find("The instrument names are missing."), std::string::npos);
    EXPECT_EQ(readFile(data + "vrn.ins"), "not an instrument file\n");
    EXPECT_NE(readFile(data + "log.txt").find("vrn.ins could not be read at start"), std::string::npos);

    // A file read at start goes back with what was changed.
    GlobalStuff::ResetToDefaults();
    writeFile(data + "vrn.ins", ".Patch Names\n[Piano]\n0=Grand\n.Instrument Definitions\nPatch[0]=Piano\n");
    // The bank added while the program is open must turn up in the file next to the one that was
    // read. Its numbers 2 and 0 come back as Patch[256], which fits 2 * 128 + 0.
    run([] {
        ASSERT_EQ(GlobalStuff::InsBanksCount, 1);
        zel::ins::addBank("Added", 2, 0);
    });
    // The file is written anew from the tables and not copied: the entries read at start return
    // with blank lines between the sections, although the input had none.
    EXPECT_EQ(readFile(data + "vrn.ins"),
              ".Patch Names\n \n\n[Piano]\n0=Grand\n\n[Added]\n\n.Instrument Definitions\n\n"
              "Patch[0]=Piano\nPatch[256]=Added\n");
}

TEST_F(AppTest, EditionTwoWithoutLoopsFileSaysSoAndGoesOn)
{
    // The folder is laid out by hand because install would also write the loops file that has to
    // be absent.
    const std::string data = homePath_ + "/Documents/Vortelan v1.0/";
    QDir().mkpath(QString::fromStdString(data));
    writeFile(data + "vor.cfg", emptyConfiguration());
    plat::DialogScript::expectMessage("OK");
    App app(2);
    app.Event_Open();
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, data + "midiloops.mid not found. This software should be installed again.");
    EXPECT_NE(VortelPhone::existing(), nullptr);
    finish(app);
}

// A loops file that is no MIDI file is passed over at start, with one log line naming it.
TEST_F(AppTest, EditionTwoLogsALoopsFileThatIsNoMidiFile)
{
    // The two inputs reach the two reasons the log can give: no bytes at all, and bytes that do
    // not begin with "MThd".
    for (const std::string& bytes : {std::string(), std::string("random bytes, no MIDI file")}) {
        SCOPED_TRACE(bytes.size());
        GlobalStuff::ResetToDefaults();
        zel::destroyAllWindows();
        const std::string data = install(editions[1]);
        // Starts append to the log, so the line from the first input would still be in it during
        // the second turn.
        QFile::remove(QString::fromStdString(data + "log.txt"));
        // Replaces the empty file that install has just written.
        writeFile(data + "midiloops.mid", bytes);
        {
            App app(2);
            app.Event_Open();
            EXPECT_NE(VortelPhone::existing(), nullptr);
            EXPECT_TRUE(plat::DialogScript::shown().empty());
            finish(app);
        }
        const std::string line = "Global.LoadMidiFile: " + data + "midiloops.mid " +
                                 (bytes.empty() ? "is empty" : "does not start with \"MThd\"") +
                                 ": it is not a MIDI file and was not opened";
        EXPECT_NE(readFile(data + "log.txt").find(line), std::string::npos) << readFile(data + "log.txt");
    }
}

TEST_F(AppTest, NoDocumentsFolderWithoutAHomeEndsTheProgram)
{
    // Points to a folder that does not exist. It must be set before the App starts, and the last
    // check makes sure that the program does not create it.
    qputenv("HOME", QByteArray((homePath_ + "/gone").c_str()));
    plat::DialogScript::expectMessage("OK");
    App app(4);
    app.Event_Open();
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "There is no User Documents folder");
    EXPECT_EQ(GlobalStuff::windowsOpenCount, 0);
    EXPECT_FALSE(QDir(QString::fromStdString(homePath_ + "/gone")).exists());
}

TEST_F(AppTest, AMissingDocumentsFolderIsMadeInTheHome)
{
    // Removes Documents but leaves the home itself. That is the difference from the test before,
    // where the home is absent and nothing may be made.
    QDir(QString::fromStdString(homePath_ + "/Documents")).removeRecursively();
    plat::DialogScript::expectMessage("OK"); // the configuration is still missing
    App app(4);
    app.Event_Open();
    EXPECT_TRUE(QDir(QString::fromStdString(homePath_ + "/Documents/Zelmora v3.1")).exists());
}

// The order of the two lines in one file is the proof: a log emptied at the second start would
// lose "first run", and one written from the top would not keep it ahead of "second run".
TEST_F(AppTest, ASecondStartAppendsToTheLog)
{
    const std::string data = install(editions[3]);
    {
        App app(4);
        app.Event_Open();
        GlobalStuff::LogLine(1, "first run");
        finish(app);
    }
    zel::destroyAllWindows();
    GlobalStuff::ResetToDefaults();
    {
        App app(4);
        app.Event_Open();
        GlobalStuff::LogLine(1, "second run");
        finish(app);
    }
    const std::string log = readFile(data + "log.txt");
    const auto first = log.find("first run");
    const auto second = log.find("second run");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
}

// No answer is queued because no question may come; Event_CancelClose must still set bClosing.
TEST_F(AppTest, QuittingWithNothingChangedAsksNothing)
{
    install(editions[3]);
    App app(4);
    app.Event_Open();
    EXPECT_FALSE(app.Event_CancelClose());
    EXPECT_TRUE(GlobalStuff::bClosing);
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    finish(app);
}

TEST_F(AppTest, QuittingAsksForTheSongFirstThenTheStyle)
{
    install(editions[3]);
    App app(4);
    app.Event_Open();
    // Sequence 0 brings up the song question and sequence 100 the style question. 100 is
    // initialised before it is marked as changed.
    SmfSetDirty(0);
    SmfInit(100);
    SmfSetDirty(100);
    // The queued answers are used up in order, the first for the song and the second for the
    // style. "No" to both lets the quit go ahead.
    plat::DialogScript::expectMessage("No");
    plat::DialogScript::expectMessage("No");
    EXPECT_FALSE(app.Event_CancelClose());
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Sequence has been changed, do you want to save it?");
    EXPECT_EQ(shown[0].title, "Sequence changed");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(shown[1].text, "Style has been changed, do you want to save it?");
    EXPECT_EQ(shown[1].title, "Style changed");
    EXPECT_TRUE(GlobalStuff::bClosing);
    finish(app);
}

// The user agrees to save and then cancels the file dialog. Event_CancelClose must return true,
// meaning the program stays open, and bClosing must stay false so that a later quit starts afresh.
TEST_F(AppTest, ASaveThatDoesNotHappenKeepsTheProgramRunning)
{
    install(editions[3]);
    App app(4);
    app.Event_Open();
    SmfSetDirty(0);
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(app.Event_CancelClose()) << "the song is not lost";
    EXPECT_FALSE(GlobalStuff::bClosing);
    ASSERT_EQ(plat::DialogScript::shown().size(), 2u);
    EXPECT_EQ(plat::DialogScript::shown()[1].title, "Save a MIDI file");
    finish(app);
}

TEST_F(AppTest, CloseEndsTheThreadsAndTheEngine)
{
    const std::string data = install(editions[3]);
    App app(4);
    app.Event_Open();
    plat::DoEvents(20);
    ASSERT_FALSE(app.Event_CancelClose());
    app.Event_Close();
    plat::DoEvents(20);
    // The thread objects still exist after Event_Close and have merely ended, so their states can
    // be read. Calling finish first would leave null pointers here.
    EXPECT_EQ(app.KeyboardPoll->State(), plat::Thread::NotRunning);
    EXPECT_EQ(app.SequencerPlay->State(), plat::Thread::NotRunning);
    EXPECT_EQ(app.ZelPlay->State(), plat::Thread::NotRunning);
    const std::string log = readFile(data + "log.txt");
    EXPECT_EQ(readFile(data + "zel.cfg").substr(0, 4), "TQCF") << "the configuration is written at the quit";
    EXPECT_EQ(log.find("vrn.exe error"), std::string::npos) << log;
}

TEST_F(AppTest, CloseWritesTheCountOfARepeatedLineStillHeldBack)
{
    const std::string data = install(editions[3]);
    App app(4);
    app.Event_Open();
    // Three equal lines give two log entries: the text itself once, and a count of 3 - 1 = 2
    // repeats. The count is held back while the line could still repeat, so the close has to write
    // it.
    for (int i = 0; i < 3; ++i)
        GlobalStuff::LogLine(1, "a line said three times");
    ASSERT_FALSE(app.Event_CancelClose());
    app.Event_Close();
    const std::string log = readFile(data + "log.txt");
    EXPECT_NE(log.find("a line said three times\n"), std::string::npos) << log;
    EXPECT_NE(log.find("a line said three times (repeated 2 more times)\n"), std::string::npos) << log;
}

TEST_F(AppTest, CloseEndsTheThreadsAndTheEngineEvenWhenSavingTheConfigurationFails)
{
    install(editions[3]);
    App app(4);
    app.Event_Open();
    plat::DoEvents(20);
    // Event ids in use reach 100 or more from here on. The last check of the test relies on that:
    // a next id below 100 then shows that the sequences were dropped.
    ASSERT_GE(SmfAddEventNoPointer(0, 0, 0x90, 60, 100, 10, ""), 100);
    const std::string cfg = GlobalStuff::CfgFileName;
    // The length of 8 keeps the zero byte inside the name. Built from the literal alone, the
    // string would end after "zel", which is a name a file can have.
    GlobalStuff::CfgFileName = std::string("zel\0.cfg", 8); // no file can have this name: the save fails
    app.Event_Close();
    // The bad name is in place just for the length of Event_Close; the proper one is put back
    // before anything else runs.
    GlobalStuff::CfgFileName = cfg;
    plat::DoEvents(20);
    EXPECT_EQ(app.KeyboardPoll->State(), plat::Thread::NotRunning);
    EXPECT_EQ(app.SequencerPlay->State(), plat::Thread::NotRunning);
    EXPECT_EQ(app.ZelPlay->State(), plat::Thread::NotRunning);
    EXPECT_LT(SmfGetNextEventId(0, 0), 100) << "ObjectsClose forgot the sequences";
}

TEST_F(AppTest, AnUncaughtErrorIsLoggedUnderVrnAndTheProgramGoesOn)
{
    const std::string data = install(editions[3]);
    App app(4);
    app.Event_Open();
    // Takes the path of an exception thrown inside the event handling, where std::out_of_range
    // must be logged as OutOfBounds. The next line hands an error over directly by its type name
    // and must be logged as NilObject.
    plat::Application::runGuarded([] { throw std::out_of_range("index 9"); });
    EXPECT_TRUE(app.Event_UnhandledException("zel::NilObjectException", "x"));
    const auto l = lines(readFile(data + "log.txt"));
    int found = 0;
    for (const auto& line : l) {
        if (line.find("vrn.exe error in vrn: OutOfBounds") != std::string::npos) ++found;
        if (line.find("vrn.exe error in vrn: NilObject") != std::string::npos) ++found;
    }
    // One line from each path. A count of 1 would mean that one path logs nothing, more than 2
    // that an error is logged twice.
    EXPECT_EQ(found, 2);
    finish(app);
}

TEST_F(AppTest, TheFirstRunInstallationIsCalledBeforeTheLogOpensWhileTheBundleHoldsTheConfiguration)
{
    const Edition& e = editions[2];
    const std::string data = install(e);
    // The bundle lies beside the test program and not under homePath_, so it is removed by hand,
    // both before use, in case an earlier run left one, and after it.
    const QString bundle = QCoreApplication::applicationDirPath() + "/Lumetta v5.3.app";
    QDir(bundle).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(bundle + "/Contents/Files"));
    writeFile((bundle + "/Contents/Files/lumetta.cfg").toStdString(), emptyConfiguration());
    {
        App app(3);
        app.Event_Open();
        ASSERT_TRUE(GlobalStuff::fStartFolder.has_value());
        EXPECT_EQ(GlobalStuff::fStartFolder->AbsolutePath(), (bundle + "/Contents").toStdString());
        finish(app);
    }
    QDir(bundle).removeRecursively();
    const std::string log = readFile(data + "log.txt");
    // From here on the name install means this position in the log and no longer the fixture's
    // method, so a further installation has to come earlier.
    const auto install = log.find("Global.FirstSessionInstall");
    const auto engine = log.find("engine ready for edition 3");
    ASSERT_NE(install, std::string::npos);
    ASSERT_NE(engine, std::string::npos);
    // Both lines are in the same log, so their positions give the order in which the two steps
    // were logged.
    EXPECT_LT(install, engine);
}

// A stored window code of no window of edition 1 opens the live window, says so in the log, and the quit
// stores the live window's code, so the next start is a plain one.
TEST_F(AppTest, EditionOneOpensTheLiveWindowForAWindowCodeItHasNot)
{
    for (const int32_t code : {-1, 10, 12, 13, 20, 999}) {
        SCOPED_TRACE(code);
        GlobalStuff::ResetToDefaults();
        zel::destroyAllWindows();
        const std::string data = install(editions[0], code);
        QFile::remove(QString::fromStdString(data + "log.txt"));
        {
            // Set to None so that the odd code can come only from the configuration file; the log
            // line checked below has to name exactly that code.
            GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::None);
            App app(1);
            app.Event_Open();
            EXPECT_EQ(GlobalStuff::CurrentWindow, zel::codeOf(zel::WindowCode::Live));
            ASSERT_NE(Live::existing(), nullptr);
            EXPECT_TRUE(Live::existing()->Visible());
            EXPECT_GT(GlobalStuff::windowsOpenCount, 0);
            EXPECT_TRUE(plat::DialogScript::shown().empty());
            ASSERT_FALSE(app.Event_CancelClose());
            app.Event_Close();
            plat::DoEvents(20);
        }
        EXPECT_NE(readFile(data + "log.txt")
                      .find("the configuration names the window " + std::to_string(code) +
                            ", which this edition has not; the live window opens"),
                  std::string::npos);
        const std::string image = readFile(data + "vrn.cfg");
        // The window starts at -5, which is none of the codes tried, so a ConfigLoad that left it
        // untouched would not go unnoticed.
        int32_t window = -5, first = 0, offsets[6] = {};
        std::array<char, 512> a{}, b{}, c{};
        // The file is read back with the engine's own loader, where a negative result means
        // failure. Looking at the stored code directly shows what the next start will be given.
        ASSERT_GE(ConfigLoad(image.data(), int32_t(image.size()), &window, a.data(), &offsets[0], &offsets[1], b.data(),
                             &offsets[2], &offsets[3], c.data(), &offsets[4], &offsets[5], data.c_str(), &first),
                  0);
        EXPECT_EQ(window, zel::codeOf(zel::WindowCode::Live)) << "the quit stores the window that opened";
    }
}

// A configuration refused at start (damaged, too large, of a newer format, cut) is copied aside and the message
// names the copy; the quit writes the session's settings in its place, and the next start reads them and says
// nothing.
TEST_F(AppTest, AConfigurationRefusedAtStartIsKeptAsideAndTheQuitWritesTheSettingsInItsPlace)
{
    std::string damaged = emptyConfiguration(1);
    // Flips a single bit in the middle, so the length and the leading bytes stay right and only
    // the content is wrong.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x10);
    std::string newer = emptyConfiguration(1);
    // Changes the two bytes straight after the four-byte "TQCF", so the file is still recognised
    // as a configuration but as one of a newer format.
    newer[4] = 0x02;
    newer[5] = 0x02;
    std::string tooLarge = emptyConfiguration(1);
    // One byte over the limit, the smallest size that must be refused.
    tooLarge.resize(std::size_t(zel::docs::kMaxConfigurationBytes) + 1, '\0');
    const std::pair<const char*, std::string> cases[] = {
        {"damaged", damaged}, {"newer", newer}, {"too large", tooLarge}, {"cut", emptyConfiguration(1).substr(0, 20)}};
    for (const Edition& e : editions) {
        for (const auto& [what, bytes] : cases) {
            SCOPED_TRACE(std::string(e.product) + ": " + what);
            GlobalStuff::ResetToDefaults();
            zel::destroyAllWindows();
            const std::string data = install(e);
            QFile::remove(QString::fromStdString(data + "log.txt"));
            const std::string cfg = data + e.cfg;
            writeFile(cfg, bytes);
            // Cuts off the four characters of ".cfg": "zel.cfg" has 7, so 3 remain and the copy is
            // called "zel (refused).cfg".
            const std::string stem = std::string(e.cfg).substr(0, std::string(e.cfg).size() - 4);
            const std::string copy = data + stem + " (refused).cfg";
            // The cases of one edition share a folder and a copy name. Without the removal, the
            // copy from the case before would still be there when this one is made.
            QFile::remove(QString::fromStdString(copy));
            // Forgets the messages of the case before, so that shown[0] below belongs to this
            // start.
            plat::DialogScript::reset();
            plat::DialogScript::expectMessage("OK");
            {
                App app(e.code);
                app.Event_Open();
                const auto shown = plat::DialogScript::shown();
                ASSERT_GE(shown.size(), 1u);
                EXPECT_NE(shown[0].text.find("The program starts with its standard settings."), std::string::npos)
                    << shown[0].text;
                EXPECT_NE(shown[0].text.find("kept as\n\n" + copy + "\n"), std::string::npos) << shown[0].text;
                GlobalStuff::PianoChannel = 6; // a setting of the session
                ASSERT_FALSE(app.Event_CancelClose());
                app.Event_Close();
                plat::DoEvents(20);
            }
            EXPECT_EQ(readFile(copy), bytes) << "the refused bytes are kept aside";
            // Checks only that the bytes differ; that the new file is a good one is shown by the
            // second start below, which reads the 6 back.
            EXPECT_NE(readFile(cfg), bytes) << "the quit writes the settings in the refused file's place";
            EXPECT_NE(readFile(data + "log.txt")
                          .find(std::string(e.cfg) + " could not be read at start and is kept aside; the settings "
                                                     "of this session are written in its place"),
                      std::string::npos);
            // The next start reads the session's settings and says nothing.
            GlobalStuff::ResetToDefaults();
            // The message of the first start would otherwise still be listed, and the check for
            // silence would fail.
            plat::DialogScript::reset();
            {
                App app(e.code);
                app.Event_Open();
                // The text after the arrows is evaluated only when the check fails, and then the
                // list has a first entry.
                EXPECT_TRUE(plat::DialogScript::shown().empty()) << plat::DialogScript::shown().front().text;
                EXPECT_EQ(GlobalStuff::PianoChannel, 6);
                ASSERT_FALSE(app.Event_CancelClose());
                app.Event_Close();
                plat::DoEvents(20);
            }
            // A second copy would mean that the file written at the quit was refused in its turn.
            EXPECT_FALSE(QFile::exists(QString::fromStdString(data + stem + " (refused 2).cfg")));
            EXPECT_EQ(readFile(copy), bytes);
        }
    }
}

// A refused configuration that cannot be copied aside is never written over: the message says that the
// session's settings are not saved, and the quit leaves the file as it is.
TEST_F(AppTest, ARefusedConfigurationThatCannotBeCopiedAsideIsNeverWrittenOver)
{
    const Edition& e = editions[0];
    const std::string data = install(e);
    const std::string cfg = data + e.cfg;
    std::string tooLarge = emptyConfiguration(1);
    tooLarge.resize(std::size_t(zel::docs::kMaxConfigurationBytes) + 1, '\0');
    writeFile(cfg, tooLarge);
    QFile::remove(QString::fromStdString(data + "log.txt"));
    plat::DialogScript::reset();
    plat::DialogScript::expectMessage("OK");
    {
        App app(e.code);
        {
            // No copy of the file can be written: the files of the process are held below its size.
            iotest::FileSizeLimit limit(256 * 1024);
            // The limit covers the start only and is lifted at the end of the block. During the
            // quit the file could be written again, so its unchanged bytes show that the program
            // chose to leave it alone.
            app.Event_Open();
        }
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].text.find(cfg), std::string::npos) << shown[0].text;
        EXPECT_NE(shown[0].text.find("could not be copied aside"), std::string::npos) << shown[0].text;
        EXPECT_NE(shown[0].text.find("the settings of this session are not saved"), std::string::npos) << shown[0].text;
        GlobalStuff::PianoChannel = 6;
        ASSERT_FALSE(app.Event_CancelClose());
        app.Event_Close();
        plat::DoEvents(20);
    }
    EXPECT_EQ(readFile(cfg), tooLarge) << "the file that could not be copied aside is not written over";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(data + "vrn (refused).cfg")));
    EXPECT_NE(
        readFile(data + "log.txt").find("vrn.cfg could not be read at start nor copied aside; it is kept as it was"),
        std::string::npos);
}

// What each edition keeps from one run to the next: changed while the program runs, the program quits, the
// settings are forgotten as by a new process, the program starts again and finds them.
TEST_F(AppTest, EachEditionKeepsItsSettingsFromAQuitToTheNextStart)
{
    // One setting and how to test it. For the editions listed, change runs in the first session,
    // forget runs between the sessions and check runs in the second.
    struct Kept
    {
        // Names the setting in the trace, so a failure in the shared loop tells which entry it
        // came from.
        const char* what;
        std::vector<int> editions;
        std::function<void()> change;
        // Needed where ResetToDefaults does not reach, as with the engine's preferences; otherwise
        // it does nothing.
        std::function<void()> forget; // what a new process would have instead
        std::function<void()> check;
    };
    // Holds one note generator as last read: the id at index 0 and its twelve values at 1 to 12.
    // The entries below share it, so each read replaces the one before.
    int32_t gen[13] = {};
    // Asks the engine for the generator at an index. A negative id in gen[0] means that there is
    // none, which the search for the last one relies on.
    const auto generatorAt = [&gen](int32_t index) {
        int32_t end = 0, id = 0;
        VorGetInstr(index, &end, &id, &gen[1], &gen[2], &gen[3], &gen[4], &gen[5], &gen[6], &gen[7], &gen[8], &gen[9],
                    &gen[10], &gen[11], &gen[12]);
        gen[0] = id;
    };
    const std::vector<Kept> kept = {
        {"a value of the list",
         {1, 2, 3, 4},
         [] { GlobalStuff::PianoChannel = 7; },
         [] {},
         [] { EXPECT_EQ(GlobalStuff::PianoChannel, 7); }},
        {"the karaoke font size",
         {1, 2, 3, 4},
         [] { GlobalStuff::SaveFontSize = 31; },
         [] {},
         [] { EXPECT_EQ(GlobalStuff::SaveFontSize, 31); }},
        {"the MIDI folder",
         {1, 2, 3, 4},
         [this] { GlobalStuff::InitialMidiFolder = homePath_ + "/"; },
         [] {},
         [this] { EXPECT_EQ(GlobalStuff::InitialMidiFolder, homePath_ + "/"); }},
        {"the style list",
         {1},
         [] { GlobalStuff::bStyleList = true; },
         [] {},
         [] { EXPECT_TRUE(GlobalStuff::bStyleList); }},
        {"the engine's preferences",
         {1, 2, 3, 4},
         [] { SetPrefAdvanced(11, 100, 64, 40, 0, 2, 100, 100, 1, 60, 0, 0); },
         [] { SetPrefAdvanced(0, 100, 64, 40, 0, 2, 100, 100, 1, 60, 1, 1); },
         [] {
             // Two of the twelve values are compared, both changed from what forget sets: the
             // first from 0 to 11 and the eleventh from 1 to 0. Values equal in both sets would
             // prove nothing.
             int32_t a[12] = {};
             GetPrefAdvanced(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10], &a[11]);
             EXPECT_EQ(a[0], 11);
             EXPECT_EQ(a[10], 0);
         }},
        {"an edited note generator",
         {2},
         [] {
             VorActivateMidiLoop(3, 100000 + 2);
             ASSERT_EQ(VorSetChannelInstr(3, 19, 1, 2, 1, 1, 40, 70, 7, 3, 2, 66, 55), 0);
         },
         [] {},
         [&] {
             generatorAt(2);
             // The 2 in front is the id; the other twelve are the values given to
             // VorSetChannelInstr after its first argument, in the same order.
             EXPECT_EQ(std::vector<int32_t>(gen, gen + 13),
                       (std::vector<int32_t>{2, 19, 1, 2, 1, 1, 40, 70, 7, 3, 2, 66, 55}));
         }},
        {"an added note generator and a percussion definition",
         {2},
         [] {
             ASSERT_GE(VorAddInstrument(5, 0, 0, 3, 1, 30, 50, 8, 4, 0, 99, 98), 0);
             VorSetPerc(6, 49, 1, 2, 3, 77); // an empty slot: a new definition
         },
         [] {},
         [&] {
             int32_t index = 0, end = 0;
             // Looks one index ahead to find the last generator. With generators at 0 to 7,
             // reading index 8 gives a negative id and the loop stops with index at 7.
             for (;; ++index) {
                 generatorAt(index + 1);
                 if (gen[0] < 0) break;
             }
             // The look ahead has overwritten gen, so the last generator is read again. The added
             // one is expected there, and the id is left out of the comparison because the test
             // does not know it beforehand.
             generatorAt(index);
             EXPECT_EQ(std::vector<int32_t>(gen + 1, gen + 13),
                       (std::vector<int32_t>{5, 0, 0, 3, 1, 30, 50, 8, 4, 0, 99, 98}));
             bool found = false;
             // Goes through the definitions until VorGetPerc returns something other than 0.
             // Matching by content means that the test need not know at which index the new
             // definition comes back.
             for (int32_t i = 0;; ++i) {
                 int32_t tag = 0, drum = 0, bar = 0, beat = 0, tick = 0, velocity = 0;
                 if (VorGetPerc(i, &end, &tag, &drum, &bar, &beat, &tick, &velocity) != 0) break;
                 found |= drum == 49 && bar == 1 && beat == 2 && tick == 3 && velocity == 77;
             }
             EXPECT_TRUE(found) << "the percussion definition";
         }},
    };
    for (const Edition& e : editions) {
        SCOPED_TRACE(e.product);
        GlobalStuff::ResetToDefaults();
        zel::destroyAllWindows();
        // Called once per edition and outside run, because a second call would overwrite the
        // configuration the first session has just saved.
        install(e);
        // One session from start to quit. A failed assertion leaves only this lambda, and what
        // follows in the loop still runs.
        const auto run = [&](const std::function<void()>& whileOpen) {
            App app(e.code);
            app.Event_Open();
            ASSERT_TRUE(app.ConfigurationLoaded());
            whileOpen();
            ASSERT_FALSE(app.Event_CancelClose());
            app.Event_Close();
            plat::DoEvents(20);
        };
        const auto mine = [&](const Kept& k) {
            return std::find(k.editions.begin(), k.editions.end(), e.code) != k.editions.end();
        };
        run([&] {
            for (const Kept& k : kept)
                if (mine(k)) k.change();
        });
        zel::destroyAllWindows();
        // Between the sessions the values in memory are thrown away, so whatever the second
        // session finds must have come from the file.
        GlobalStuff::ResetToDefaults();
        for (const Kept& k : kept)
            if (mine(k)) k.forget();
        run([&] {
            for (const Kept& k : kept) {
                if (!mine(k)) continue;
                SCOPED_TRACE(k.what);
                k.check();
            }
        });
        // The engine's preferences outlast ResetToDefaults, so they are put back by hand; the next
        // edition would otherwise begin with the 11 read here.
        SetPrefAdvanced(0, 100, 64, 40, 0, 2, 100, 100, 1, 60, 1, 1);
    }
}
