// The four editions as the build makes them: each bundle holds exactly what its first start installs, each
// program starts as its edition from its own bundle, each edition opens its first window with its Window menu,
// and editions started one after the other keep their own data folders and settings.

#include "edition_start.h"

#include "app/App.h"
#include "core/MenuBar1.h"
#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "documents/InstallList.h"
#include "engine/tqseq.h"
#include "fourth_edition/VortelPhone.h"
#include "karaoke/SeqKaraoke.h"
#include "live_view/Live.h"
#include "sequencer/Sequencer.h"
#include "songsheet/Zel.h"
#include "style_editor/StyleEditor.h"

#include "platform/Picture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

using editiontest::EditionCase;
using editiontest::editionOf;
using editiontest::EditionStart;
using editiontest::kEditions;
using editiontest::openedWindowOfCode;

const char* const kInstallFolders[] = {"Files", "Styles", "MIDI files", "Songs"};

// The Window-menu items that an edition's start shows (the others it hides).
const char* const kWindowItems[] = {"WindowLive",        "WindowStyle",    "WindowMultiVoices",
                                    "WindowSeqArranger", "WindowVortelan", "WindowSeqKaraoke",
                                    "WindowEditor",      "WindowPlaylist", "WindowZel"};
const bool kWindowItemShown[4][9] = {
    {true, true, true, true, false, true, false, false, true},
    {false, false, false, false, true, false, false, false, false},
    {false, false, false, false, false, false, true, true, false},
    {false, false, false, false, false, false, false, false, true},
};

QString contentsOf(const EditionCase& e)
{
    return bundletest::editionContents(e.product);
}

// Every file under a folder, by its path relative to it.
std::set<std::string> filesBelow(const QString& folder)
{
    std::set<std::string> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.insert(QDir(folder).relativeFilePath(it.next()).toStdString());
    return out;
}

