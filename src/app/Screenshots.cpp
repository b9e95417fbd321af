#include "app/Screenshots.h"

#include "bar_tools/BarRangeDialogs.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "core/PlayStop.h"
#include "core/SingleWindow.h"
#include "documents/Documents.h"
#include "documents/Shots.h"
#include "engine/tqseq.h"
#include "event_list/EventType.h"
#include "event_list/NoteGenerator.h"
#include "event_list/Part.h"
#include "event_list/Timesignature.h"
#include "event_list/UndefinedVoice.h"
#include "fourth_edition/VorEditInstr.h"
#include "fourth_edition/VorEditPerc.h"
#include "live_keys/Chord.h"
#include "live_keys/KeyActionDialogs.h"
#include "live_keys/PresetDefinition.h"
#include "multivoice/MultiVoice.h"
#include "patch_chooser/PatchName.h"
#include "sequencer/Sequencer.h"
#include "settings/Preferences.h"
#include "settings/Progress.h"
#include "shell/AboutThisApp.h"
#include "style_editor/StyleEditor.h"
#include "style_tools/DrumNoteConversion.h"
#include "style_tools/StyleClearTrack.h"
#include "style_tools/StyleImport.h"
#include "style_tools/StyleNewPart.h"
#include "style_tools/StyleVariationCopy.h"
#include "style_tools/StyleVelocity.h"
#include "style_tools/StyleWizard.h"
#include "tweaker/seqTweaker.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Picture.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/WindowGrab.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <type_traits>

