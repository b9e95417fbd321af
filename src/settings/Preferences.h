#pragma once

// The settings window: one tab panel of eight tabs ("MIDI Ports", "Live Control", "Sound Control", "Karaoke",
// "Remote", "MIDI Files", "Voice List", "Keyboard"), of which each edition keeps its own set, and the buttons
// "Exit", "Load backup file" and "Save backup file". It is built anew at each opening: the caller stops
// playback and shows Preferences::instance() modally; "Exit" is the only way out.

#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "platform/ControlArray.h"
#include "platform/EditField.h"
#include "platform/ListBox.h"
#include "platform/PushButton.h"
#include "platform/RadioButton.h"
#include "platform/StaticText.h"
#include "platform/TabPanel.h"
#include "platform/Window.h"
#include "settings/SettingsControls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QObject;

namespace zel::settings {

// Raises a pop-up's NoAction while the program rebuilds its rows, so that no selection change the rebuild
// causes reaches the pop-up's handler.
class QuietRows
{
  public:
    explicit QuietRows(PopUpMenuTq& popup) : popup_(popup) { ++popup_.NoAction; }
    ~QuietRows() { --popup_.NoAction; }
    QuietRows(const QuietRows&) = delete;
    QuietRows& operator=(const QuietRows&) = delete;

  private:
    PopUpMenuTq& popup_;
};

} // namespace zel::settings

class Preferences : public plat::Window, public zel::SingleWindow<Preferences>
{
  public:
    // Member classes of the window's three control arrays.
    class ChannelLabel : public plat::StaticText // lblChannel
    {
      public:
        ChannelLabel(plat::Window* window, std::string name) : plat::StaticText(window, std::move(name)) {}
    };
    class ChannelPopup : public PopUpMenuTq // popMidiOutChannel
    {
      public:
        ChannelPopup(plat::Window* window, std::string name) : PopUpMenuTq(window, std::move(name)) {}
    };
    class KeyButton : public plat::PushButton // KeyCaption
    {
      public:
        KeyButton(plat::Window* window, std::string name) : plat::PushButton(window, std::move(name)) {}
    };

    Preferences();
    ~Preferences() override;

    // Properties.
    int32_t SelectedKey = -1;
    bool MidiChanged = false;
    bool KaraokeRefresh = true;

    // Tab positions as built.
    enum Tab {
        TabMidiPorts = 0,
        TabLiveControl,
        TabSoundControl,
        TabKaraoke,
        TabRemote,
        TabMidiFiles,
        TabVoiceList,
        TabKeyboard,
    };

    // --- Frame ---
    plat::PushButton btnExit;
    plat::ListBox SortList;
    plat::PushButton btnLoad;
    plat::PushButton btnSave;
    plat::TabPanel TabPanel1;

    // --- MIDI Ports ---
    plat::StaticText StaticText1;
    plat::StaticText lblSynthCompatibility;
    PopUpMenuTq popSynthCompatibility;
    zel::settings::CheckListBox lstMidiIn;
    PopUpMenuTq popMidiMaster;
    plat::EditField txtGmMsb;
    plat::EditField txtGmLsb;
    plat::StaticText lblGmBankMsb;
    plat::StaticText lblGmBankLsb;
    plat::StaticText StaticText2;
    plat::PushButton btnAdvanced;
    PopUpMenuTq popMidiOut;
    plat::ControlArray<ChannelLabel> lblChannel;
    plat::ControlArray<ChannelPopup> popMidiOutChannel;

    // --- Live Control ---
    plat::StaticText StaticText11;
    PopUpMenuTq popChordRecognition;
    plat::StaticText StaticText15;
    PopUpMenuTq popChordFixation;
    plat::StaticText StaticText13;
    PopUpMenuTq popChordChannel;
    plat::StaticText StaticText12;
    PopUpMenuTq PopSplit;
    plat::StaticText StaticText14;
    PopUpMenuTq popHighestChordKey;
    plat::StaticText StaticText52;
    PopUpMenuTq popBassChannel;
    zel::settings::Separator Separator1;
    PopUpMenuTq PopUserInterfaceType;
    plat::StaticText lblUI;
    PopUpMenuTq popUIchannel;
    PopUpMenuTq popUIbuttons;
    PopUpMenuTq popActivation;
    CCheckBox checkConfirmRestart;
    CCheckBox checkTouchSensitiveVariations;
    zel::settings::Separator Separator2;
    plat::StaticText StaticText16;
    plat::ListBox ListSliderActions;
    plat::StaticText StaticText17;
    PopUpMenuTq popSliderControl;
    plat::StaticText StaticText18;
    PopUpMenuTq popSliderChannel;
    zel::settings::Separator Separator6;
    plat::StaticText StaticText19;
    plat::StaticText StaticText20;
    PopUpMenuTq popFunctionControl;
    plat::ListBox listFunctions;
    plat::StaticText StaticText27;
    PopUpMenuTq popFunctionChannel;
    plat::EditField FunctionDescription;