// The folders directly in a folder.
std::set<std::string> foldersIn(const QString& folder)
{
    std::set<std::string> out;
    for (const QString& n : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        out.insert(n.toStdString());
    return out;
}

// What the edition's first start puts into its data folder, by path relative to it: the install list, the record
// of the installed version and the log.
std::set<std::string> installedFiles(const EditionCase& e)
{
    std::set<std::string> out = {"installed.txt", "log.txt"};
    for (const auto& group : zel::docs::installList(e.code, e.cfg, e.ins))
        for (const std::string& name : group.files)
            out.insert(group.folder == "Files" ? name : group.folder + "/" + name);
    return out;
}

std::string bytesOf(const QString& path)
{
    return coretest::readFile(path.toStdString());
}

int countOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(EditionBundles, EachHoldsExactlyWhatItsFirstStartInstalls)
{
    const std::set<std::string> pictures = filesBelow(contentsOf(editionOf(4)) + "Resources");
    ASSERT_FALSE(pictures.empty());
    const std::string version = bytesOf(contentsOf(editionOf(4)) + "Version");
    ASSERT_FALSE(version.empty());
    for (const EditionCase& e : kEditions) {
        SCOPED_TRACE(e.product);
        const QString contents = contentsOf(e);
        ASSERT_TRUE(QDir(contents).exists()) << contents.toStdString();
        std::map<std::string, std::set<std::string>> wanted;
        for (const auto& group : zel::docs::installList(e.code, e.cfg, e.ins))
            wanted[group.folder].insert(group.files.begin(), group.files.end());
        for (const char* folder : kInstallFolders) {
            SCOPED_TRACE(folder);
            const QString path = contents + folder;
            const auto listed = wanted.find(folder);
            EXPECT_EQ(QDir(path).exists(), listed != wanted.end())
                << "the folder is there exactly when the edition installs from it";
            EXPECT_EQ(filesBelow(path), listed != wanted.end() ? listed->second : std::set<std::string>());
        }
        // Beside them only the pictures, the fonts, the manual and the version.
        std::set<std::string> folders = {"Resources", "Fonts", "help"};
        for (const auto& [folder, files] : wanted)
            folders.insert(folder);
        EXPECT_EQ(foldersIn(contents), folders);
        EXPECT_EQ(QDir(contents).entryList(QDir::Files | QDir::Hidden), QStringList{"Version"});
        EXPECT_EQ(filesBelow(contents + "Resources"), pictures);
        EXPECT_TRUE(QFile::exists(contents + "help/index.htm"));
        EXPECT_EQ(bytesOf(contents + "Version"), version);
    }
}

TEST_F(EditionStart, TheFirstStartInstallsTheBundleAndOpensTheFirstWindowWithTheEditionsMenu)
{
    for (const EditionCase& e : kEditions) {
        SCOPED_TRACE(e.product);
        const QString contents = contentsOf(e);
        const std::set<std::string> bundleBefore = filesBelow(contents);
        plat::DialogScript::reset();
        start(e.code);

        EXPECT_EQ(GlobalStuff::ProductCode, e.code);
        EXPECT_EQ(GlobalStuff::ProductName, e.product);
        ASSERT_TRUE(GlobalStuff::fStartFolder.has_value());
        EXPECT_EQ(GlobalStuff::PathWithSeparator(GlobalStuff::fStartFolder->AbsolutePath()), contents.toStdString());
        EXPECT_EQ(plat::Picture::resourceFolder(), (contents + "Resources/").toStdString());
        EXPECT_TRUE(app_->ConfigurationLoaded());
        EXPECT_TRUE(plat::DialogScript::shown().empty()) << plat::DialogScript::shown().front().text;

        // The data folder holds the bundle's installable files, byte for byte, and the installed version.
        const QString data = dataFolder(e);
        EXPECT_EQ(filesBelow(data), installedFiles(e));
        for (const auto& group : zel::docs::installList(e.code, e.cfg, e.ins))
            for (const std::string& name : group.files) {
                const QString source = QString::fromStdString(group.folder + "/" + name);
                const QString target =
                    QString::fromStdString(group.folder == "Files" ? name : group.folder + "/" + name);
                EXPECT_EQ(bytesOf(data + target), bytesOf(contents + source)) << target.toStdString();
            }
        // The record: the bundle's version, then a sum line for each installed file.
        const std::string record = bytesOf(data + "installed.txt");
        const std::string version = bytesOf(contents + "Version");
        EXPECT_EQ(record.substr(0, version.size()), version);
        std::size_t installedCount = 0;
        for (const auto& group : zel::docs::installList(e.code, e.cfg, e.ins))
            installedCount += group.files.size();
        EXPECT_EQ(std::size_t(std::count(record.begin(), record.end(), '\n')), installedCount + 1);
        EXPECT_EQ(filesBelow(contents), bundleBefore) << "the bundle keeps its files";
        EXPECT_EQ(countOf(bytesOf(data + "log.txt"), "engine ready for edition " + std::to_string(e.code)), 1);

        expectFirstWindow(e.firstWindow);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(MenuItemNamed(kWindowItems[i]).Visible(), kWindowItemShown[e.code - 1][i]) << kWindowItems[i];
        quit();
    }
}

TEST_F(EditionStart, TheSynthesizersStartIsLoggedWhenItHappensNotAtTheNextSongOpened)
{
    // A SoundFont named where there is none: the synthesizer, loading on its own thread a while after the start,
    // says so.
    const QByteArray before = qgetenv("ZEL_SOUNDFONT");
    const bool had = qEnvironmentVariableIsSet("ZEL_SOUNDFONT");
    qputenv("ZEL_SOUNDFONT", "/nonexistent/none.sf2");
    struct Restore
    {
        QByteArray value;
        bool had;
        ~Restore() { had ? (void)qputenv("ZEL_SOUNDFONT", value) : (void)qunsetenv("ZEL_SOUNDFONT"); }
    } restore{before, had};
    const EditionCase& e = editionOf(3);
    start(3);
    const QString log = dataFolder(e) + "log.txt";
    const std::string line = "the SoundFont \"/nonexistent/none.sf2\" cannot be loaded";
    // Nothing is opened or played: the program waits for events, as it does at rest.
    QElapsedTimer waited;
    waited.start();
    while (countOf(bytesOf(log), line) == 0 && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(countOf(bytesOf(log), line), 1);
    quit();
}

TEST_F(EditionStart, TheFirstOpenMidiFileStartsInTheInstalledMidiFiles)
{
    for (int code : {1, 3}) {
        SCOPED_TRACE(code);
        const EditionCase& e = editionOf(code);
        plat::DialogScript::reset();
        start(code);
        const std::string data = dataFolder(e).toStdString();
        EXPECT_EQ(GlobalStuff::InitialMidiFolder, data + "MIDI files/");
        plat::DialogScript::expectCancel();
        GlobalStuff::OpenMidiFile();
        const auto dialogs = plat::DialogScript::shown();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].title, "Select a MIDI file");
        EXPECT_EQ(dialogs[0].initialFolder + "/", data + "MIDI files/");
        quit();
    }
}

