#pragma once

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/CheckBox.h"
#include "platform/ControlArray.h"
#include "platform/EditField.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <array>
#include <cstdint>
#include <string>

// The bar-range edit dialogs. Each collects bars, channels and its own values and makes one engine edit of the
// song (GlobalStuff::CurrentSeqId) or, in the quantize, cut/copy and paste dialogs while the style editor is the
// current view, of the style's events (GlobalStuff::CurrentStyleId + 100). A command stops playback, sets Type
// (the mode of the cut/copy, delete and paste dialogs) on the one instance and shows it; OK makes the edit,
// closes the dialog and redraws the views. Call() gives the engine call's arguments as the controls hold them.

// What the bar-range dialogs share: the window, the bar fields' values, the channel boxes and the edit's start.
class BarRangeDialog : public CWindowWithItems
{
  public:
    BarRangeDialog(int width, int height);

    plat::PushButton btnOK;
    plat::PushButton btnCancel;

    // Shows the dialog modally with the title of its mode.
    void ShowForType();
    virtual std::string TitleForType() const = 0;
    void Event_Activate() override;

    // The numeric value of a field's text as a 32-bit integer; 0 for an empty text or one that is no number.
    static int32_t FieldValue(const plat::EditField& field);
    // Makes channel boxes 2 to 16 as copies of the first, four to a row, captioned with their channel.
    static void MakeChannelBoxes(plat::ControlArray<plat::CheckBox>& boxes);
    // "1" for each checked box, "0" for the others, channel 1 first.
    static std::string ChannelSelection(const plat::ControlArray<plat::CheckBox>& boxes);
    // True while the style editor is the current view.
    static bool StyleMode();
    // Before an edit: a play stops first (the engine does not say which sequence plays).
    static void StopPlayBeforeEdit();

  protected:
    // Places OK and Cancel side by side at the top.
    void PlaceButtons(int okLeft, int cancelLeft, int top);
};

class seqAdjust : public BarRangeDialog, public zel::SingleWindow<seqAdjust>
{
  public:
    seqAdjust();
    std::string TitleForType() const override { return "Adjust events"; }

    plat::StaticText StaticText5, StaticText6, StaticText3, StaticText4, StaticText1, StaticText2;
    plat::EditField txtFrom1, txtThru1, txtFrom, txtThru;
    plat::PushButton btnIncludeAll, btnIncludeNone;
    plat::ControlArray<plat::CheckBox> chkChannel;
    plat::CheckBox chkNotes, chkControllers;
    PopUpMenuTq popControllerType;

    struct Args
    {
        int32_t seq, firstBar, lastBar;
        std::string channels;
        int32_t notes, controllers, controllerType, newFirst, newLast;
    };
    Args Call() const;

    void Event_Open() override;
    void btnOK_Action();
    void btnIncludeAll_Action();
    void btnIncludeNone_Action();
};

class seqChannels : public BarRangeDialog, public zel::SingleWindow<seqChannels>
{
  public:
    seqChannels();
    std::string TitleForType() const override { return "Switch channels"; }

    plat::StaticText StaticText1, StaticText2, StaticText3, StaticText4;
    plat::EditField txtFrom, txtThru;
    plat::ControlArray<plat::StaticText> oldChannel;
    plat::ControlArray<PopUpMenuTq> popNewChannel;

    struct Args
    {
        int32_t seq, firstBar, lastBar;
        std::array<uint8_t, 16> map;
    };
    Args Call() const;

    void Event_Open() override;
    void btnOK_Action();
};

class seqQuantize : public BarRangeDialog, public zel::SingleWindow<seqQuantize>
{
  public:
    seqQuantize();
    std::string TitleForType() const override { return "Quantize"; }

    plat::StaticText lblBars, lblThru, lblResolution, lblChannels;
    plat::EditField txtFrom, txtThru;
    PopUpMenuTq popResolution;
    plat::ControlArray<plat::CheckBox> chkChannel;

    struct Args
    {
        int32_t seq, firstBar, lastBar;
        std::string channels;
        int32_t resolution;
    };
    Args Call() const;

    void Event_Open() override;
    void btnOK_Action();
};

// Cut or copy events by Type: "cut", "copy".
class seqCopy : public BarRangeDialog, public zel::SingleWindow<seqCopy>
{
  public:
    seqCopy();
    std::string TitleForType() const override { return Type + " events"; }

    plat::StaticText lblInclude, lblBars, lblThru, lblChannels;
    plat::PushButton btnIncludeAll, btnIncludeNone;
    plat::EditField txtFrom, txtThru;
    plat::ControlArray<plat::CheckBox> chkChannel;
    plat::CheckBox chkNotes, chkControllers, chkPatches, chkWheel, chkLyrics, chkChords, chkStyles, chkVoices, chkSysEx,
        chkTempo, chkAfterTouch, chkText, chkMarkers, chkParts, chkTimesign, chkMelody;
    PopUpMenuTq popControllerType;

