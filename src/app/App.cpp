#include "app/App.h"
#include "app/Screenshots.h"
#include "app/Views.h"
#include "core/ViewRegistry.h"

#include "core/CKeyChord.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"

#include "core/CSeqChannel.h"
#include "core/EnginePlayer.h"
#include "core/MenuBar1.h"
#include "documents/Documents.h"
#include "fourth_edition/CVorPlay.h"
#include "fourth_edition/VortelPhone.h"
#include "instruments/Instruments.h"
#include "live_keys/KeyActionEditors.h"
#include "playback/CSequencerPlay.h"
#include "remote/Ghost.h"
#include "sequencer/CKeyboardPoll.h"
#include "songsheet/CZelPlay.h"
#include "style_editor/CStyleEditorPlay.h"
#include "style_tools/CTemplatePart.h"
#include "style_tools/StyleWizard.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/MemoryBlock.h"
#include "platform/Picture.h"
#include "platform/Streams.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <atomic>
#include <cstdio>

namespace {

// The engine's log callback: the engine calls it from C, so nothing may escape it.
void engineLog(int32_t level, const char* text) noexcept
{
    try {
        GlobalStuff::LogLine(level, text);
    } catch (...) {
        std::fprintf(stderr, "%s\n", text ? text : "");
    }
}

// Set while the engine takes calls: the doorbell's call, queued, is not made after the engine closed.
std::atomic<bool> engineLogOpen{false};

// The engine's log doorbell: lines its threads logged wait for the program's next call, made here soon, so that
// they are logged when they happened. Any call hands them on; this one changes nothing.
void engineLogWaiting() noexcept
{
    try {
        plat::postToUiThread([] {
            if (engineLogOpen.load()) IsPlaying();
        });
    } catch (...) {
        // Left for the next call.
    }
}

std::string dataFolderPath()
{
    return GlobalStuff::fDocuments ? GlobalStuff::PathWithSeparator(GlobalStuff::fDocuments->AbsolutePath())
                                   : std::string();
}

plat::FolderItem itemAt(const std::string& path)
{
    auto item = plat::FolderItem::FromPath(path);
    if (!item) throw zel::NilObjectException("no file at " + path);
    return *item;
}

struct Names
{
    const char* product;
    const char* shortName;
    const char* cfg;
    const char* ins;
};

const Names* editionNames(int32_t code)
{
    static const Names names[] = {
        {"Varnolo v12.2", "vrn", "vrn.cfg", "vrn.ins"},
        {"Vortelan v1.0", "vortelan", "vor.cfg", "vor.ins"},
        {"Lumetta v5.3", "lumetta", "lumetta.cfg", nullptr},
        {"Zelmora v3.1", "zel", "zel.cfg", nullptr},
    };
    return code < 1 || code > 4 ? nullptr : &names[code - 1];
}

// The edition's names and its Window-menu items.
void applyEdition(int32_t code)
{
    const Names* found = editionNames(code);
    if (!found) return;
    const Names& n = *found;
    GlobalStuff::CfgFileName = n.cfg;
    if (n.ins) GlobalStuff::InsFileName = n.ins;
    GlobalStuff::ProductName = n.product;
    GlobalStuff::ProductNameShort = n.shortName;

    GlobalStuff::ApplyEditionMenus(code);
}

} // namespace

std::string App::fontFolder(int32_t productCode)
{
    const Names* n = editionNames(productCode);
    return n ? std::string(n->product) + ".app/Contents/Fonts" : std::string();
}

App::App(int32_t productCode, std::string programFolder)
    : productCode_(productCode), programFolder_(std::move(programFolder))
{
    zel::registerViews();
    MenuBar1();
    zel::livekeys::registerKeyActionEditors();
}

App::~App()
{
    zel::onForeGroundWindowChange({});
    KeyboardPoll.reset();
    SequencerPlay.reset();
    StyleEditorPlay.reset();
    VorPlay.reset();
    ZelPlay.reset();
    ZelPlayUnstructured.reset();
    zel::destroyAllWindows();
}