TEST_F(EditionStart, TheArrangersFirstStartPlaysWithAnInstalledStyleAndLogsNoError)
{
    const EditionCase& e = editionOf(1);
    plat::DialogScript::reset();
    start(1);
    const std::string data = dataFolder(e).toStdString();
    EXPECT_TRUE(plat::DialogScript::shown().empty()) << plat::DialogScript::shown().front().text;
    // The configuration's style, from the installed styles, is the current style of the live window.
    ASSERT_TRUE(bool(GlobalStuff::OpenedStyleFile));
    EXPECT_EQ(GlobalStuff::OpenedStyleFile->AbsolutePath(), data + "Styles/PopBallad.sty");
    EXPECT_EQ(GlobalStuff::CurrentStyleId, 0);
    EXPECT_EQ(GlobalStuff::InitialStyleFolder, data + "Styles/");
    Live* live = Live::existing();
    ASSERT_NE(live, nullptr);
    live->Event_Activate(); // as the window system does when it comes to the front
    EXPECT_EQ(live->Title(), "Live - PopBallad.sty");
    // The style browser lists the installed styles.
    std::vector<std::string> rows;
    for (int i = 0; i < live->ListStyles.ListCount(); ++i) {
        const std::string row = live->ListStyles.List(i);
        rows.push_back(row.substr(std::min(row.size(), row.find_first_not_of(' '))));
    }
    EXPECT_NE(std::find(rows.begin(), rows.end(), "<< Styles >>"), rows.end()) << ::testing::PrintToString(rows);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "PopBallad.sty"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Swing.sty"), rows.end());
    // The style editor opens on the style's variations.
    StyleEditor::instance().Show();
    EXPECT_GT(StyleEditor::instance().PartLength, 0);
    StyleEditor::instance().Close();
    // Not one error in the log, and no request for a style that is not there.
    std::istringstream log(bytesOf(QString::fromStdString(data + "log.txt")));
    for (std::string line; std::getline(log, line);) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        const bool machine = lower.find("midi system") != std::string::npos || lower.find("audio") != std::string::npos;
        EXPECT_TRUE(machine || lower.find("error") == std::string::npos) << line;
        EXPECT_EQ(line.find("no style"), std::string::npos) << line;
    }
    quit();
}

