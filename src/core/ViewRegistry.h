#pragma once

// The views of the program as the lower layers see them: window codes and editions by name, and a registry of
// the views, so that the core, playback and documents reach a view through what every view offers rather than by
// its class. The program's assembly registers each view kind once at start; a view is made on first use.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {
class Window;
}

namespace zel {

// The window codes that GlobalStuff::CurrentWindow holds and GlobalStuff::SetWindow takes.
enum class WindowCode : int32_t
{
    None = 0,
    Sequencer = 1,
    StyleEditor = 2,
    MultiVoices = 3,
    Live = 4,
    EventList = 5,
    PianoRoll = 6,
    Staff = 7,
    Arranger = 8,
    Karaoke = 9,
    VortelPhone = 10,
    SongSheet = 11,
};

// The editions (GlobalStuff::ProductCode).
enum class Edition : int32_t
{
    Arranger = 1,
    Loops = 2,
    KaraokePlayer = 3,
    SongPlayer = 4,
};

constexpr int32_t codeOf(WindowCode w)
{
    return static_cast<int32_t>(w);
}

// The current view and the running edition, compared by name.
bool isCurrentWindow(WindowCode w);
bool isEdition(Edition e);

// What the lower layers ask of every view; each hook does nothing unless the view has a use for it.
class View
{
public:
    virtual ~View() = default;
    virtual WindowCode Code() const = 0;
    virtual plat::Window& ViewWindow() = 0;
    // GlobalStuff::SetWindow made this view current (after the menus for its code are set).
    virtual void Selected() {}
    // The song changed: retitle with the song's name ("<title> - <name>") and redraw (the sequence views).
    virtual void Redisplay(const std::string& fileSuffix) { (void)fileSuffix; }
    // A spin-wheel step of GlobalStuff::SpinWheelDelta on the view's focused field.
    virtual void SpinWheelStep() {}
    // A song was loaded: back to its start (the karaoke lines only when `lyricsToo`).
    virtual void DocumentLoaded(bool lyricsToo) { (void)lyricsToo; }
    // The opened style file changed (its name is in the title of a view that edits it).
    virtual void StyleFileChanged() {}
    // The current style's parts changed: show them again.
    virtual void StyleContentsChanged() {}
    // GlobalStuff::StopPlayingAndWait stopped the play while this view was in front.
    virtual void StoppedInFront() {}
    // A message box is about to be shown over this view while it is in front.
    virtual void BeforeMessageBox() {}
    // Compile the song into sequence GlobalStuff::CurrentSeqId for the export as a MIDI file (the song sheet).
    virtual void CompileForExport() {}
    // A loaded style's tempo for the view's tempo field: the tempo the field then holds, none without a field.
    virtual std::optional<int32_t> TakeStyleTempo(int32_t /*tempo*/) { return std::nullopt; }
};

// One kind of view: how to find it while it is open and how to make it. `openFlag`, when given, is the stored
// flag that says the view is open (the sequence views): GlobalStuff::DisplaySequencerWindow serves those views.
// `madeWhenSelected`: GlobalStuff::SetWindow makes the view when it is gone; otherwise only an open view is told.
struct ViewKind
{
    WindowCode code = WindowCode::None;
    std::function<View*()> existing;
    std::function<View&()> instance;
    std::function<bool()> openFlag;
    bool madeWhenSelected = false;
};

void registerViewKind(ViewKind kind);
// Registers T (a zel::SingleWindow and a View) under `code`; returns true, for use as a static initialiser.
template <class T>
bool registerView(WindowCode code, std::function<bool()> openFlag = {}, bool madeWhenSelected = false)
{
    registerViewKind({code, [] { return static_cast<View*>(T::existing()); }, []() -> View& { return T::instance(); },
                      std::move(openFlag), madeWhenSelected});
    return true;
}
// The registered kinds, by code.
const std::vector<ViewKind>& viewKinds();
const ViewKind* viewKind(WindowCode code);
// The open view of a code, or nullptr (nothing is made).
View* existingView(WindowCode code);
// The open view shown in `window`, or nullptr.
View* viewOf(const plat::Window* window);
// What happens when the last main window closes (the assembly sets it).
void onLastWindowClosed(std::function<void()> action);
void lastWindowClosed();

} // namespace zel