void App::Event_Open()
{
    using namespace GlobalStuff;
    zel::guard("App.Open", [this] {
        SaveInfo = std::make_shared<plat::MemoryBlock>(4000);
        ProductCode = productCode_;
        bLogDirect = true;
        StartLog(&engineLog);
        engineLogOpen = true;
        SetLogNotify(&engineLogWaiting);
        // A closed window's surfaces go back to the system from the engine's thread for it, not from this one.
        plat::onWindowMemoryFreed([] { GiveBackFreedMemory(); });

        // The user's Documents folder; made when the home folder exists but it does not.
        fDocuments = plat::SpecialFolder::Documents();
        if (fDocuments && !fDocuments->Exists()) {
            auto home = fDocuments->Parent();
            if (!home || !home->Directory() || !fDocuments->CreateAsFolder()) fDocuments.reset();
        }
        if (!fDocuments || !fDocuments->Directory()) {
            plat::MsgBox("There is no User Documents folder");
            quit();
            return;
        }

        applyEdition(ProductCode);

        fDocuments = itemAt(PathWithSeparator(fDocuments->AbsolutePath()) + ProductName + PathSeparator());
        const std::string data = dataFolderPath();

        fStartFolder = programFolder_.empty()
                           ? plat::GetFolderItem(ProductName + ".app")
                           : plat::FolderItem::FromPath(PathWithSeparator(programFolder_) + ProductName + ".app");
        if (fStartFolder) fStartFolder = fStartFolder->Child("Contents");
        // The windows' pictures come from this edition's bundle.
        if (fStartFolder) {
            const auto resources = fStartFolder->Child("Resources");
            if (resources && resources->Directory())
                plat::Picture::setResourceFolder(PathWithSeparator(resources->AbsolutePath()));
        }

        // First run for this data folder: it has not been installed from this bundle (or a newer one) yet.
        if (fStartFolder && FirstSessionInstallPending()) FirstSessionInstall();
        RemoveStaleTemporaries();
        // Without an installation the data folder is made here, so that the log can be written.
        if (!fDocuments->Exists() && !fDocuments->CreateAsFolder())
            std::fprintf(stderr, "The data folder %s cannot be made: %s\n", data.c_str(),
                         fDocuments->LastError().c_str());

        try {
            LogFile = plat::TextOutputStream::Append(itemAt(data + "log.txt"));
        } catch (const plat::IOException& e) {
            std::fprintf(stderr, "The log cannot be opened: %s\n", e.what());
        }

        ObjectsInit(ProductCode);
        engineReady_ = true;
        InitKeyChords();
        SmfInit(0);
        SmfInit(99);
        for (int i = 0; i < 16; ++i)
            SeqChannel.at(i) = std::make_shared<CSeqChannel>();
        for (int i = 0; i < 128; ++i)
            SequencerKeyDown.at(i) = false;

        const plat::FolderItem cfg = itemAt(data + CfgFileName);
        if (!cfg.Exists()) {
            plat::MsgBox(cfg.AbsolutePath() + " not found. This software should be installed again.");
            return;
        }
        configurationRefused_ = !LoadConfiguration(cfg, true, &refusedKeptAside_);
        configurationLoaded_ = true;

        GetPrefAdvanced(&ctrlDefault1, &ctrlDefault7, &ctrlDefault10, &ctrlDefault91, &ctrlDefault93,
                        &styleLoudnessCorrection, &styleLoudnessVolume, &styleLoudnessVelocity, &xfChords, &harmonyPerc,
                        &midiFileType, &midiFileSubType);
        int32_t scratch[9] = {};
        GetPrefLiveControl(&scratch[0], &scratch[1], &scratch[2], &scratch[3], &scratch[4], &scratch[5], &scratch[6],
                           &scratch[7], &LiveUItype, &LiveUIChannel, &LiveUIActivation, &LiveUIbuttons, &scratch[8]);

        if (zel::isEdition(zel::Edition::Arranger) || zel::isEdition(zel::Edition::Loops)) {
            LoadIns(itemAt(data + InsFileName));
            insTextAtStart_ = zel::ins::insText();
        }
        if (zel::isEdition(zel::Edition::Loops)) {
            OpenedMidiLoops = itemAt(data + "midiloops.mid");
            if (OpenedMidiLoops->Exists())
                LoadMidiFile(*OpenedMidiLoops, 96);
            else
                plat::MsgBox(data + "midiloops.mid not found. This software should be installed again.");
        }

        switch (zel::Edition(ProductCode)) {
        case zel::Edition::Loops:
            CurrentWindow = zel::codeOf(zel::WindowCode::VortelPhone);
            break;
        case zel::Edition::KaraokePlayer:
            CurrentWindow = zel::codeOf(zel::WindowCode::Karaoke);
            break;
        case zel::Edition::SongPlayer:
            CurrentWindow = zel::codeOf(zel::WindowCode::SongSheet);
            break;
        default:
            break;
        }
        if (zel::isCurrentWindow(zel::WindowCode::None)) CurrentWindow = zel::codeOf(zel::WindowCode::Live);
        // A stored code of no window of this edition (a damaged or foreign file) would open nothing.
        const zel::ViewKind* stored = zel::viewKind(zel::WindowCode(CurrentWindow));
        if (!stored || !zel::offeredIn(*stored, ProductCode)) {
            LogLine(1, "App.Open: the configuration names the window " + std::to_string(CurrentWindow) +
                           ", which this edition has not; the live window opens");
            CurrentWindow = zel::codeOf(zel::WindowCode::Live);
            windowMended_ = true; // the quit writes the window that opened: the next start is a plain one
        }
        GlobalStuff::SetWindow(CurrentWindow);
        zel::reopenView(zel::WindowCode(CurrentWindow));

        for (int i = 0; i < 16; ++i)
            TemplatePart.at(i) = std::make_shared<CTemplatePart>();
        zel::registerStyleTools();

        KeyboardPoll = std::make_unique<CKeyboardPoll>();
        zel::onForeGroundWindowChange([poll = KeyboardPoll.get()] { poll->FrontWindowChanged(); });
        KeyboardPoll->Run();
        SequencerPlay = std::make_unique<CSequencerPlay>();
        SequencerPlay->Run();
        StyleEditorPlay = std::make_unique<CStyleEditorPlay>();
        VorPlay = std::make_unique<CVorPlay>();
        ZelPlay = std::make_unique<CZelPlay>();
        ZelPlayUnstructured = std::make_unique<CZelPlayUnstructured>();

        // The remote link's hidden window exists from the start; it listens only when remote control is on.
        Ghost& link = Ghost::instance();
        // The conversion table waits until the first window is on screen.
        convertInit_ = std::make_unique<plat::Timer>();
        convertInit_->Action = [] {
            if (GlobalStuff::ConvertTable[0].empty()) GlobalStuff::ConvertInit();
        };
        convertInit_->StartOnScreen(0);

        if (bRemoteEnabled) link.RemoteConnectionOpen();
        zel::shots::startIfAsked();
        // The settings as the start-up read and settled them: the quit writes the file only when they changed.
        noteStartPlaces();
        configurationAtStart_ = ConfigurationImage();
    });
    // Without a window this platform shows no menu bar, so nothing could end the program: it ends now
    // (after a start-up that stopped at the missing configuration or at an error).
    if (GlobalStuff::windowsOpenCount <= 0 && !GlobalStuff::bClosing) quit();
}

