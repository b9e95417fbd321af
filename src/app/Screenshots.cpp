#include "app/Screenshots.h"

#include "bar_tools/BarRangeDialogs.h"
#include "core/Errors.h"
#include "core/MenuBar1.h"
#include "core/SingleWindow.h"
#include "fourth_edition/VorEditInstr.h"
#include "fourth_edition/VorEditPerc.h"
#include "event_list/EventType.h"
#include "event_list/NoteGenerator.h"
#include "event_list/Part.h"
#include "event_list/Timesignature.h"
#include "event_list/UndefinedVoice.h"
#include "live_keys/Chord.h"
#include "multivoice/MultiVoice.h"
#include "live_keys/KeyActionDialogs.h"
#include "live_keys/PresetDefinition.h"
#include "live_view/Live.h"
#include "patch_chooser/PatchName.h"
#include "settings/Preferences.h"
#include "settings/Progress.h"
#include "shell/AboutThisApp.h"
#include "staff/SeqStaff.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "style_editor/StyleEditor.h"
#include "style_tools/DrumNoteConversion.h"
#include "style_tools/StyleClearTrack.h"
#include "style_tools/StyleImport.h"
#include "style_tools/StyleNewPart.h"
#include "style_tools/StyleVariationCopy.h"
#include "style_tools/StyleVelocity.h"
#include "style_tools/StyleWizard.h"
#include "tweaker/seqTweaker.h"
#include "engine/tqseq.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Picture.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/WindowGrab.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <type_traits>

