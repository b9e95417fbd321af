// The four editions as the build makes them: each bundle holds exactly what its first start installs, each
// program starts as its edition from its own bundle, each edition opens its first window with its Window menu,
// and editions started one after the other keep their own data folders and settings.

#include "edition_start.h"

#include "app/App.h"
#include "core/MenuBar1.h"
#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "documents/InstallList.h"
#include "documents/InstalledRecord.h"
#include "engine/tqseq.h"
#include "fourth_edition/VortelPhone.h"
#include "instruments/Instruments.h"
#include "karaoke/SeqKaraoke.h"
#include "live_view/Live.h"
#include "sequencer/Sequencer.h"
#include "settings/Preferences.h"
#include "shell/AppCommands.h"
#include "songsheet/Zel.h"
#include "style_editor/StyleEditor.h"
#include "support/TestData.h"
#include "support/WindowSystem.h"

#include "platform/Picture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <csignal>
#include <cstring>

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

// Starts the built program of an edition with a home of its own and calls whileUp with its process once its
// engine is ready; false when it did not get there. The program is ended afterwards.
bool runProgram(const EditionCase& e, const QString& home, const std::function<void(QProcess&)>& whileUp)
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
    if (started) whileUp(process);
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
        ASSERT_TRUE(runProgram(e, home, [](QProcess&) {}));
        EXPECT_EQ(foldersIn(home + "/Documents"), std::set<std::string>{e.product});
        EXPECT_EQ(filesBelow(data), installedFiles(e));
        EXPECT_EQ(bytesOf(data + e.cfg), bytesOf(contentsOf(e) + "Files/" + e.cfg));
    }
}