bool App::Event_CancelClose()
{
    using namespace GlobalStuff;
    noteQuitStart();
    bool keepRunning = false;
    zel::guard("App.CancelClose", [&keepRunning] {
        // A song put aside for loop editing is asked about and saved as itself, never over the loops' file.
        if (VortelPhone::LoopEditing()) VortelPhone::LeaveLoopEditing();
        if (SmfIsDirty(0) == 1) {
            const auto answer = plat::MsgBox("Sequence has been changed, do you want to save it?",
                                             plat::MsgButtons::YesNo, "Sequence changed");
            // A question closed without an answer, or a save that the user cancels, keeps the program running:
            // the song is not lost. Only No lets it go.
            if (answer == plat::MsgAnswer::Cancel || (answer == plat::MsgAnswer::Yes && !SaveFileAs(1))) {
                keepRunning = true;
                return;
            }
        }
        if (SmfIsDirty(CurrentStyleId + 100) == 1) {
            const auto answer = plat::MsgBox("Style has been changed, do you want to save it?", plat::MsgButtons::YesNo,
                                             "Style changed");
            if (answer == plat::MsgAnswer::Cancel || (answer == plat::MsgAnswer::Yes && !SaveFileAs(2))) {
                keepRunning = true;
                return;
            }
        }
        bClosing = true;
        plat::DoEvents(1);
    });
    return keepRunning;
}