    // The event-kind boxes in the order of the kind selection.
    std::array<plat::CheckBox*, 16> KindBoxes();

    struct Args
    {
        int32_t seq, firstBar, lastBar;
        std::string channels, kinds;
        int32_t controller, mode;
    };
    Args Call();

    void Event_Open() override;
    void btnOK_Action();
    void btnIncludeAll_Action();
    void btnIncludeNone_Action();
};

// Paste the clipboard ("paste") or the imported file in sequence 98 ("import").
class seqPaste : public BarRangeDialog, public zel::SingleWindow<seqPaste>
{
  public:
    seqPaste();
    std::string TitleForType() const override { return Type == "import" ? "Import MIDI file" : "Paste"; }

    plat::StaticText StaticText1, lblChannel;
    plat::EditField txtBar;
    PopUpMenuTq popChannel;

    struct Args
    {
        int32_t target, source, bar, channel, mode;
    };
    Args Call() const;

    void Event_Open() override;
    void btnOK_Action();
};

// Delete, insert or clear bars by Type: "delete", "insert", "clear".
class seqDelete : public BarRangeDialog, public zel::SingleWindow<seqDelete>
{
  public:
    seqDelete();
    std::string TitleForType() const override;

    plat::StaticText label1, label2;
    plat::EditField txtBar1, txtBar2;

    struct Args
    {
        int32_t seq, bar1, bar2, mode;
    };
    Args Call() const;

    void Event_Activate() override;
    void btnOK_Action();
};

class seqHumanize : public BarRangeDialog, public zel::SingleWindow<seqHumanize>
{
  public:
    seqHumanize();
    std::string TitleForType() const override { return "Humanizer"; }

    plat::StaticText lblBars, lblThru, StaticText4, StaticText5, StaticText1, StaticText2, StaticText3, lblChannels;
    plat::EditField txtFrom, txtThru;
    PopUpMenuTq popBass, popPitch, popVelocity, popStart, popLength;
    plat::ControlArray<plat::CheckBox> chkChannel;

    struct Args
    {
        int32_t seq, firstBar, lastBar;
        std::string channels;
        int32_t bassPatch, pitch, velocity, noteStart, noteLength;
    };
    Args Call() const;

    void Event_Open() override;
    void btnOK_Action();
};

class seqSlide : public BarRangeDialog, public zel::SingleWindow<seqSlide>
{
  public:
    seqSlide();
    std::string TitleForType() const override { return "Slide Events"; }

    plat::StaticText label11, label1, label21, label211, label2;
    plat::EditField txtFrom, txtThru, txtTicks;
    PopUpMenuTq PopChannel, PopType;

    struct Args
    {
        int32_t seq, firstBar, lastBar, channel, kind, ticks;
    };
    Args Call() const;

    void Event_Open() override;
    void btnOK_Action();
};

class seqTranspose : public BarRangeDialog, public zel::SingleWindow<seqTranspose>
{
  public:
    seqTranspose();
    std::string TitleForType() const override { return "Transpose"; }

    plat::StaticText StaticText1, StaticText2, StaticText4, StaticText3;
    plat::EditField txtFrom, txtThru;
    PopUpMenuTq popSemitones;
    plat::ControlArray<plat::CheckBox> chkChannel;
    plat::CheckBox chkChords;

    struct Args
    {
        int32_t seq, firstBar, lastBar;
        std::string channels;
        int32_t semitones, chords;
    };
    Args Call() const;

    void Event_Open() override;
    void btnOK_Action();
};

class seqProcessBarTriggers : public BarRangeDialog, public zel::SingleWindow<seqProcessBarTriggers>
{
  public:
    seqProcessBarTriggers();
    std::string TitleForType() const override { return "Process bar triggers"; }

    plat::StaticText StaticText1, StaticText2, StaticText4, StaticText3;
    PopUpMenuTq popChannel, popNote, popSnapChannel, popSnapResolution;
    plat::CheckBox chkSnap, chkCreate;

    struct Args
    {
        int32_t seq, triggerChannel, triggerNote, snapChannel, snapResolution, snap, createBars;
    };
    Args Call() const;

    void Event_Open() override;
    void btnOK_Action();
};

namespace GlobalStuff {
// Cut, copy and paste of events through their dialog (the Edit menu's and the style editor's track commands):
// playback stops, then the dialog shows in its mode. An error is reported as "App.CutEvents" and so on.
void CutEvents();
void CopyEvents();
void PasteEvents();
} // namespace GlobalStuff
