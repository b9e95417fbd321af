#pragma once

// The views of the program as the lower layers see them: window codes and editions by name, and a registry of
// the views, so that the core, playback and documents reach a view through what every view offers rather than by
// its class. The program's assembly registers each view kind once at start; a view is made on first use.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat {
class Window;
}

namespace zel {

// The window codes that GlobalStuff::CurrentWindow holds and GlobalStuff::SetWindow takes.
enum class WindowCode : int32_t {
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
enum class Edition : int32_t {
    Arranger = 1,
    Loops = 2,
    KaraokePlayer = 3,
    SongPlayer = 4,
};

constexpr int32_t codeOf(WindowCode w)
{
    return static_cast<int32_t>(w);
}
constexpr int32_t codeOf(Edition e)
{
    return static_cast<int32_t>(e);
}

// The current view and the running edition, compared by name.
bool isCurrentWindow(WindowCode w);
bool isEdition(Edition e);

// What a view takes from a play that starts from a play button while it is in front or current.
struct PlayOptions
{
    int32_t metronome = 0;    // 1: the metronome clicks
    bool record = false;      // the play records
    int32_t inputChannel = 0; // the channel that records (1-16)
};

// One poll step of the playback-display thread.
struct PlayStep
{
    int32_t tick = 0;         // the play position
    std::string timeText;     // the position as "bar:beat"
    bool timeChanged = false; // the text differs from the previous step's
    int32_t nextBeatTick = 0; // the first tick of the next beat, where the text changes
    int32_t bar = 0;          // the play bar
    // The bar marked at the previous bar change; a view that turned its page sets it to 0, so the new bar is
    // marked and the old one, no longer shown, is not unmarked.
    int32_t lastBar = 0;
};

// The style part a view edits (the style editor while it is current).
struct EditedPart
{
    bool simple = false; // the simple view: channels and tracks are mapped per part
    int32_t part = 0;    // the selected variation, from 1
    int32_t offset = 0;  // its first bar, from 0
    int32_t length = 0;  // its length in bars
    int32_t track = 9;   // the selected track, 0 to 15
    std::string name;    // the variation's name as the editor lists it
};

// What the lower layers ask of every view; each hook does nothing unless the view has a use for it.
class View
{
  public:
    virtual ~View() = default;
    virtual WindowCode Code() const = 0;
    virtual plat::Window& ViewWindow() = 0;
    // GlobalStuff::SetWindow made this view current (after the menus for its code are set).
    virtual void Selected() {}
    // Selected has run on this view (a window made while its code was current yet is set up at its activation).
    bool SelectedOnce = false;
    // The song changed: retitle with the song's name ("<title> - <name>") and redraw (the sequence views).
    virtual void Redisplay(const std::string& fileSuffix) { (void)fileSuffix; }
    // Another view changed the song: show it as it now is, where the view stands.
    virtual void ShowEditedSong(const std::string& fileSuffix) { Redisplay(fileSuffix); }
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

    // The view's play buttons show the play's state: "Stop" while `playing`, "Play" otherwise.
    virtual void ShowPlayButton(bool playing) { (void)playing; }
    // A play starts from a play button while this view is in front or current: true when the view sets the
    // options itself and plays from where it stands (no chase of the channels).
    virtual bool TakePlayOptions(PlayOptions& options)
    {
        (void)options;
        return false;
    }
    // A play from a play button starts while this view is in front: true when the view started it itself.
    virtual bool StartPlayInFront(int32_t startBar)
    {
        (void)startBar;
        return false;
    }
    // A stop click lifted the pause.
    virtual void PauseReleased() {}
    // The playback-display thread begins following a play (the view is open).
    virtual void PlayPassStarting() {}
    // The live display at a poll step (the view is open). Called first for every open view, then, when the bar
    // changed, LiveDisplayBar.
    virtual void LiveDisplayStep(PlayStep& step) { (void)step; }
    virtual void LiveDisplayBar(const PlayStep& step) { (void)step; }
    // The first tick after `step` at which this view's live display can change (INT32_MAX: not before the play
    // ends); none when it may change at any step, so the display thread keeps polling at its own pace.
    virtual std::optional<int32_t> NextLiveDisplayTick(const PlayStep& step)
    {
        (void)step;
        return std::nullopt;
    }
    // The play ended (every view that exists is told; one that is closed does nothing). `recordingEnded`: a
    // recording ended with the play.
    virtual void EndOfPlaybackReset(bool recordingEnded) { (void)recordingEnded; }
    // The style part this view edits, when it is the style editor's.
    virtual std::optional<EditedPart> EditedStylePart() const { return std::nullopt; }