void App::Event_SessionEnd(const std::string& cause)
{
    using namespace GlobalStuff;
    noteQuitStart();
    zel::guard("App.SessionEnd", [this, &cause] {
        LogLine(1, "App.SessionEnd: " + cause + ": the program ends without asking; the configuration is kept");
        if (!engineReady_) return;
        if (VortelPhone::LoopEditing()) VortelPhone::LeaveLoopEditing();
        // Nothing is saved without the user's word: what is lost is named.
        const auto name = [](const FileRef& file, const char* untitled) {
            return file ? file->AbsolutePath() : std::string(untitled);
        };
        if (SmfIsDirty(0) == 1)
            LogLine(1, "App.SessionEnd: the changes of the song " + name(OpenedMidiFile, "(untitled)") +
                           " were not saved");
        if (SmfIsDirty(CurrentStyleId + 100) == 1)
            LogLine(1, "App.SessionEnd: the changes of the style " + name(OpenedStyleFile, "(untitled)") +
                           " were not saved");
        bClosing = true;
    });
}

void App::Event_DialogTurnedAway(const std::string& text)
{
    GlobalStuff::LogLine(1, "App.SessionEnd: not shown, nobody can answer: " + text);
}

void App::noteStartPlaces()
{
    startPlaces_.clear();
    for (const zel::ViewKind& kind : zel::viewKinds()) {
        const zel::Geometry& g = kind.geometry;
        zel::View* view = kind.existing ? kind.existing() : nullptr;
        if (!view || !view->ViewWindow().Visible() || !g.top || !g.left || !g.width || !g.height) continue;
        plat::Window& w = view->ViewWindow();
        startPlaces_.push_back({g, {*g.top, *g.left, *g.width, *g.height}, &w, w.lifetime(), std::nullopt, false});
    }
    placesSettled_ = startPlaces_.empty();
    if (placesSettled_) return;
    settlePlaces_ = std::make_unique<plat::Timer>();
    settlePlaces_->Action = [this] { settleStartPlaces(); };
    settlePlaces_->StartOnScreen(0);
}

void App::settleStartPlaces()
{
    if (placesSettled_) return;
    placesSettled_ = true;
    if (settlePlaces_) settlePlaces_->Stop();
    for (StartPlace& p : startPlaces_) {
        if (p.lifetime.expired() || p.window->isClosed() || !p.window->OnScreen()) continue;
        // The close writes the window's place; its size follows each resize.
        p.settled = std::array<int32_t, 4>{p.window->Top(), p.window->Left(), *p.geometry.width, *p.geometry.height};
    }
}

void App::noteQuitStart()
{
    settleStartPlaces();
    for (StartPlace& p : startPlaces_)
        p.openAtQuit = !p.lifetime.expired() && !p.window->isClosed();
}