TEST_F(EditionStart, EachEditionOpensItsWindowWhateverTheConfigurationHolds)
{
    struct Case
    {
        int edition;
        zel::WindowCode stored;   // the window current when the configuration was written
        zel::WindowCode expected; // the window the next start opens
    };
    using W = zel::WindowCode;
    const Case cases[] = {
        {1, W::None, W::Live},
        {1, W::Sequencer, W::Sequencer},
        {1, W::Live, W::Live},
        {2, W::Sequencer, W::VortelPhone},
        {2, W::SongSheet, W::VortelPhone},
        {3, W::Sequencer, W::Karaoke},
        {3, W::Live, W::Karaoke},
        {4, W::Sequencer, W::SongSheet},
        {4, W::Karaoke, W::SongSheet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("edition " + std::to_string(c.edition) + ", stored window " +
                     std::to_string(zel::codeOf(c.stored)));
        start(c.edition);
        // The configuration as the program writes it while that window is current.
        GlobalStuff::CurrentWindow = zel::codeOf(c.stored);
        GlobalStuff::SaveConfiguration(
            *plat::FolderItem::FromPath((dataFolder(editionOf(c.edition)) + editionOf(c.edition).cfg).toStdString()));
        app_.reset();
        start(c.edition);
        expectFirstWindow(c.expected);
        for (W other : {W::Sequencer, W::Live, W::Karaoke, W::VortelPhone, W::SongSheet}) {
            if (other == c.expected) continue;
            EXPECT_EQ(openedWindowOfCode(other), nullptr) << "window " << zel::codeOf(other) << " opened too";
        }
        quit();
    }
}

TEST_F(EditionStart, TwoEditionsOneAfterTheOtherKeepTheirOwnDataFoldersAndSettings)
{
    const EditionCase& varnolo = editionOf(1);
    const EditionCase& zelmora = editionOf(4);

    start(1);
    expectFirstWindow(zel::WindowCode::Live);
    GlobalStuff::KaraokeSongDelay = 7;
    quit();

    start(4);
    expectFirstWindow(zel::WindowCode::SongSheet);
    EXPECT_EQ(GlobalStuff::KaraokeSongDelay, 0) << "the other edition's setting";
    GlobalStuff::KaraokeSongDelay = 5;
    quit();

    start(1);
    expectFirstWindow(zel::WindowCode::Live);
    EXPECT_EQ(GlobalStuff::KaraokeSongDelay, 7);
    quit();

    start(4);
    EXPECT_EQ(GlobalStuff::KaraokeSongDelay, 5);
    quit();

    EXPECT_EQ(foldersIn(QString::fromStdString(homePath_) + "/Documents"),
              (std::set<std::string>{varnolo.product, zelmora.product}));
    const std::string varnoloLog = bytesOf(dataFolder(varnolo) + "log.txt");
    const std::string zelmoraLog = bytesOf(dataFolder(zelmora) + "log.txt");
    EXPECT_EQ(countOf(varnoloLog, "engine ready for edition 1"), 2);
    EXPECT_EQ(countOf(varnoloLog, "engine ready for edition 4"), 0);
    EXPECT_EQ(countOf(zelmoraLog, "engine ready for edition 4"), 2);
    EXPECT_EQ(countOf(zelmoraLog, "engine ready for edition 1"), 0);
    // Each folder holds its own configuration only, installed once.
    for (const auto& [own, other] : {std::pair(varnolo, zelmora), std::pair(zelmora, varnolo)}) {
        SCOPED_TRACE(own.product);
        EXPECT_TRUE(QFile::exists(dataFolder(own) + own.cfg));
        EXPECT_FALSE(QFile::exists(dataFolder(own) + other.cfg));
        EXPECT_EQ(countOf(bytesOf(dataFolder(own) + "log.txt"), "Global.FirstSessionInstall: the data folder holds"),
                  1);
    }
}

// Starts the built program of an edition with a home of its own and calls whileUp(pid) once its engine is ready;
// false when it did not get there. The program is ended afterwards.
bool runProgram(const EditionCase& e, const QString& home, const std::function<void(qint64)>& whileUp)
{
    const QString program = bundletest::programFolder() + e.program;
    EXPECT_TRUE(QFile::exists(program)) << program.toStdString() << " is not built";
    const QString data = home + "/Documents/" + e.product + "/";
    const std::string ready = "engine ready for edition " + std::to_string(e.code);

    QProcess process;
    bundletest::startProgram(process, program, home);
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << process.errorString().toStdString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    bool started = false;
    while (!started && clock.elapsed() < 120000) {
        started = countOf(bytesOf(data + "log.txt"), ready) > 0;
        if (!started && process.waitForFinished(20)) break; // ended by itself
    }
    if (started) whileUp(process.processId());
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(30000);
    }
    EXPECT_TRUE(started) << "no \"" << ready << "\" in " << data.toStdString() << "log.txt";
    return started;
}

// The built programs themselves, each started once with a home of its own.
TEST(EditionPrograms, EachProgramStartsAsItsEditionFromItsOwnBundle)
{
    QTemporaryDir homes;
    ASSERT_TRUE(homes.isValid());
    for (const EditionCase& e : kEditions) {
        SCOPED_TRACE(e.program);
        const QString home = homes.path() + "/" + e.program;
        const QString data = home + "/Documents/" + e.product + "/";
        ASSERT_TRUE(runProgram(e, home, [](qint64) {}));
        EXPECT_EQ(foldersIn(home + "/Documents"), std::set<std::string>{e.product});
        EXPECT_EQ(filesBelow(data), installedFiles(e));
        EXPECT_EQ(bytesOf(data + e.cfg), bytesOf(contentsOf(e) + "Files/" + e.cfg));
    }
}

// Remote control is off at a first start: the network and print libraries are loaded when a socket, a network
// query or a print job first needs them, so no start-up loads them.
TEST(EditionPrograms, NoProgramsStartUpLoadsTheNetworkOrPrintLibraries)
{
    QTemporaryDir homes;
    ASSERT_TRUE(homes.isValid());
    for (const EditionCase& e : kEditions) {
        SCOPED_TRACE(e.program);
        std::string maps;
        ASSERT_TRUE(runProgram(e, homes.path() + "/" + e.program,
                               [&](qint64 pid) { maps = bytesOf("/proc/" + QString::number(pid) + "/maps"); }));
        ASSERT_NE(maps.find("libQt6Widgets"), std::string::npos) << "no maps read";
        for (const char* library :
             {"libQt6Network", "libQt6PrintSupport", "libzplatform_network.so", "libzplatform_print.so"})
            EXPECT_EQ(maps.find(library), std::string::npos) << library;
    }
}

} // namespace