// A logout or a shutdown ends the program with SIGTERM: it ends as at Quit, the end logged, and no signal kills
// it. Nothing was changed in the run: the configuration and the voice list stay byte for byte as installed.
TEST(EditionPrograms, SigtermEndsEachProgramAsAQuitAndAnOrdinaryRunLeavesItsFilesAsInstalled)
{
    QTemporaryDir homes;
    ASSERT_TRUE(homes.isValid());
    for (const EditionCase& e : kEditions) {
        SCOPED_TRACE(e.program);
        const QString home = homes.path() + "/" + e.program;
        const QString data = home + "/Documents/" + e.product + "/";
        ASSERT_TRUE(runProgram(e, home, [](QProcess& p) {
            ASSERT_EQ(::kill(pid_t(p.processId()), SIGTERM), 0);
            ASSERT_TRUE(p.waitForFinished(120000)) << "the program did not end";
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal";
            EXPECT_EQ(p.exitCode(), 0);
        }));
        const std::string log = bytesOf(data + "log.txt");
        EXPECT_EQ(countOf(log, "App.SessionEnd: SIGTERM: the program ends without asking"), 1) << log;
        EXPECT_EQ(countOf(log, std::string("the settings are as at the start; ") + e.cfg + " is kept as it is"), 1)
            << log;
        EXPECT_TRUE(bytesOf(data + e.cfg) == bytesOf(contentsOf(e) + "Files/" + e.cfg));
        if (*e.ins) {
            EXPECT_TRUE(bytesOf(data + e.ins) == bytesOf(contentsOf(e) + "Files/" + e.ins));
        }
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
        ASSERT_TRUE(runProgram(e, homes.path() + "/" + e.program, [&](QProcess& p) {
            maps = bytesOf("/proc/" + QString::number(p.processId()) + "/maps");
        }));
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

namespace {

void writeBytes(const QString& path, const std::string& bytes)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(out.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// A newer release of an edition's bundle: a copy of the built one whose Version is one step higher, with a new
// configuration and a new voice list, as a release brings them.
class NewerBundle
{
  public:
    explicit NewerBundle(const EditionCase& e)
        : edition_(e), contents_(dir_.path() + "/" + e.product + ".app/Contents/")
    {
        const std::string built = bytesOf(contentsOf(e) + "Version");
        version_ = built.substr(0, built.find_first_of("\r\n")) + ".1";
        ready_ = dir_.isValid() && bundletest::copyTree(contentsOf(e), contents_);
        QFile out(contents_ + "Version");
        ready_ = ready_ && out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                 out.write(QByteArray::fromStdString(version_ + "\n")) > 0;
    }
    bool ready() const { return ready_; }
    const std::string& version() const { return version_; }
    QString programFolder() const { return dir_.path() + "/"; }
    QString file(const std::string& name) const { return contents_ + "Files/" + QString::fromStdString(name); }
    // The release's configuration, made while an edition runs: its settings with another song delay
    // (kNewSongDelay); its bytes. The running program's settings stay as they were.
    static constexpr int32_t kNewSongDelay = 9;
    std::string writeNewConfiguration() const
    {
        const int32_t delay = GlobalStuff::KaraokeSongDelay;
        GlobalStuff::KaraokeSongDelay = kNewSongDelay;
        GlobalStuff::SaveConfiguration(*plat::FolderItem::FromPath(file(edition_.cfg).toStdString()));
        GlobalStuff::KaraokeSongDelay = delay;
        return bytesOf(file(edition_.cfg));
    }
    // The release's voice list: the built one with a line more; its bytes.
    std::string writeNewVoiceList() const
    {
        const std::string bytes =
            bytesOf(contentsOf(edition_) + "Files/" + edition_.ins) + "; new in " + version_ + "\n";
        writeBytes(file(edition_.ins), bytes);
        return bytes;
    }

  private:
    const EditionCase& edition_;
    QTemporaryDir dir_;
    QString contents_;
    std::string version_;
    bool ready_ = false;
};

// The files beside one in its folder that an update made ("<name> (version <V>).<ext>").
std::set<std::string> versionCopies(const QString& folder)
{
    std::set<std::string> out;
    for (const QString& n : QDir(folder).entryList(QDir::Files))
        if (n.contains("(version ")) out.insert(n.toStdString());
    return out;
}

// After an update's start: the one message told of the user's file `kept` alone, which keeps the bytes `mine`
// with the release's `released` beside it; the other file of the release, `other`, took its new bytes `replaced`.
void expectOnlyKept(const QString& data, const NewerBundle& bundle, const std::string& kept, const std::string& mine,
                    const std::string& released, const std::string& other, const std::string& replaced)
{
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    const auto dot = kept.rfind('.');
    const std::string copy = kept.substr(0, dot) + " (version " + bundle.version() + ")" + kept.substr(dot);
    EXPECT_NE(shown[0].text.find(data.toStdString() + kept), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find(copy), std::string::npos) << shown[0].text;
    EXPECT_EQ(shown[0].text.find(other), std::string::npos) << "nobody changed " << other << ": " << shown[0].text;
    EXPECT_NE(shown[0].text.find("1 file"), std::string::npos) << shown[0].text;
    EXPECT_TRUE(bytesOf(data + QString::fromStdString(kept)) == mine) << "the user's file is kept";
    EXPECT_TRUE(bytesOf(data + QString::fromStdString(copy)) == released) << "the new one is beside it";
    EXPECT_TRUE(bytesOf(data + QString::fromStdString(other)) == replaced) << other << " takes the new version";
    EXPECT_EQ(versionCopies(data), std::set<std::string>{copy});
}

} // namespace

// The program's own reading and writing is no change of the user's: after ordinary runs (start, the window on
// screen, quit) the configuration and the voice list are byte for byte as installed, and an update installs the
// bundle's new ones and tells the user of nothing.
TEST_F(EditionStart, AnUpdateAfterOrdinaryRunsInstallsTheNewConfigurationAndVoiceListsAndTellsNothing)
{
    for (const EditionCase& e : kEditions) {
        SCOPED_TRACE(e.product);
        const QString data = dataFolder(e);
        const QString installed = contentsOf(e) + "Files/";
        NewerBundle bundle(e);
        ASSERT_TRUE(bundle.ready());

        plat::DialogScript::reset();
        std::string newCfg;
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            start(e.code); // the first start installs the bundle
            untilOnScreen();
            if (run == 2) newCfg = bundle.writeNewConfiguration();
            quitFromMenu();
            EXPECT_TRUE(bytesOf(data + e.cfg) == bytesOf(installed + e.cfg)) << "the configuration is as installed";
            if (*e.ins) {
                EXPECT_TRUE(bytesOf(data + e.ins) == bytesOf(installed + e.ins)) << "so is the voice list";
            }
        }
        ASSERT_FALSE(newCfg == bytesOf(installed + e.cfg));
        const std::string newIns = *e.ins ? bundle.writeNewVoiceList() : std::string();

        start(e.code, bundle.programFolder());
        EXPECT_TRUE(plat::DialogScript::shown().empty()) << plat::DialogScript::shown().front().text;
        EXPECT_TRUE(bytesOf(data + e.cfg) == newCfg) << "the new configuration is installed";
        EXPECT_EQ(GlobalStuff::KaraokeSongDelay, NewerBundle::kNewSongDelay) << "and is the one read";
        if (*e.ins) {
            EXPECT_TRUE(bytesOf(data + e.ins) == newIns) << "the new voice list is installed";
        }
        EXPECT_EQ(versionCopies(data), std::set<std::string>{});
        const std::string record = bytesOf(data + "installed.txt");
        EXPECT_EQ(record.substr(0, record.find('\n')), bundle.version());
        untilOnScreen();
        quitFromMenu();
        EXPECT_TRUE(plat::DialogScript::shown().empty());
        EXPECT_TRUE(bytesOf(data + e.cfg) == newCfg) << "a run after the update leaves it as installed";
    }
}

// A setting the user changes in Preferences (a check box clicked, Exit) makes the configuration the user's: the
// quit writes it, and an update keeps it, puts the new version beside it and tells of it; the voice list nobody
// changed takes its new version without a word.
TEST_F(EditionStart, AnUpdateKeepsAndTellsTheConfigurationWithASettingTheUserChangedInPreferences)
{
    const EditionCase& e = editionOf(1);
    const QString data = dataFolder(e);
    NewerBundle bundle(e);
    ASSERT_TRUE(bundle.ready());
    plat::DialogScript::reset();
    start(1);
    untilOnScreen();
    const std::string newCfg = bundle.writeNewConfiguration();
    const bool unicode = GlobalStuff::SaveUnicode;

    // Preferences > Karaoke > "Unicode" clicked, then Exit.
    bool clicked = false;
    QTimer inPreferences;
    inPreferences.setInterval(10);
    QObject::connect(&inPreferences, &QTimer::timeout, [&] {
        Preferences* p = Preferences::existing();
        if (clicked || !p || !p->Visible()) return;
        clicked = true;
        p->TabPanel1.Value(Preferences::TabKaraoke);
        QTest::mouseClick(p->chkUnicode.widget(), Qt::LeftButton);
        EXPECT_EQ(p->chkUnicode.Value(), !unicode);
        QTest::mouseClick(p->btnExit.widget(), Qt::LeftButton);
    });
    inPreferences.start();
    AppCommands::_FilePreference_Action(); // modal: returns once the window has closed
    inPreferences.stop();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(GlobalStuff::SaveUnicode, !unicode);
    quitFromMenu();
    const std::string mine = bytesOf(data + e.cfg);
    EXPECT_FALSE(mine == bytesOf(contentsOf(e) + "Files/" + e.cfg)) << "the user's setting is written";
    EXPECT_TRUE(bytesOf(data + e.ins) == bytesOf(contentsOf(e) + "Files/" + e.ins));

    const std::string newIns = bundle.writeNewVoiceList();
    plat::DialogScript::expectMessage("OK");
    start(1, bundle.programFolder());
    expectOnlyKept(data, bundle, e.cfg, mine, newCfg, e.ins, newIns);
    EXPECT_EQ(GlobalStuff::SaveUnicode, !unicode) << "the user's setting is the one read";
    EXPECT_NE(GlobalStuff::KaraokeSongDelay, NewerBundle::kNewSongDelay);
    quitFromMenu();
}

// Where the start-up and the window system put the first window (pulled inside the screen, its frame kept on it)
// is no change of the user's: the configuration stays as it was, whether the user quits from the menu or by
// closing the window. A window the user moves is: the quit writes its place, and the next start opens it there.
TEST_F(EditionStart, TheStartUpsPlacingOfTheFirstWindowIsNoChangeButTheUsersMoveIs)
{
    for (const int code : {1, 3})
        for (const bool closeBox : {false, true}) {
            const EditionCase& e = editionOf(code);
            SCOPED_TRACE(e.product + std::string(closeBox ? ", the window closed" : ", Quit"));
            const QString cfg = dataFolder(e) + e.cfg;
            const zel::Geometry& place = zel::viewKind(e.firstWindow)->geometry;
            ASSERT_NE(place.top, nullptr);
            start(code);
            // A place beyond the screen's corner, as a configuration from a larger screen holds.
            *place.top = 0;
            *place.left = -300;
            GlobalStuff::SaveConfiguration(*plat::FolderItem::FromPath(cfg.toStdString()));
            app_.reset();
            const std::string before = bytesOf(cfg);
            // The user's quit: closing the last window quits as the menu's Quit does.
            const auto quitting = [&] {
                if (closeBox) {
                    plat::Window* w = openedWindowOfCode(e.firstWindow);
                    ASSERT_NE(w, nullptr);
                    EXPECT_TRUE(w->Close());
                }
                quitFromMenu();
            };

            start(code);
            untilOnScreen();
            plat::Window* w = openedWindowOfCode(e.firstWindow);
            ASSERT_NE(w, nullptr);
            EXPECT_NE(std::pair(w->Top(), w->Left()), std::pair(0, -300)) << "pulled inside the screen";
            quitting();
            EXPECT_TRUE(bytesOf(cfg) == before) << "the start-up's placing is written as a change";

            start(code);
            untilOnScreen();
            w = openedWindowOfCode(e.firstWindow);
            ASSERT_NE(w, nullptr);
            // The user drags the window by its frame.
            QWidget* frame = w->widget()->window();
            const QPoint to = frame->pos() + QPoint(37, 23);
            frame->move(to);
            QElapsedTimer waited;
            waited.start();
            while (frame->pos() != to && waited.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            const int top = w->Top();
            const int left = w->Left();
            quitting();
            EXPECT_FALSE(bytesOf(cfg) == before) << "the user's move is not written";

            start(code);
            EXPECT_EQ(*place.top, top);
            EXPECT_EQ(*place.left, left);
            app_.reset();
        }
}

// What the user changed by hand stays theirs through runs of the program and an update, and is the one thing the
// update tells of; the configuration nobody changed takes the new version.
TEST_F(EditionStart, AnUpdateKeepsAndTellsTheVoiceListTheUserEditedByHandEvenAfterARun)
{
    const EditionCase& e = editionOf(1);
    const QString data = dataFolder(e);
    NewerBundle bundle(e);
    ASSERT_TRUE(bundle.ready());
    plat::DialogScript::reset();
    start(1);
    quit();
    // The user's own voices, typed into the file.
    std::string edited = bytesOf(data + e.ins);
    const auto names = edited.find(".Patch Names");
    ASSERT_NE(names, std::string::npos);
    edited.insert(edited.find('\n', names) + 1, "; my own voices\n\n[My Voices]\n0=Warm Pad\n");
    edited += "Patch[16128]=My Voices\n";
    writeBytes(data + e.ins, edited);
    start(1);
    EXPECT_EQ(GlobalStuff::InstrumentName(126, 0, 0), "Warm Pad");
    quit();
    EXPECT_TRUE(bytesOf(data + e.ins) == edited) << "a run keeps the user's file as they wrote it";

    const std::string newIns = bundle.writeNewVoiceList();
    plat::DialogScript::expectMessage("OK");
    start(1, bundle.programFolder());
    expectOnlyKept(data, bundle, e.ins, edited, newIns, e.cfg, bytesOf(bundle.file(e.cfg)));
    EXPECT_EQ(GlobalStuff::InstrumentName(126, 0, 0), "Warm Pad");
    quit();
}

// A logout ends the running program with SIGTERM (a real signal to this process while the edition runs its event
// loop): it ends as Quit does but asks nothing, and the settings made in the session come back at the next start;
// the song the user changed and did not save is named in the log and its file stays as it was. So too when the
// signal comes while the modal Preferences window is open.
TEST_F(EditionStart, SigtermEndsTheRunningProgramAsAQuitAndItsSettingsComeBack)
{
    ZEL_TESTDATA_OR_SKIP(real, "midi/twinkle.kar");
    const EditionCase& e = editionOf(3);
    const std::string song = homePath_ + "/mine.kar";
    writeBytes(QString::fromStdString(song), bytesOf(QString::fromStdString(real)));
    for (const bool whilePreferencesOpen : {false, true}) {
        SCOPED_TRACE(whilePreferencesOpen ? "signal while Preferences is open" : "signal after Preferences");
        QDir(dataFolder(e)).removeRecursively(); // a first start each time
        plat::DialogScript::reset();
        app_.reset();
        zel::destroyAllWindows();
        GlobalStuff::ResetToDefaults();
        app_ = std::make_unique<App>(e.code, bundletest::programFolder().toStdString());
        App& app = *app_;

        // The user's steps, once the program waits for events: a song opened and changed, then Preferences >
        // Karaoke > "Stop in between" ticked and Exit; the signal comes.
        bool stepped = false;
        bool ticked = false;
        QTimer steps;
        steps.setInterval(10);
        QObject::connect(&steps, &QTimer::timeout, &app, [&] {
            if (!app.isRunning() || stepped) return;
            stepped = true;
            ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(song), 0));
            GlobalStuff::OpenedMidiFile = plat::FolderItem::FromPath(song);
            SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "a change of the user's");
            ASSERT_EQ(SmfIsDirty(0), 1);
            AppCommands::_FilePreference_Action(); // modal: returns once the window has closed
            if (!whilePreferencesOpen) ::kill(::getpid(), SIGTERM);
        });
        QTimer inPreferences;
        inPreferences.setInterval(10);
        QObject::connect(&inPreferences, &QTimer::timeout, &app, [&] {
            Preferences* p = Preferences::existing();
            if (ticked || !p || !p->Visible()) return;
            ticked = true;
            p->TabPanel1.Value(Preferences::TabKaraoke);
            QTest::mouseClick(p->chkStopInBetween.widget(), Qt::LeftButton);
            EXPECT_TRUE(p->chkStopInBetween.Value());
            if (whilePreferencesOpen)
                ::kill(::getpid(), SIGTERM);
            else
                QTest::mouseClick(p->btnExit.widget(), Qt::LeftButton);
        });
        QTimer hangGuard;
        hangGuard.setSingleShot(true);
        QObject::connect(&hangGuard, &QTimer::timeout, &app, [] { QCoreApplication::exit(99); });
        steps.start();
        inPreferences.start();
        hangGuard.start(120000);
        EXPECT_EQ(app.run(), 0);
        hangGuard.stop();
        steps.stop();
        inPreferences.stop();
        EXPECT_TRUE(stepped);
        EXPECT_TRUE(ticked);
        EXPECT_TRUE(plat::DialogScript::shown().empty()) << plat::DialogScript::shown().front().text;
        const std::string log = bytesOf(dataFolder(e) + "log.txt");
        EXPECT_EQ(countOf(log, "App.SessionEnd: SIGTERM: the program ends without asking"), 1) << log;
        EXPECT_EQ(countOf(log, "the changes of the song " + song + " were not saved"), 1) << log;
        EXPECT_TRUE(bytesOf(QString::fromStdString(song)) == bytesOf(QString::fromStdString(real)))
            << "the song's file is as it was";

        app_.reset();
        start(e.code);
        EXPECT_EQ(GlobalStuff::KaraokeSongDelay, -1) << "the setting of the session is kept";
        EXPECT_TRUE(Preferences::instance().chkStopInBetween.Value());
        quit();
    }
}