void App::keepStartPlaces()
{
    for (const StartPlace& p : startPlaces_) {
        const std::array<int32_t*, 4> values = {p.geometry.top, p.geometry.left, p.geometry.width, p.geometry.height};
        // A window left where it settled on screen keeps the place the file gave it; so does one never on screen
        // that was still open at the quit (nobody could move it).
        for (std::size_t i = 0; i < values.size(); ++i)
            if (p.settled ? *values[i] == (*p.settled)[i] : p.openAtQuit) *values[i] = p.stored[i];
    }
}

void App::Event_Close()
{
    using namespace GlobalStuff;
    // Each step on its own: a failure in one (saving, say) never keeps the threads and the engine running.
    if (engineReady_) {
        zel::guard("App.Close", [] {
            zel::player::stopPlaying();
            while (zel::player::isPlaying() == 1)
                plat::DoEvents(10);
            plat::DoEvents(10);
        });
    }
    zel::guard("App.Close", [this] {
        const std::string data = dataFolderPath();
        if (configurationRefused_ && !refusedKeptAside_) {
            LogLine(1,
                    "App.Close: " + CfgFileName + " could not be read at start nor copied aside; it is kept as it was");
        } else if (!data.empty() && !CfgFileName.empty()) {
            // Settings nobody changed are not written: the file keeps its own form (and, as installed, takes an
            // update's new version). Changed ones are the user's. A file refused at start, its bytes kept aside,
            // gets the session's settings: the next start reads a whole file. Where nothing changed they are the
            // program's own, and the record counts them as installed, so that an update replaces them.
            keepStartPlaces();
            const bool unchanged = !configurationAtStart_.empty() && ConfigurationImage() == configurationAtStart_;
            if (configurationRefused_) {
                LogLine(1, "App.Close: " + CfgFileName +
                               " could not be read at start and is kept aside; the settings of this session are "
                               "written in its place");
                if (SaveConfiguration(itemAt(data + CfgFileName)) && unchanged) RecordConfigurationAsInstalled();
            } else if (!windowMended_ && unchanged) {
                LogLine(1, "App.Close: the settings are as at the start; " + CfgFileName + " is kept as it is");
            } else {
                SaveConfiguration(itemAt(data + CfgFileName));
            }
        }
        VstAsioEnd();
        // After a start-up that stopped before the configuration the instrument tables were never read:
        // writing them would replace the stored file with an empty one.
        // Nor is a file that was there but could not be read replaced by the empty tables.
        if ((zel::isEdition(zel::Edition::Arranger) || zel::isEdition(zel::Edition::Loops)) && configurationLoaded_) {
            // Empty tables are not written: the file would name no bank, which no start could read. Nor is a
            // list nobody changed: the file keeps its own form (comments, layout) and stays as installed.
            if (!zel::ins::mayWriteEditionFile())
                LogLine(1, "App.Close: " + InsFileName + " could not be read at start; it is kept as it was");
            else if (InsBanksCount > 0 && zel::ins::insText() != insTextAtStart_)
                SaveIns(itemAt(data + InsFileName));
        }
    });
    zel::guard("App.Close", [this] {
        if (KeyboardPoll) KeyboardPoll->Kill();
        if (SequencerPlay) {
            SequencerPlay->Resume();
            SequencerPlay->Kill();
        }
        if (StyleEditorPlay) StyleEditorPlay->Kill();
        if (VorPlay) VorPlay->Kill();
        if (ZelPlay) ZelPlay->Kill();
    });
    engineLogOpen = false;
    zel::guard("App.Close", [] {
        SetLogNotify(nullptr);
        plat::onWindowMemoryFreed(nullptr);
    });
    if (engineReady_) {
        engineReady_ = false;
        zel::guard("App.Close", [] { ObjectsClose(); });
    }
    // Counts of repeated lines still held back are written before the program ends.
    GlobalStuff::FlushLog();
}

bool App::Event_UnhandledException(const std::string& kind, const std::string& message)
{
    zel::reportError(zel::errorKindOfTypeName(kind), "vrn", message);
    return true;
}