namespace zel::shots {

namespace {

constexpr int kPaintWaitMs = 30000;

// A view, shown as the user shows it: through the Window-menu item that offers it in an edition.
Shot view(std::string name, std::string menuItem, WindowCode code)
{
    auto openedHere = std::make_shared<bool>(false);
    return {std::move(name), code, [menuItem] { return MenuItemNamed(menuItem).Visible(); },
            [menuItem, code, openedHere]() -> plat::Window* {
                *openedHere = existingView(code) == nullptr;
                plat::Application* app = plat::Application::instance();
                if (!app || !app->hasMenuHandler(menuItem)) return nullptr;
                app->handleMenu(menuItem);
                View* shown = existingView(code);
                return shown ? &shown->ViewWindow() : nullptr;
            },
            [openedHere](plat::Window& w) {
                if (*openedHere) w.Close();
            }};
}

// One tab of the settings window, when the edition keeps that tab.
Shot preferencesTab(const std::string& caption)
{
    std::string name = "Preferences-";
    for (char c : caption)
        if (c != ' ') name += c;
    auto tabOf = [caption] {
        const plat::TabPanel& tabs = Preferences::instance().TabPanel1;
        for (int i = 0; i < tabs.TabCount(); ++i)
            if (tabs.Caption(i) == caption) return i;
        return -1;
    };
    return {std::move(name), WindowCode::None, [tabOf] { return tabOf() >= 0; },
            [tabOf]() -> plat::Window* {
                const int tab = tabOf();
                Preferences& p = Preferences::instance();
                p.Show();
                p.TabPanel1.Value(tab); // as a click on the tab would
                return &p;
            },
            [](plat::Window& w) { w.Close(); }};
}

// A dialog of every edition, shown without its modal loop.
template <class W> Shot dialog(std::string name)
{
    return {std::move(name), WindowCode::None, [] { return true; },
            []() -> plat::Window* {
                W& w = W::instance();
                w.Show();
                return &w;
            },
            [](plat::Window& w) { w.Close(); }};
}

// A dialog of the style editor (the edition that has it), over the style editor on the current style; the
// import dialogs read a copy of that style in the import slot.
template <class W> Shot styleDialog(std::string name)
{
    return {std::move(name), WindowCode::None, [] { return zel::isEdition(zel::Edition::Arranger); },
            []() -> plat::Window* {
                StyleEditor::instance();
                const int32_t size = StyleSavePrepare(GlobalStuff::CurrentStyleId, "");
                std::string bytes(size_t(std::max(size, 0)), '\0');
                if (size > 0) {
                    StyleSaveGetBuffer(GlobalStuff::CurrentStyleId, bytes.data());
                    int32_t slot = zel::kImportSlot;
                    StyleLoad(&slot, bytes.data(), 0, 0, "", size);
                }
                W& w = W::instance();
                w.Show();
                return &w;
            },
            [](plat::Window& w) { w.Close(); }};
}

// A key-action dialog of the live window (the editions that offer the live window), for key 0.
template <class W> Shot liveKeyDialog(std::string name)
{
    return {std::move(name), WindowCode::None, [] { return MenuItemNamed("WindowLive").Visible(); },
            []() -> plat::Window* {
                W& w = W::instance();
                if constexpr (std::is_same_v<W, Chord>) w.ForLiveKey();
                w.Show();
                w.Event_Activate();
                return &w;
            },
            [](plat::Window& w) { w.Close(); }};
}

// A bar-range dialog in a mode (its Type), shown without its modal loop; `everyEdition` false: only where the
// Edit menu offers it (editions 1 and 2).
template <class W> Shot barDialog(std::string name, std::string type = {}, bool everyEdition = true)
{
    return {std::move(name), WindowCode::None,
            [everyEdition] {
                return everyEdition || zel::isEdition(zel::Edition::Arranger) || zel::isEdition(zel::Edition::Loops);
            },
            [type]() -> plat::Window* {
                W& w = W::instance();
                w.Type = type;
                w.Show();
                w.Event_Activate();
                return &w;
            },
            [](plat::Window& w) { w.Close(); }};
}

// The tweaker with a rule that moves channel 10, bass drum 36 to 35 and the hi-hat removed (editions 1 and 2).
Shot tweakerShot()
{
    return {"seqTweaker", WindowCode::None,
            [] { return zel::isEdition(zel::Edition::Arranger) || zel::isEdition(zel::Edition::Loops); },
            []() -> plat::Window* {
                int32_t id = 0, deleted = 0;
                std::array<int32_t, 12> v{};
                TweakerGetRule(&id, &deleted, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                               &v[10], &v[11]);
                if (id < 0) {
                    id = TweakerAddRule();
                    TweakerSetRule(id, 0, 1, 9, -1, -1, -1, 10, -1, -1, -1, 0, 127, 1);
                    TweakerSetNote(id, 36, 0, 35, 10);
                    TweakerSetNote(id, 42, 1, 42, 0);
                    TweakerSetSysexFilter(0, "F0 43 10");
                }
                seqTweaker& w = seqTweaker::instance();
                w.Show();
                return &w;
            },
            [](plat::Window& w) { w.Close(); }};
}

// The generator editors of the loop edition, shown without their modal loop: a new note generator, the first
// percussion row.
template <class W> Shot loopEditor(std::string name)
{
    return {std::move(name), WindowCode::None, [] { return zel::isEdition(zel::Edition::Loops); },
            []() -> plat::Window* {
                GlobalStuff::SelectedChannel = -1;
                W& w = W::instance();
                w.Show();
                w.Event_Activate();
                return &w;
            },
            [](plat::Window& w) { w.Close(); }};
}

// The patch chooser for an opener with program 0 and no bank, in the mode last chosen.
class ShotPatchOpener : public PatchOpener
{
  public:
    plat::Window& CallingWindow() override { return PatchName::instance(); }
    void ReadPatch(int32_t& patch, int32_t& msb, int32_t& lsb) override
    {
        patch = 0;
        msb = lsb = -1;
    }
    void WritePatch(int32_t, int32_t, int32_t, bool) override {}
};

Shot patchChooser()
{
    return {"PatchName", WindowCode::None, [] { return true; },
            []() -> plat::Window* {
                static ShotPatchOpener opener;
                PatchName& w = PatchName::instance();
                w.Opener = &opener;
                w.Show();
                w.Event_Activate();
                return &w;
            },
            [](plat::Window& w) {
                static_cast<PatchName&>(w).Opener = nullptr;
                w.Close();
            }};
}

// The first file of the bundle in name order with the extension (a loop file only when there is no other).
std::string firstBundleFile(const std::string& extension)
{
    if (!GlobalStuff::fStartFolder) return {};
    std::error_code ec;
    std::vector<std::pair<bool, std::string>> files;
    for (auto it = std::filesystem::recursive_directory_iterator(GlobalStuff::fStartFolder->AbsolutePath(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::filesystem::path& f = it->path();
        if (f.extension() != extension) continue;
        files.emplace_back(f.filename().string().find("loop") != std::string::npos, f.string());
    }
    std::sort(files.begin(), files.end());
    return files.empty() ? std::string() : files.front().second;
}

void loadBundleSong()
{
    const std::string song = firstBundleFile(".mid");
    if (!song.empty()) GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(song), GlobalStuff::CurrentSeqId);
}

// A sequence view with a song of the bundle (the staff as notation); the song is put away afterwards.
Shot withSong(std::string name, std::string menuItem, WindowCode code)
{
    Shot shot = view(std::move(name), std::move(menuItem), code);
    auto show = shot.show;
    auto done = shot.done;
    shot.show = [show]() -> plat::Window* {
        loadBundleSong();
        plat::Window* w = show();
        if (SeqStaff* staff = SeqStaff::existing(); staff && w == staff) {
            staff->popStaffChannel.ListIndex(0);
            staff->StaffXScrollBar.Value(1);
        }
        return w;
    };
    shot.done = [done](plat::Window& w) {
        done(w);
        GlobalStuff::InitSequence();
    };
    return shot;
}

// The style editor's advanced view on a style (the first of the bundle when none is loaded yet).
Shot styleEditorAdvanced()
{
    Shot shot = view("StyleEditor-Advanced", "WindowStyle", WindowCode::StyleEditor);
    auto show = shot.show;
    shot.show = [show]() -> plat::Window* {
        int32_t part = 1;
        char name[32] = {};
        StyleGetPartName(GlobalStuff::CurrentStyleId, &part, name);
        if (part <= 0 && GlobalStuff::fStartFolder) {
            std::error_code ec;
            std::vector<std::string> styles;
            for (auto it = std::filesystem::recursive_directory_iterator(GlobalStuff::fStartFolder->AbsolutePath(), ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (it->path().extension() == ".sty") styles.push_back(it->path().string());
            std::sort(styles.begin(), styles.end());
            int32_t id = GlobalStuff::CurrentStyleId;
            if (!styles.empty()) GlobalStuff::LoadStyle(plat::FolderItem::FromPath(styles.front()), id, 0, 0, "");
        }
        plat::Window* w = show();
        if (StyleEditor* e = StyleEditor::existing(); e && e->bSimple) e->btnAdvanced.Push();
        return w;
    };
    return shot;
}

// The live window at its saved size (960 x 650 at first), which may be larger than the offscreen screen that
// pulled it inside at open.
Shot liveAtItsSize(Shot shot)
{
    auto show = shot.show;
    shot.show = [show]() -> plat::Window* {
        plat::Window* w = show();
        if (Live* live = Live::existing())
            live->SetBounds(live->Left(), live->Top(), GlobalStuff::LiveWidth, GlobalStuff::LiveHeight);
        return w;
    };
    return shot;
}

// The live window in another key layout (1 MIDI keyboard, 2 touch grid of the given size); the setting is
// put back afterwards.
Shot liveLayout(std::string name, int32_t type, int32_t buttons)
{
    Shot shot = liveAtItsSize(view(std::move(name), "WindowLive", WindowCode::Live));
    auto show = shot.show;
    auto done = shot.done;
    auto saved = std::make_shared<std::pair<int32_t, int32_t>>();
    shot.show = [show, saved, type, buttons]() -> plat::Window* {
        *saved = {GlobalStuff::LiveUItype, GlobalStuff::LiveUIbuttons};
        GlobalStuff::LiveUItype = type;
        GlobalStuff::LiveUIbuttons = buttons;
        plat::Window* w = show();
        if (Live* live = Live::existing()) live->DisplayUserInterface(); // a window already open takes the layout
        return w;
    };
    shot.done = [done, saved](plat::Window& w) {
        done(w);
        GlobalStuff::LiveUItype = saved->first;
        GlobalStuff::LiveUIbuttons = saved->second;
        if (Live* live = Live::existing()) live->DisplayUserInterface();
    };
    return shot;
}

} // namespace

// One line per window. A view is taken in the editions whose Window menu offers it.
const std::vector<Shot>& allShots()
{
    static const std::vector<Shot> shots = {
        view("Zel", "WindowZel", WindowCode::SongSheet),
        view("VortelPhone", "WindowVortelan", WindowCode::VortelPhone),
        liveAtItsSize(view("Live", "WindowLive", WindowCode::Live)),
        liveLayout("Live-MIDI", 1, 0),
        liveLayout("Live-Touch", 2, 2),
        view("Sequencer", "WindowSequencer", WindowCode::Sequencer),
        view("SeqArranger", "WindowSeqArranger", WindowCode::Arranger),
        view("SeqEventList", "WindowSeqEventlist", WindowCode::EventList),
        view("SeqRoll", "WindowSeqRoll", WindowCode::PianoRoll),
        view("SeqStaff", "WindowSeqStaff", WindowCode::Staff),
        withSong("SeqStaff-Song", "WindowSeqStaff", WindowCode::Staff),
        withSong("Sequencer-Song", "WindowSequencer", WindowCode::Sequencer),
        withSong("SeqEventList-Song", "WindowSeqEventlist", WindowCode::EventList),
        withSong("SeqRoll-Song", "WindowSeqRoll", WindowCode::PianoRoll),
        withSong("SeqArranger-Song", "WindowSeqArranger", WindowCode::Arranger),
        withSong("SeqKaraoke-Editor-Song", "WindowEditor", WindowCode::Karaoke),
        view("SeqKaraoke", "WindowSeqKaraoke", WindowCode::Karaoke),
        view("SeqKaraoke-Editor", "WindowEditor", WindowCode::Karaoke),
        view("SeqKaraoke-Playlist", "WindowPlaylist", WindowCode::Karaoke),
        styleEditorAdvanced(),
        view("StyleEditor", "WindowStyle", WindowCode::StyleEditor),
        view("MultiVoiceDefinition", "WindowMultiVoices", WindowCode::MultiVoices),
        preferencesTab("MIDI Ports"),
        preferencesTab("Live Control"),
        preferencesTab("Sound Control"),
        preferencesTab("Karaoke"),
        preferencesTab("Remote"),
        preferencesTab("MIDI Files"),
        preferencesTab("Voice List"),
        preferencesTab("Keyboard"),
        dialog<AboutThisApp>("About"),
        dialog<Progress>("Progress"),
        patchChooser(),
        loopEditor<VorEditInstr>("VorEditInstr"),
        loopEditor<VorEditPerc>("VorEditPerc"),
        dialog<EventType>("EventType"),
        dialog<Timesignature>("Timesignature"),
        dialog<NoteGenerator>("NoteGenerator"),
        dialog<Part>("Part"),
        dialog<UndefinedVoice>("UndefinedVoice"),
        dialog<MultiVoice>("MultiVoice"),
        liveKeyDialog<FunctionPicker>("FunctionPicker"),
        liveKeyDialog<VoicePicker>("VoicePicker"),
        liveKeyDialog<NotePicker>("NotePicker"),
        liveKeyDialog<MenuDefinition>("MenuDefinition"),
        liveKeyDialog<MidiMessage>("MidiMessage"),
        liveKeyDialog<Chord>("Chord"),
        liveKeyDialog<PresetDefinition>("PresetDefinition"),
        dialog<StyleWizard>("StyleWizard"),
        dialog<StyleWizardChoice>("StyleWizardChoice"),
        dialog<class StyleVelocity>("StyleVelocity"),
        styleDialog<StyleNewPart>("StyleNewPart"),
        styleDialog<StyleVariationCopy>("StyleVariationCopy"),
        styleDialog<StyleClearTrack>("StyleClearTrack"),
        styleDialog<LoadPart>("LoadPart"),
        styleDialog<LoadTrack>("LoadTrack"),
        styleDialog<class DrumNoteConversion>("DrumNoteConversion"),
        barDialog<seqAdjust>("seqAdjust"),
        barDialog<seqChannels>("seqChannels"),
        barDialog<seqQuantize>("seqQuantize"),
        barDialog<seqCopy>("seqCopy", "cut"),
        barDialog<seqPaste>("seqPaste", "paste"),
        barDialog<seqDelete>("seqDelete-Insert", "insert"),
        barDialog<seqHumanize>("seqHumanize", {}, false),
        barDialog<seqSlide>("seqSlide"),
        barDialog<seqTranspose>("seqTranspose"),
        barDialog<seqProcessBarTriggers>("seqProcessBarTriggers", {}, false),
        tweakerShot(),
    };
    return shots;
}

std::string takeShot(const Shot& shot, const std::string& folder)
{
    std::string failure;
    plat::Window* window = nullptr;
    if (!guard("Screenshots." + shot.name, [&] { window = shot.show ? shot.show() : nullptr; }))
        return shot.name + ": showing it failed (see the log)";
    if (!window) return shot.name + ": the window did not open";
    if (!plat::WaitUntilPainted(*window, kPaintWaitMs)) {
        failure = shot.name + ": the window was not painted within " + std::to_string(kPaintWaitMs / 1000) + " s";
    } else {
        const std::shared_ptr<plat::Picture> picture = plat::GrabWindow(*window);
        const std::string path = folder + "/" + shot.name + ".png";
        if (!picture || picture->Width() == 0)
            failure = shot.name + ": the window is not shown";
        else if (!picture->Save(path))
            failure = shot.name + ": " + path + " cannot be written";
        else if (picture->IsUniform())
            failure = shot.name + ": the window is blank (a single colour), see " + path;
    }
    if (shot.done) guard("Screenshots." + shot.name, [&] { shot.done(*window); });
    return failure;
}

std::vector<std::string> takeShots(const std::vector<Shot>& shots, const std::string& folder)
{
    std::vector<std::string> failures;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return {folder + " cannot be made: " + ec.message()};
    // A dialog that would wait for an answer fails the run instead (the scripted dialogs of a headless run).
    plat::DialogScript::onUnexpected(
        [&failures](const std::string& what) { failures.push_back("a dialog came up: " + what); });
    for (const Shot& shot : shots) {
        bool offered = false;
        guard("Screenshots." + shot.name, [&] { offered = shot.offered && shot.offered(); });
        if (!offered) continue;
        const std::string failure = takeShot(shot, folder);
        if (failure.empty())
            std::printf("screenshot %s/%s.png\n", folder.c_str(), shot.name.c_str());
        else
            failures.push_back(failure);
    }
    plat::DialogScript::onUnexpected(nullptr);
    return failures;
}

void startIfAsked()
{
    const char* asked = std::getenv("ZEL_SCREENSHOTS");
    if (!asked || !*asked) return;
    static std::unique_ptr<plat::Timer> start;
    static const bool dropped = (registerWindowDestroyer([] { start.reset(); }), true);
    (void)dropped;
    const std::string folder = asked;
    start = std::make_unique<plat::Timer>();
    start->Action = [folder] {
        const std::vector<std::string> failures = takeShots(allShots(), folder);
        for (const std::string& f : failures)
            std::fprintf(stderr, "screenshots: %s\n", f.c_str());
        std::fflush(stdout);
        plat::Application* app = plat::Application::instance();
        if (app && !app->quit(failures.empty() ? 0 : 1))
            std::fprintf(stderr, "screenshots: the program did not quit after the run\n");
    };
    start->Start(0);
}

} // namespace zel::shots