namespace zel::shots {

namespace {

constexpr int kPaintWaitMs = 30000;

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

// The sequencer with the song of the test data: the view a song's dialogs are met over.
Shot songView()
{
    return withSong(view("Sequencer", "WindowSequencer", WindowCode::Sequencer), kSong);
}

// A bar-range dialog in a mode (its Type), shown without its modal loop over `over` (the view it is met
// over: the dialog's form follows the current view).
template <class W> Shot barDialogOver(std::string name, Shot over, std::string type)
{
    return overView(std::move(name), std::move(over), [type](plat::Window&) -> plat::Window* {
        W& w = W::instance();
        w.Type = type;
        w.Show();
        w.Event_Activate();
        return &w;
    });
}

// A bar-range dialog in its song form, over the sequencer with a song; `everyEdition` false: only where the Edit
// menu offers it (editions 1 and 2).
template <class W> Shot barDialog(std::string name, std::string type = {}, bool everyEdition = true)
{
    Shot shot = barDialogOver<W>(std::move(name), songView(), std::move(type));
    shot.offered = [offered = shot.offered, everyEdition] {
        return offered() &&
               (everyEdition || zel::isEdition(zel::Edition::Arranger) || zel::isEdition(zel::Edition::Loops));
    };
    return shot;
}

// A bar-range dialog in its style form, over the style editor with a style (the edition that has it).
template <class W> Shot barDialogOfStyle(std::string name, std::string type = {})
{
    return barDialogOver<W>(std::move(name),
                            withStyle(view("StyleEditor", "WindowStyle", WindowCode::StyleEditor), kStyle),
                            std::move(type));
}

// The time signature of the song, opened from the sequencer's time signature button.
Shot timeSignatureShot()
{
    return overView("Timesignature", songView(), [](plat::Window&) -> plat::Window* {
        Sequencer* s = Sequencer::existing();
        if (!s) return nullptr;
        s->btnTimesig.Push();
        return Timesignature::existing();
    });
}

// The question for a multivoice the open song names and the multivoice list lacks, as its load asks it.
Shot undefinedVoiceShot()
{
    return overView("UndefinedVoice", songView(), [](plat::Window&) -> plat::Window* {
        UndefinedVoice& w = UndefinedVoice::ReadyFor(GlobalStuff::CurrentSeqId, 0, "Warm Strings");
        w.Show();
        return &w;
    });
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

} // namespace

// The views' shots, by window code (each kind adds its own: the view and the dialogs it opens), then the
// settings tabs and the dialogs. A view is taken in the editions whose Window menu offers it.
const std::vector<Shot>& allShots()
{
    static const std::vector<Shot> shots = [] {
        std::vector<Shot> list;
        for (const ViewKind& kind : viewKinds())
            if (kind.addShots) kind.addShots(list);
        std::vector<Shot> others = {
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
            timeSignatureShot(),
            dialog<NoteGenerator>("NoteGenerator"),
            dialog<Part>("Part"),
            undefinedVoiceShot(),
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
            barDialogOfStyle<seqQuantize>("seqQuantize-Style"),
            barDialog<seqCopy>("seqCopy", "cut"),
            barDialogOfStyle<seqCopy>("seqCopy-Style", "cut"),
            barDialog<seqPaste>("seqPaste", "paste"),
            barDialogOfStyle<seqPaste>("seqPaste-Style", "paste"),
            barDialog<seqDelete>("seqDelete-Insert", "insert"),
            barDialog<seqHumanize>("seqHumanize", {}, false),
            barDialog<seqSlide>("seqSlide"),
            barDialog<seqTranspose>("seqTranspose"),
            barDialog<seqProcessBarTriggers>("seqProcessBarTriggers", {}, false),
            tweakerShot(),
        };
        list.insert(list.end(), others.begin(), others.end());
        return list;
    }();
    return shots;
}

namespace {

// Texts that cannot fit their boxes, each with its reason. A shot or control entry ending in "*" matches what
// starts with it.
struct AllowedCut
{
    const char* shot;
    const char* control;
    const char* reason;
};

const std::vector<AllowedCut>& allowedCuts()
{
    static const std::vector<AllowedCut> allowed = {
        {"EventType", "optNoteGenerator",
         "\"Note Generator\" needs 2 px more than its 112 px box leaves beside the radio mark in this font"},
        {"SeqKaraoke-Playlist", "PlayList row *",
         "a song's file name is as long as its maker made it; the playlist column is what the window's width "
         "leaves, and the row shows its start"},
        {"SeqKaraoke-Notice", "PlayList row *",
         "a song's file name is as long as its maker made it; the playlist column is what the window's width "
         "leaves, and the row shows its start"},
        {"VortelPhone*", "popChannelInstrument",
         "a note generator's name holds its whole definition; the row's menu shows its start with an ellipsis, the "
         "opened menu the whole"},
        {"SeqArrangerEdit-Style", "btnStyle",
         "a style's file name is as long as its maker made it; the button shows its start with an ellipsis"},
    };
    return allowed;
}

// Layout faults (plat::LayoutFaults) a window shows by design, each with its reason; matched as the cut texts are.
const std::vector<AllowedCut>& allowedLayoutFaults()
{
    static const std::vector<AllowedCut> allowed = {
        {"StyleNewPart", "btnOK",
         "the copy options show beside the variation to copy from once one is chosen; the buttons keep their place "
         "while they come and go"},
    };
    return allowed;
}

bool matches(const std::string& pattern, const std::string& name)
{
    if (!pattern.empty() && pattern.back() == '*') return name.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
    return pattern == name;
}

const AllowedCut* allowedCut(const std::string& shot, const std::string& control)
{
    for (const AllowedCut& a : allowedCuts())
        if (matches(a.shot, shot) && matches(a.control, control)) return &a;
    return nullptr;
}

const AllowedCut* allowedLayoutFault(const std::string& shot, const std::string& control)
{
    for (const AllowedCut& a : allowedLayoutFaults())
        if (matches(a.shot, shot) && matches(a.control, control)) return &a;
    return nullptr;
}

std::string logPath()
{
    return GlobalStuff::fDocuments ? GlobalStuff::PathWithSeparator(GlobalStuff::fDocuments->AbsolutePath()) + "log.txt"
                                   : std::string();
}

std::uintmax_t logSize()
{
    std::error_code ec;
    const std::string path = logPath();
    const std::uintmax_t size = path.empty() ? 0 : std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// The log's lines after `from` bytes that tell of an error; lines about the machine (no sound or MIDI device on a
// build machine) are not the program's.
std::vector<std::string> errorLinesSince(std::uintmax_t from)
{
    GlobalStuff::FlushLog();
    std::vector<std::string> found;
    std::ifstream in(logPath(), std::ios::binary);
    if (!in) return found;
    in.seekg(std::streamoff(from));
    static const char* const machine[] = {"no MIDI system", "FluidSynth: Failed to open the", "no audio output device"};
    std::string line;
    while (std::getline(in, line)) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (lower.find("error") == std::string::npos) continue;
        if (std::none_of(std::begin(machine), std::end(machine),
                         [&line](const char* m) { return line.find(m) != std::string::npos; }))
            found.push_back(line);
    }
    return found;
}

} // namespace

std::string takeShot(const Shot& shot, const std::string& folder)
{
    std::string failure;
    auto fail = [&failure, &shot](const std::string& why) {
        failure += (failure.empty() ? "" : "\n") + shot.name + ": " + why;
    };
    // Each shot starts from the same state: nothing plays, no dialog answer waits.
    guard("Screenshots." + shot.name, [] { GlobalStuff::StopPlayingAndWait(); });
    plat::DialogScript::reset();
    problems().clear();
    const std::uintmax_t logBefore = logSize();
    plat::Window* window = nullptr;
    if (!guard("Screenshots." + shot.name, [&] { window = shot.show ? shot.show() : nullptr; }))
        return shot.name + ": showing it failed (see the log)";
    if (!window) return shot.name + ": the window did not open";
    for (const std::string& problem : problems())
        fail(problem);
    if (plat::DialogScript::pending() > 0) fail("a file it opens was not asked for (the song or style is not loaded)");
    if (!plat::WaitUntilPainted(*window, kPaintWaitMs)) {
        fail("the window was not painted within " + std::to_string(kPaintWaitMs / 1000) + " s");
    } else {
        const std::shared_ptr<plat::Picture> picture = plat::GrabWindow(*window);
        const std::string path = folder + "/" + shot.name + ".png";
        if (!picture || picture->Width() == 0)
            fail("the window is not shown");
        else if (!picture->Save(path))
            fail(path + " cannot be written");
        else if (picture->IsUniform())
            fail("the window is blank (a single colour), see " + path);
        for (const plat::CutText& cut : plat::CutTexts(*window)) {
            const std::string what = "the text \"" + cut.text + "\" of " + cut.control + " does not fit (" +
                                     std::to_string(cut.needed) + " px in " + std::to_string(cut.available) + ")";
            if (const AllowedCut* allowed = allowedCut(shot.name, cut.control))
                std::printf("screenshot %s: allowed: %s: %s\n", shot.name.c_str(), what.c_str(), allowed->reason);
            else
                fail(what);
        }
        for (const plat::LayoutFault& fault : plat::LayoutFaults(*window)) {
            const std::string what = fault.control + ": " + fault.what;
            if (const AllowedCut* allowed = allowedLayoutFault(shot.name, fault.control))
                std::printf("screenshot %s: allowed: %s: %s\n", shot.name.c_str(), what.c_str(), allowed->reason);
            else
                fail(what);
        }
    }
    if (shot.done) guard("Screenshots." + shot.name, [&] { shot.done(*window); });
    for (const std::string& line : errorLinesSince(logBefore))
        fail("the log got an error line: " + line);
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
        if (failure.empty()) {
            std::printf("screenshot %s/%s.png\n", folder.c_str(), shot.name.c_str());
            continue;
        }
        std::size_t start = 0;
        for (std::size_t end; (end = failure.find('\n', start)) != std::string::npos; start = end + 1)
            failures.push_back(failure.substr(start, end - start));
        failures.push_back(failure.substr(start));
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