    // --- Sound Control ---
    plat::StaticText StaticText21;
    plat::StaticText StaticText3;
    plat::EditField txtCtrlDefault1;
    plat::StaticText StaticText4;
    plat::EditField txtCtrlDefault7;
    plat::StaticText StaticText5;
    plat::EditField txtCtrlDefault10;
    plat::StaticText StaticText10;
    plat::EditField txtCtrlDefault91;
    plat::StaticText StaticText26;
    plat::EditField txtCtrlDefault93;
    zel::settings::Separator Separator4;
    plat::StaticText StaticText30;
    PopUpMenuTq popLoudnessCorrection;
    plat::StaticText StaticText24;
    plat::EditField txtLoudnessVolume;
    plat::StaticText StaticText25;
    plat::EditField txtLoudnessVelocity;
    zel::settings::Separator Separator3;
    plat::StaticText StaticText31;
    plat::EditField txtHarmonyVelocityPercentage;
    plat::StaticText StaticText32;

    // --- Karaoke ---
    PopUpMenuTq popFontName;
    PopUpMenuTq popFontSize;
    CCheckBox chkUnicode;
    plat::StaticText StaticText65;
    plat::StaticText StaticText66;
    PopUpMenuTq popFontNameEditor;
    PopUpMenuTq popFontSizeEditor;
    plat::StaticText StaticText62;
    zel::settings::ColorSwatch RectColorLyrics;
    plat::StaticText StaticText64;
    zel::settings::ColorSwatch RectColorBackground;
    plat::StaticText StaticText54;
    zel::settings::ColorSwatch RectColorChords;
    plat::StaticText StaticText55;
    zel::settings::ColorSwatch RectColorSung;
    plat::PushButton btnLoadPicture;
    plat::PushButton btnRemovePicture;
    plat::StaticText StaticText56;
    PopUpMenuTq popOutlineThickness;
    plat::StaticText StaticText63;
    PopUpMenuTq popWallpaper;
    CCheckBox chkSubtitles;
    CCheckBox chkRightToLeft;
    CCheckBox chkPauseDrumloop;
    CCheckBox chkStopInBetween;
    plat::StaticText lblSongDelay1;
    plat::EditField txtSongDelay;
    plat::StaticText lblSongDelay2;
    plat::StaticText StaticText59;
    PopUpMenuTq popLyricsType;
    PopUpMenuTq popLinefeedType;
    plat::StaticText StaticText60;
    plat::StaticText StaticText61;
    PopUpMenuTq popNewVerse;

    // --- Remote ---
    plat::StaticText StaticText57;
    CCheckBox chkDirectTouch;
    CCheckBox chkRemote;
    CCheckBox chkStyleList;
    plat::StaticText txtThisDeviceIp;

    // --- MIDI Files ---
    plat::StaticText StaticText34;
    PopUpMenuTq popMidiFileType;
    PopUpMenuTq popMidiFileSubType;
    zel::settings::Separator Separator5;
    plat::RadioButton optChordsInXf;
    plat::RadioButton optChordsInMarkers;

    // --- Voice List (its handlers belong to the instrument definitions) ---
    plat::StaticText StaticText42;
    plat::StaticText StaticText43;
    plat::StaticText StaticText44;
    plat::ListBox lstBanks;
    plat::StaticText StaticText38;
    plat::EditField txtBankMsb;
    plat::StaticText StaticText39;
    plat::EditField txtBankLsb;
    plat::StaticText StaticText37;
    plat::EditField txtBankName;
    plat::PushButton btnUpdateBank;
    plat::PushButton btnDeleteBank;
    plat::StaticText StaticText36;
    plat::StaticText StaticText45;
    plat::ListBox lstPatches;
    plat::StaticText StaticText40;
    plat::EditField txtPatchNumber;
    plat::StaticText StaticText41;
    plat::EditField txtPatchName;
    plat::PushButton btnUpdatePatch;
    plat::PushButton btnDeletePatch;
    plat::PushButton btnImport;
    plat::PushButton btnExport;