namespace {

// Drags the edition's first window by its frame, as the user does; its place (top, left) once it is there.
std::pair<int, int> moveFirstWindow(const EditionCase& e)
{
    plat::Window* w = openedWindowOfCode(e.firstWindow);
    EXPECT_NE(w, nullptr);
    if (!w) return {};
    QWidget* frame = w->widget()->window();
    const QPoint to = frame->pos() + QPoint(41, 19);
    frame->move(to);
    EXPECT_TRUE(testsupport::runEventsUntil([&] { return frame->pos() == to; })) << "the window did not move";
    return {w->Top(), w->Left()};
}

} // namespace

// A configuration the start cannot read (emptied, cut to half) is copied aside and told in a musician's words;
// the quit, by Ctrl+Q or by a logout's SIGTERM, writes the session's settings (the defaults where nothing
// changed) in its place, so the next start reads them and says nothing.
TEST_F(EditionStart, ARefusedConfigurationIsKeptAsideAndTheQuitWritesTheSessionsSettingsForTheNextStart)
{
    enum class Quit { CtrlQ, Sigterm };
    struct Case
    {
        int code;
        bool empty; // else cut to half its length
        Quit quit;
        bool move; // the user moves the first window before the quit
    };
    const Case cases[] = {
        {1, true, Quit::CtrlQ, true},  {1, false, Quit::Sigterm, false}, {2, false, Quit::CtrlQ, false},
        {3, false, Quit::CtrlQ, true}, {4, true, Quit::CtrlQ, false},    {4, false, Quit::Sigterm, false},
    };
    for (const Case& c : cases) {
        const EditionCase& e = editionOf(c.code);
        SCOPED_TRACE(std::string(e.product) + (c.empty ? ", emptied" : ", cut to half") +
                     (c.quit == Quit::CtrlQ ? ", Ctrl+Q" : ", SIGTERM") + (c.move ? ", window moved" : ""));
        const QString data = dataFolder(e);
        QDir(data).removeRecursively();
        plat::DialogScript::reset();
        start(c.code); // installs the bundle
        quit();
        const QString cfg = data + e.cfg;
        const std::string whole = bytesOf(cfg);
        const std::string cut = c.empty ? std::string() : whole.substr(0, whole.size() / 2);
        writeBytes(cfg, cut);
        const std::string stem = std::string(e.cfg).substr(0, std::strlen(e.cfg) - 4);
        const std::string copy = data.toStdString() + stem + " (refused).cfg";

        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        std::pair<int, int> moved;
        if (c.quit == Quit::CtrlQ) {
            start(c.code);
            untilOnScreen();
            if (c.move) moved = moveFirstWindow(e);
            plat::Window* w = openedWindowOfCode(e.firstWindow);
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(testsupport::activate(w->widget()));
            const QPointer<QWidget> window = w->widget();
            QTest::keyClick(w->widget(), Qt::Key_Q, Qt::ControlModifier);
            EXPECT_TRUE(!window || !window->isVisible()) << "Ctrl+Q did not quit";
            app_.reset();
        } else {
            app_.reset();
            zel::destroyAllWindows();
            GlobalStuff::ResetToDefaults();
            app_ = std::make_unique<App>(c.code, bundletest::programFolder().toStdString());
            App& app = *app_;
            bool sent = false;
            QTimer logout;
            logout.setInterval(10);
            QObject::connect(&logout, &QTimer::timeout, &app, [&] {
                if (sent || !app.isRunning() || !app.WindowPlacesSettled()) return;
                sent = true;
                GlobalStuff::PianoChannel = 9; // a setting of the session
                ::kill(::getpid(), SIGTERM);
            });
            QTimer hangGuard;
            hangGuard.setSingleShot(true);
            QObject::connect(&hangGuard, &QTimer::timeout, &app, [] { QCoreApplication::exit(99); });
            logout.start();
            hangGuard.start(120000);
            EXPECT_EQ(app.run(), 0) << "the program did not end at the signal";
            hangGuard.stop();
            logout.stop();
            EXPECT_TRUE(sent);
            app_.reset();
        }
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), 1u) << "the start tells once";
        const std::string& told = shown[0].text;
        EXPECT_NE(told.find("Your settings could not be read"), std::string::npos) << told;
        EXPECT_NE(told.find(cfg.toStdString()), std::string::npos) << told;
        EXPECT_NE(told.find(copy), std::string::npos) << told;
        EXPECT_NE(told.find("When you quit, the settings of this session are saved"), std::string::npos) << told;
        for (const char* engineWord : {"image", "declares", "bytes"})
            EXPECT_EQ(told.find(engineWord), std::string::npos) << engineWord << ": " << told;
        EXPECT_TRUE(bytesOf(QString::fromStdString(copy)) == cut) << "the refused bytes are kept aside";
        const std::string written = bytesOf(cfg);
        EXPECT_FALSE(written == cut) << "the quit left the refused file";

        plat::DialogScript::reset();
        start(c.code);
        EXPECT_TRUE(plat::DialogScript::shown().empty()) << plat::DialogScript::shown().front().text;
        if (c.move) {
            const zel::Geometry& place = zel::viewKind(e.firstWindow)->geometry;
            EXPECT_EQ(std::pair(*place.top, *place.left), moved) << "the moved window's place is read";
        }
        if (c.quit == Quit::Sigterm) {
            EXPECT_EQ(GlobalStuff::PianoChannel, 9) << "the session's setting is read";
        }
        untilOnScreen();
        quitFromMenu();
        EXPECT_TRUE(bytesOf(cfg) == written) << "a run with nothing changed leaves the mended file";
        EXPECT_FALSE(QFile::exists(data + QString::fromStdString(stem + " (refused 2).cfg")));
    }
}