// Edition 2 keeps the musician's arrangement: the bar (switches, balance, tempo, metre, chord sequence), the
// channel rows (instrument, auto, mute, volume) and the percussion rows come back after Quit and a new start.
TEST_F(EditionStart, TheLoopWindowsArrangementComesBackAfterQuitAndANewStart)
{
    const std::string enter(1, char(13));
    start(2);
    expectFirstWindow(zel::WindowCode::VortelPhone);
    VortelPhone* w = VortelPhone::existing();
    ASSERT_NE(w, nullptr);
    w->chkAuto.Value(false); // the fields are for typing now
    w->txtTempo.Text("140");
    EXPECT_TRUE(w->txtTempo.KeyDown(enter));
    w->popBeats.ListIndex(1); // 3 beats a bar
    w->popTicks.ListIndex(0); // 2 ticks a beat
    w->txtChordsSequence.Text("C Am F G7");
    EXPECT_TRUE(w->txtChordsSequence.KeyDown(enter));
    w->sliderGeneratorLoops.Value(70);
    ASSERT_GT(w->popChannelInstrument(0)->ListCount(), 2);
    ASSERT_GT(w->popChannelInstrument(10)->ListCount(), 1);
    w->popChannelInstrument(0)->ListIndex(2);
    w->popChannelInstrument(10)->ListIndex(1);
    const int32_t piano = VortelPhone::SelectedTag(*w->popChannelInstrument(0));
    const int32_t bass = VortelPhone::SelectedTag(*w->popChannelInstrument(10));
    ASSERT_GE(piano, 0);
    ASSERT_GE(bass, 0);
    w->sliderVolume(0)->Value(99);
    w->chkMute(3)->Value(true);
    w->chkAutoInstrument(5)->Value(true);
    ASSERT_GT(w->popPercussion(2)->ListCount(), 1);
    w->popPercussion(2)->ListIndex(1);
    const int32_t drum = VortelPhone::SelectedTag(*w->popPercussion(2));
    ASSERT_GE(drum, 0);
    quit();

    start(2);
    expectFirstWindow(zel::WindowCode::VortelPhone);
    w = VortelPhone::existing();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->chkAuto.Value());
    EXPECT_TRUE(w->txtTempo.Enabled()) << "typed fields stay open for typing";
    EXPECT_EQ(w->txtTempo.Text(), "140");
    EXPECT_EQ(w->popBeats.ListIndex(), 1);
    EXPECT_EQ(w->popTicks.ListIndex(), 0);
    EXPECT_EQ(w->txtChordsSequence.Text(), "C Am F G7");
    EXPECT_EQ(w->sliderGeneratorLoops.Value(), 70);
    EXPECT_EQ(VortelPhone::SelectedTag(*w->popChannelInstrument(0)), piano);
    EXPECT_EQ(VortelPhone::SelectedTag(*w->popChannelInstrument(10)), bass);
    EXPECT_TRUE(w->btnEdit(0)->Visible());
    EXPECT_EQ(w->sliderVolume(0)->Value(), 99);
    EXPECT_TRUE(w->chkMute(3)->Value());
    EXPECT_FALSE(w->chkMute(4)->Value());
    EXPECT_TRUE(w->chkAutoInstrument(5)->Value());
    EXPECT_EQ(VortelPhone::SelectedTag(*w->popPercussion(2)), drum);
    // The engine plays what the window shows.
    char chords[2048] = {};
    int32_t tempo = 0, beats = 0, steps = 0;
    VorGetArrangement(chords, &tempo, &beats, &steps);
    EXPECT_EQ(std::string(chords), "C Am F G7");
    EXPECT_EQ(tempo, 140);
    EXPECT_EQ(beats, 3);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(VorGetChannelIdent(0), piano);
    EXPECT_EQ(VorGetChannelIdent(10), bass);
    int32_t autoInstrument = 0, mute = 0, volume = 0;
    VorGetArrangementChannel(0, &autoInstrument, &mute, &volume);
    EXPECT_EQ(volume, 99);
    quit();
}
