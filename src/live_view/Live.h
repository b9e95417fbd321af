#pragma once

#include <chrono>

#include "core/CWindowWithItems.h"
#include "core/Errors.h"
#include "core/SingleWindow.h"
#include "core/ViewRegistry.h"
#include "karaoke/Karaoke.h"

#include "core/KeyPollTarget.h"
#include "core/NoActionControls.h"

#include "platform/Canvas.h"
#include "platform/CheckBox.h"
#include "platform/ControlArray.h"
#include "platform/Graphics.h"
#include "platform/OvalShape.h"
#include "platform/Picture.h"
#include "platform/RadioButton.h"
#include "platform/RoundRectangle.h"
#include "platform/StaticText.h"
#include "platform/Thread.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// One drawn key of the live window, in window coordinates.
struct CShape
{
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool IsAvailable = false;
    bool IsBlack = false;
};

// Follows the engine's live state while the live window is open: beat lamps, keys of the MIDI keyboard,
// dashboard refreshes and the engine's messages.
class CLiveAction : public plat::Thread
{
  public:
    ~CLiveAction() override { Kill(); }
    void Event_Run() override;
    // One pass (without the waits); false when the thread is to end.
    bool Pass();
    // Ends a rest at once, or asks for the next pass soon when a pass runs: something waits to be fetched (a
    // key of the window, the engine's live doorbell, the window made current).
    void Wake();
    // The pause before the next pass, after a pass at the given time.
    int PauseAfterPass(std::chrono::steady_clock::time_point now);

    // Pause between passes while the live window follows a play or its MIDI input was used in the last
    // kActiveFor, or while a wake-up came during the pass; otherwise the thread rests until it is woken, at
    // most kRestMs.
    static constexpr int kActiveMs = 10;
    static constexpr int kRestMs = 1000;
    static constexpr std::chrono::seconds kActiveFor{3};
    // Passes run (for tests).
    int64_t Passes = 0;

  private:
    bool wakePending_ = false;
    bool played_ = false; // a play ran at the last pass
    int32_t beat_ = 0, lastBeat_ = 0, refresh_ = 0, resume_ = 0, note_ = 0, released_ = 0;
    // A failing pass is logged once per kind of error, its repeats counted.
    zel::RepeatGuard errors_{"CliveAction"};
    int32_t lastSeenBeat_ = 0;
    std::chrono::steady_clock::time_point lastActivity_{};
};

// The live window (window code 4): 78 live keys that carry the engine's actions, the dashboard, the lyrics and
// the style browser. Playback lights its beat lamps and drives its lyrics display.
class Live : public CWindowWithItems, public zel::SingleWindow<Live>, public zel::View
{
  public:
    zel::WindowCode Code() const override { return zel::WindowCode::Live; }
    plat::Window& ViewWindow() override { return *this; }
    Live();
    ~Live() override;
    void PlayPassStarting() override;
    void Selected() override;
    void LiveDisplayStep(zel::PlayStep& step) override;
    std::optional<int32_t> NextLiveDisplayTick(const zel::PlayStep& step) override;
    void EndOfPlaybackReset(bool recordingEnded) override;
    // Lights the beat lamp of a position text ("bar:beat"): beat 1 red, beats 2 to 4 green.
    void UpdateBeatLamps(const std::string& timeText);

    // Beat lamps 1 to 4 (element 0 is the hidden design element).
    plat::ControlArray<plat::OvalShape> BeatDisplay;
    ::Karaoke Karaoke;
    bool LyricsIsFullSize = false;
    bool LyricsIsKaraoke = false;
    int32_t TextSize = 13;

    static constexpr int kKeys = 78;
    // Key label members 0 to 119 (the layouts place those of keys 0 to 77).
    static constexpr int kKeyLabels = 120;
    plat::ControlArray<plat::StaticText> KeyText;
    plat::ControlArray<plat::StaticText> KeyChar;
    // Key rectangles: KeyShape in window pixels after a layout, the label rectangles in design pixels.
    std::array<CShape, 121> KeyShape{};
    std::array<CShape, 121> KeyCharShape{};
    std::array<CShape, 121> KeyTextShape{};
    // True until the first complete layout of this window.
    bool FirstDisplay = true;
    // The window is designed at 959 x 646; these scale a design coordinate to the present size.
    static constexpr int kDesignWidth = 959;
    static constexpr int kDesignHeight = 646;
    int32_t HPos(int32_t x) const;
    int32_t VPos(int32_t y) const;
    // Lays the whole window out for its present size and the chosen key layout, then repaints it.
    void DisplayUserInterface();
    void DisplayUserInterfacePC();
    void DisplayUserInterfaceMIDI();
    void DisplayUserInterfaceTouch();
    CEditField Lyrics;
    CListBox ListStyles;
    CEditField ListHeading;
    CListBox ListStyles1;
    CListBox ListStyles2;
    // The frames behind the two radio buttons and the record check box.
    plat::RoundRectangle RoundRectangle2;
    plat::RoundRectangle RoundRectangle1;
    plat::RadioButton optLyricsViewer;
    plat::RadioButton optStyleBrowser;
    CCheckBox chkRecord;
    plat::RoundRectangle Dashboard2;
    plat::RoundRectangle Dashboard;
    plat::Canvas DashBoard3;
    // The 25 dashboard fields (captions end in 1), drawn into DashBoard3.
    plat::StaticText StyleName1, VoiceName1, PartName1, ChordName1, TempoValue1, Transposition1, Drums1, Bass1, Other1,
        LeftHand1, Accomp1, RightHand1, StyleName, VoiceName, PartName, ChordName, TempoValue, Transposition, Drums,
        Bass, Other, LeftHand, Accomp, RightHand, Variety;