// After the user moved the window the configuration is theirs; an update whose bundle brings the very file the
// last installation wrote brings nothing new for it: the user's file stays, no copy is made beside it and nothing
// is told, while the voice list nobody changed takes its new version. The new record holds the file's sum.
TEST_F(EditionStart, AnUpdateWithTheSameConfigurationAfterAWindowMoveMakesNoCopyAndTellsNothing)
{
    const EditionCase& e = editionOf(1);
    const QString data = dataFolder(e);
    const std::string installedCfg = bytesOf(contentsOf(e) + "Files/" + e.cfg);
    plat::DialogScript::reset();
    start(1);
    untilOnScreen();
    quitFromMenu();
    start(1);
    untilOnScreen();
    moveFirstWindow(e);
    quitFromMenu();
    const std::string mine = bytesOf(data + e.cfg);
    ASSERT_FALSE(mine == installedCfg) << "the move is written";

    NewerBundle bundle(e);
    ASSERT_TRUE(bundle.ready());
    ASSERT_TRUE(bytesOf(bundle.file(e.cfg)) == installedCfg) << "the update brings the same configuration";
    const std::string newIns = bundle.writeNewVoiceList();
    start(1, bundle.programFolder());
    EXPECT_TRUE(plat::DialogScript::shown().empty()) << plat::DialogScript::shown().front().text;
    EXPECT_EQ(versionCopies(data), std::set<std::string>{});
    EXPECT_TRUE(bytesOf(data + e.cfg) == mine) << "the user's configuration is kept";
    EXPECT_TRUE(bytesOf(data + e.ins) == newIns);
    const auto record = zel::docs::readInstalledRecord(bytesOf(data + "installed.txt"));
    EXPECT_EQ(record.version, bundle.version());
    EXPECT_EQ(record.sums.at(std::string("Files/") + e.cfg), zel::docs::contentSum(installedCfg));
    quitFromMenu();
}