    // Compile the song into sequence GlobalStuff::CurrentSeqId for the export as a MIDI file (the song sheet).
    virtual void CompileForExport() {}
    // A loaded style's tempo for the view's tempo field: the tempo the field then holds, none without a field.
    virtual std::optional<int32_t> TakeStyleTempo(int32_t /*tempo*/) { return std::nullopt; }
};

// A Window-menu item that shows a view. Chosen, it runs `before` (when given), makes the view current
// (GlobalStuff::SetWindow) and, when `shows`, brings its window to the front. The item itself and its place are
// the menu bar's; the view names it.
struct WindowItem
{
    std::string name;              // the item's name in the bar's Window menu
    std::vector<Edition> editions; // the editions whose Window menu shows it; the others hide it
    std::function<void()> before;  // what the item sets in the view before it is made current
    bool shows = true;             // false: making the view current is all (the view shows itself)

    WindowItem(std::string itemName, std::vector<Edition> itemEditions, std::function<void()> setBefore = {},
               bool itemShows = true)
        : name(std::move(itemName)), editions(std::move(itemEditions)), before(std::move(setBefore)), shows(itemShows)
    {
    }
};

// The four editions.
std::vector<Edition> allEditions();

// Where a view's position and size are kept: the program-wide values the view reads at open and writes back,
// and their place among the window positions of the configuration file (0 to 7; -1: not kept there).
struct Geometry
{
    int slot = -1;
    int32_t* top = nullptr;
    int32_t* left = nullptr;
    int32_t* width = nullptr;
    int32_t* height = nullptr;
};

} // namespace zel

namespace zel::shots {

// One picture of the screenshot run (app/Screenshots.h).
struct Shot
{
    std::string name;                        // the picture's file name, without ".png"
    WindowCode view = WindowCode::None;      // the view it shows (None: a dialog)
    std::function<bool()> offered;           // whether the running edition offers it
    std::function<plat::Window*()> show;     // shows it (never modally) and gives its window
    std::function<void(plat::Window&)> done; // after the picture: closes what show opened
};

} // namespace zel::shots

namespace zel {

// One kind of view: what the rest of the program asks of it. The window's folder fills it in its registration
// function (viewKindOf<T> gives the first fields), which the program's assembly calls (app/Views.cpp).
struct ViewKind
{
    WindowCode code = WindowCode::None;
    // The view while it is open, or nullptr; the view, made when it is gone.
    std::function<View*()> existing;
    std::function<View&()> instance;
    // Makes the view and brings its window to the front (a Window-menu item's last step).
    std::function<void()> show;
    // The stored flag that says the view is open (the sequence views): GlobalStuff::DisplaySequencerWindow and
    // SongEdited serve those views. nullptr: the view has none.
    bool* openFlag = nullptr;
    // GlobalStuff::SetWindow makes the view when it is gone; otherwise only an open view is told.
    bool madeWhenSelected = false;
    // The Window-menu items that show it; an edition offers the view when it shows one of them.
    std::vector<WindowItem> windowItems;
    // The File and Edit items it shows while current (GlobalStuff::SetMenusInit hid them all before).
    std::function<void()> menus;
    // Its position and size in the configuration file.
    Geometry geometry;
    // How it opens at start as the stored current window (after SetWindow); empty: `show`.
    std::function<void()> reopen;
    // Adds its screenshot shots (the view itself and the dialogs it opens) to the run's list.
    std::function<void(std::vector<shots::Shot>&)> addShots;
};

// Registers a kind; one registered before under the same code is replaced.
void registerViewKind(ViewKind kind);
// The fields every view of class T (a zel::SingleWindow and a View) fills alike: code, existing, instance, show.
template <class T> ViewKind viewKindOf(WindowCode code)
{
    ViewKind kind;
    kind.code = code;
    kind.existing = [] { return static_cast<View*>(T::existing()); };
    kind.instance = []() -> View& { return T::instance(); };
    kind.show = [] { T::instance().Show(); };
    return kind;
}
// Whether the edition offers the kind's view: one of its Window-menu items is shown there.
bool offeredIn(const ViewKind& kind, int32_t productCode);
// Chooses a Window-menu item of the kind (as its handler does).
void showFromWindowItem(const ViewKind& kind, const WindowItem& item);
// Opens the view of a code at start (its `reopen`, else `show`); nothing for a code of no view.
void reopenView(WindowCode code);
// The registered kinds, by code.
const std::vector<ViewKind>& viewKinds();
const ViewKind* viewKind(WindowCode code);
// The open view of a code, or nullptr (nothing is made).
View* existingView(WindowCode code);
// True when the kind's view is open: it exists and its open flag, when it has one, is set.
bool isOpen(const ViewKind& kind);
// Calls `fn` for each open view / each view that exists, by code.
void forEachOpenView(const std::function<void(View&)>& fn);
void forEachExistingView(const std::function<void(View&)>& fn);
// The open view shown in the front window, or nullptr.
View* frontView();
// The open view shown in `window`, or nullptr.
View* viewOf(const plat::Window* window);
// What happens when the last main window closes (the assembly sets it).
void onLastWindowClosed(std::function<void()> action);
void lastWindowClosed();

} // namespace zel