    // --- Keyboard ---
    plat::StaticText StaticText47;
    plat::StaticText StaticText46;
    plat::ControlArray<KeyButton> KeyCaption;

    // --- Window ---
    void Event_Open() override;
    bool Event_KeyDown(const std::string& key) override;
    // A close the window system asks for (the window has no close box) applies the changes as Exit does; the
    // program's own Close does not.
    bool Event_CancelClose(bool appQuitting) override;
    void FillPanels();

    // --- Frame buttons ---
    void btnExit_Action();
    void btnLoad_Action();
    void btnSave_Action();

    // --- MIDI Ports ---
    void PopulateMidiOut();
    void AddMidiOutListing(const std::string& name, int32_t tag);
    bool AdvancedMidi();
    void SetMidiAdvanced();
    void btnAdvanced_Action();
    void popMidiOut_Change();
    void popMidiOutChannel_Change(int index);
    void popMidiMaster_Change();
    void popSynthCompatibility_Change();
    void txtGmMsb_TextChange();
    void txtGmLsb_TextChange();
    void lstMidiIn_CellAction(int row, int column);

    // --- Live Control ---
    void popChordRecognition_Change();
    void popChordChannel_Change();
    void popBassChannel_Change();
    void popHighestChordKey_Change();
    void PopSplit_Change();
    void PopUserInterfaceType_Change();
    void popUIchannel_Change();
    void popActivation_Change();
    void ListSliderActions_Change();
    void popSliderControl_Change();
    void popSliderChannel_Change();
    void listFunctions_Change();
    void popFunctionControl_Change();
    void popFunctionChannel_Change();
    void FunctionDescription_GotFocus();

    // --- Karaoke ---
    void popFontName_Change();
    bool popFontName_MouseDown(int x, int y);
    void popFontSize_Change();
    void popFontNameEditor_Change();
    bool popFontNameEditor_MouseDown(int x, int y);
    void popFontSizeEditor_Change();
    void popOutlineThickness_Change();
    void popWallpaper_Change();
    void chkSubtitles_Action();
    bool RectColorLyrics_MouseDown(int x, int y);
    bool RectColorChords_MouseDown(int x, int y);
    bool RectColorSung_MouseDown(int x, int y);
    bool RectColorBackground_MouseDown(int x, int y);
    void btnLoadPicture_Action();
    void btnRemovePicture_Action();
    void chkPauseDrumloop_Action();
    void chkRightToLeft_Action();
    void chkUnicode_Action();
    void popLyricsType_Change();
    void popLinefeedType_Change();
    void popNewVerse_Change();
    void chkStopInBetween_Action();

    // --- Remote ---
    void chkRemote_Action();
    void chkDirectTouch_Action();
    void chkStyleList_Action();
    void ListIpAddress();

    // --- MIDI Files ---
    void popMidiFileType_Change();

    // --- Voice List ---
    void lstBanks_Open();
    void PopulateBanks();
    void lstBanks_Change();
    void lstPatches_Change();
    void btnUpdateBank_Action();
    void btnDeleteBank_Action();
    void btnUpdatePatch_Action();
    void btnDeletePatch_Action();
    void btnImport_Action();
    void btnExport_Action();

    // --- Keyboard ---
    void KeyCaption_Action(int index);

  private:
    void buildFrameAndFirstTabs();
    void buildOtherTabs();
    void put(plat::Control& control, int page, int left, int top, int width, int height);

    void fillMidiPorts();
    void fillLiveControl();
    void fillSoundControl();
    void fillKaraoke();
    void fillRemote();
    void fillMidiFiles();
    void fillKeyboard();

    // Exit's apply steps inside one block of MIDI input; false when an error stopped them (reported).
    bool applyExitValues();
    void exitMidiPorts();
    bool exitLiveControl(); // true: the live window is to be rebuilt
    void exitSoundControl();
    void exitKaraoke();
    void exitMidiFiles();
    void rebuildLiveWindow();

    bool pickColor(zel::settings::ColorSwatch& swatch, plat::Color& setting);
    bool buildFontList(PopUpMenuTq& popup, const std::string& setting);
    std::vector<std::unique_ptr<zel::settings::QuietRows>> quietOutputRows();

    // The key code of the last key press seen by the application (not a modifier); -1 when none.
    int lastPressedKeyCode() const;
    void watchKeyPresses();

    std::unique_ptr<QObject> keyWatcher_;
    bool liveRebuildPending_ = false;
    int shownMidiOut_ = -1; // the output row last applied, to return to when a port cannot be opened // a changed live
                            // layout was applied; the live window is rebuilt at Exit
};