// The settings the quit writes in place of a refused configuration are the program's own where the user changed
// nothing: an update installs its new configuration over them, with no copy and no word. A window the user moved
// makes them the user's: the update keeps them, puts the new version beside them and tells of it.
TEST_F(EditionStart, AnUpdateAfterARefusedConfigurationReplacesTheDefaultsTheQuitWroteButKeepsTheUsersMove)
{
    struct Case
    {
        int code;
        bool move; // the user moves the first window in the session after the refusal
    };
    for (const Case c : {Case{1, false}, Case{3, false}, Case{1, true}}) {
        const EditionCase& e = editionOf(c.code);
        SCOPED_TRACE(std::string(e.product) + (c.move ? ", window moved" : ", nothing changed"));
        const QString data = dataFolder(e);
        QDir(data).removeRecursively();
        NewerBundle bundle(e);
        ASSERT_TRUE(bundle.ready());
        plat::DialogScript::reset();
        start(c.code); // installs the bundle
        quit();
        writeBytes(data + e.cfg, "");

        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        start(c.code);
        untilOnScreen();
        if (c.move) moveFirstWindow(e);
        const std::string newCfg = bundle.writeNewConfiguration();
        quitFromMenu();
        ASSERT_EQ(plat::DialogScript::shown().size(), 1u) << "the refusal is told";
        const std::string written = bytesOf(data + e.cfg);
        ASSERT_FALSE(written.empty()) << "the quit wrote the session's settings";
        ASSERT_FALSE(written == newCfg);
        const std::string newIns = *e.ins ? bundle.writeNewVoiceList() : std::string();

        plat::DialogScript::reset();
        if (c.move) {
            plat::DialogScript::expectMessage("OK");
            start(c.code, bundle.programFolder());
            expectOnlyKept(data, bundle, e.cfg, written, newCfg, e.ins, newIns);
        } else {
            start(c.code, bundle.programFolder());
            EXPECT_TRUE(plat::DialogScript::shown().empty()) << plat::DialogScript::shown().front().text;
            EXPECT_TRUE(bytesOf(data + e.cfg) == newCfg) << "the new configuration is installed";
            EXPECT_EQ(GlobalStuff::KaraokeSongDelay, NewerBundle::kNewSongDelay) << "and is the one read";
            EXPECT_EQ(versionCopies(data), std::set<std::string>{});
        }
        quitFromMenu();
    }
}