    // Key actions (the assignment menu fills them; the editors read them).
    int32_t SelectedKey = 0, type1 = 0, func = 0, voice = 0, note = 0, chordNote = 0, chordType = 0, chordBass = 0,
            menu = 0, autoReturn = 0, paste = 0;
    std::string KeyLabel, MidiDataDown, MidiDataUp, KeyDescription;
    int32_t MouseDownKey = -1;
    bool skipMouseUp = false;
    bool bRemoteShowForm = false;
    std::unique_ptr<CLiveAction> LiveAction;
    // Opens the editor of an action kind (1 function ... 7 submenu) for SelectedKey; set by the editors.
    static std::function<void(int32_t kind)>& ActionEditor();

    void Event_Open() override;
    // With the lyrics at full size a close request (not the application's quit) leaves full size instead.
    bool Event_CancelClose(bool appQuitting) override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Deactivate() override;
    void Event_Resized() override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseUp(int x, int y) override;
    // Tiles the background and draws each key of the layout (labels and lamps are controls above it).
    void Event_Paint(plat::Graphics& g) override;
    // Paints so far, and the keys the last one drew (the keys inside its paint area); a benchmark and the tests
    // count them.
    int64_t PaintCount = 0;
    int KeysPainted = 0;

    // A live key pressed or released: source 0 key number, 2 computer key code.
    void ProcessKey(int32_t source, int32_t key, int32_t released);
    void chkRecord_Action();
    void MouseDownContextual();
    // The assignment menu's items, marked and enabled for the key's action (the fields above).
    void BuildKeyMenu(plat::MenuItem& base);
    void KeyMenuChosen(const plat::MenuItem* chosen);
    void DisplayKeyLabels();
    // Reads the action of SelectedKey into the action fields above.
    void LoadSelectedKeyAction();
    void DisplayLiveWindow();
    void ShowDashboardValue(plat::StaticText& label, const std::string& text);
    void ShowDashboardValues();
    void RefreshCheckButtons();
    void LyricsFullSize(bool on);
    void optLyricsViewer_Action();
    void optStyleBrowser_Action();
    // A click on the lyrics (field or karaoke display) at full size leaves full size; the click goes on.
    bool Lyrics_MouseDown(int x, int y);
    bool Karaoke_MouseDown(int x, int y);
    // The lyrics field and the style list never keep the keyboard focus: it goes back to the window.
    void Lyrics_GotFocus();
    void ListStyles_GotFocus();
    // Style browser.
    void DisplayStyleList();
    void ListStyles_Change();
    // Remote pages.
    static int32_t BtnToKey(int32_t button);
    void RemoteInitForm();
    void RemoteShowForm();
    void RemoteMessage(const std::string& line);
    void RemoteShowStyleList();
    void RemoteShowStyleList1();

  private:
    void loadReturnedFile(const std::string& path, int32_t length, bool& cancelled);
    void paintDashboard(plat::Graphics& g);
    // Everything paintDashboard draws from, as one key.
    std::string dashboardState();
    std::array<plat::StaticText*, 25> dashboardFields();
    int32_t lastBeat_ = 0;
    bool noResize_ = false;
    // The size and key layout of the last complete layout: a resize to that same size lays nothing out again.
    struct LaidOut
    {
        int width = -1, height = -1;
        int32_t type = -1, buttons = -1;
        bool operator==(const LaidOut&) const = default;
    };
    LaidOut laidOut_;
    LaidOut currentLayout() const;
    // Every control's design rectangle, taken once; each layout starts again from it.
    struct DesignRect
    {
        plat::Control* control;
        int left, top, width, height;
    };
    std::vector<DesignRect> design_;
    void recordDesign();
    // Visibility of each control that full-size lyrics hid, given back when they leave.
    std::vector<std::pair<plat::Control*, bool>> beforeFullSize_;
    // The karaoke display was hidden without a karaoke song at the last layout: its text is built when it shows.
    bool karaokeDue_ = false;
    // Builds the karaoke display's text when a layout left it for later.
    void karaokeUpToDate();
    // The window's width and height while a layout runs.
    std::optional<std::pair<int, int>> layoutSize_;
    void paintKey(plat::Graphics& g, const CShape& s);
    void scaleKeyAndLabels(int i);
    // Key pictures already scaled to a key's size, by picture and size (keys of one layout share sizes).
    std::map<std::tuple<const plat::Picture*, int, int>, std::shared_ptr<plat::Picture>> scaledKeys_;

    class KeyTarget : public CKeyboardPollTarget
    {
      public:
        explicit KeyTarget(Live& live) : live_(live) {}
        bool IsFrontmost() override;
        void ProcessKey(int32_t keyCode, bool down) override;

      private:
        Live& live_;
    };
    KeyTarget keyTarget_{*this};
};

namespace zel {
// Registers the window's kind with the view registry (the program's assembly, app/Views.cpp).
void registerLiveView();
} // namespace zel