// The program's own new files left by a kill (".<name>.zsave-XXXXXX") in the folders the installation fills go
// at the next start once they are old; a fresh one (a save that may be running) and every other name stay.
TEST_F(EditionStart, TheStartRemovesItsOwnStaleNewFilesFromTheInstalledFoldersAndKeepsFreshOnes)
{
    const EditionCase& e = editionOf(1);
    const QString data = dataFolder(e);
    start(1);
    quit();
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    struct Left
    {
        const char* path; // in the data folder
        bool stale;       // old enough
        bool removed;
    };
    const Left left[] = {
        {".vrn.cfg.zsave-Ab12Cd", true, true},
        {"Styles/.Jazz.sty.zsave-x9Y8z7", true, true},
        {"MIDI files/.a.mid.zsave-QQ11ww", true, true},
        {"Songs/.b.sng.zsave-000000", true, true},
        {"Styles/.Ballad.sty.zsave-Fr3sh1", false, false},
        {"Styles/Jazz.sty.zsave-Ab12Cd", true, false},
        {"Styles/.Jazz.sty.zsave-Ab12C", true, false},
        {"Styles/.mine.sty", true, false},
    };
    for (const Left& l : left) {
        const QString path = data + l.path;
        writeBytes(path, "a save that never finished");
        if (l.stale) std::filesystem::last_write_time(path.toStdString(), old);
    }
    start(1);
    for (const Left& l : left)
        EXPECT_EQ(QFile::exists(data + l.path), !l.removed) << l.path;
    quit();
}
