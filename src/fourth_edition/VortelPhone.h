#pragma once

#include "core/MenuBarItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/ViewRegistry.h"

#include "platform/CheckBox.h"
#include "platform/ControlArray.h"
#include "platform/EditField.h"
#include "platform/ListBox.h"
#include "platform/PushButton.h"
#include "platform/Slider.h"
#include "platform/StaticText.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

namespace plat {
class MenuItem;
}

// The loop and arrangement window of edition 2 (window code 10): the arrangement bar, 16 channel rows (a MIDI loop
// or a note generator each) and 8 percussion rows. The engine holds the arrangement; the window shows and sends it.
class VortelPhone : public plat::Window,
                    public zel::SingleWindow<VortelPhone>,
                    public zel::View,
                    public zel::MenuBarItems
{
  public:
    zel::WindowCode Code() const override { return zel::WindowCode::VortelPhone; }
    plat::Window& ViewWindow() override { return *this; }
    VortelPhone();

    static constexpr int32_t kChannelRows = 16;
    static constexpr int32_t kPercussionRows = 8;
    static constexpr int32_t kGeneratorTagBase = 100000;

    // Arrangement bar and chord sequence.
    plat::PushButton btnPlay;
    plat::CheckBox chkRecord;
    plat::StaticText StaticText16;
    plat::CheckBox chkAuto;
    plat::StaticText StaticText17;
    plat::StaticText StaticText20;
    plat::Slider sliderGeneratorLoops;
    plat::StaticText StaticText21;
    plat::StaticText StaticText11;
    plat::EditField txtTempo;
    plat::StaticText StaticText12;
    PopUpMenuTq popBeats;
    plat::StaticText StaticText13;
    PopUpMenuTq popTicks;
    plat::StaticText StaticText15;
    plat::EditField txtChordsSequence;
    // Column headings and the channel rows.
    plat::StaticText StaticText8;
    plat::StaticText StaticText9;
    plat::StaticText StaticText18;
    plat::StaticText StaticText7;
    plat::PushButton btnNewNoteGenerator;
    plat::CheckBox chkVolEdit;
    plat::StaticText StaticText10;
    plat::ControlArray<plat::StaticText> txtChannel;
    plat::ControlArray<plat::CheckBox> chkAutoInstrument;
    plat::ControlArray<plat::CheckBox> chkMute;
    plat::ControlArray<PopUpMenuTq> popChannelInstrument;
    plat::ControlArray<plat::Slider> sliderVolume;
    plat::ControlArray<plat::PushButton> btnEdit;
    // Percussion rows and the sorting list.
    plat::StaticText StaticText19;
    plat::PushButton btnNewPercussion;
    plat::ControlArray<PopUpMenuTq> popPercussion;
    plat::ControlArray<plat::PushButton> btnEditPercussion;
    plat::ListBox lstSort;

    // Control handlers.
    void popChannelInstrument_Change(int32_t row);
    void btnPlay_Action();
    void sliderVolume_ValueChanged(int32_t row);
    void chkMute_Action(int32_t row);
    bool chkMute_MouseDown(int32_t row);
    void chkAutoInstrument_Action(int32_t row);
    void btnEdit_Action(int32_t row);
    void chkAuto_Action();
    // Tempo, metre and chord sequence are typed only while the auto-conductor is off.
    void ShowAutoConductor();
    void txtTempo_LostFocus();
    bool txtTempo_KeyDown(const std::string& key);
    void popBeats_Change();
    void popTicks_Change();
    void chkRecord_Action();
    bool txtChordsSequence_KeyDown(const std::string& key);
    void txtChordsSequence_LostFocus();
    void popPercussion_Change(int32_t row);
    void btnEditPercussion_Action(int32_t row);
    void sliderGeneratorLoops_ValueChanged();
    void btnNewNoteGenerator_Action();
    void btnNewPercussion_Action();

    void Event_Activate() override;
    void Event_Open() override;
    void Event_Paint(plat::Graphics& g) override;
    void Event_Close() override;

    void PopulateInstruments();
    void PopulatePercussion();
    void ShowPercussion();
    void ShowInstruments();
    void SetArrangement();
    void SetArrangementChannel(int32_t channel, int32_t volume);
    // Shows the arrangement the engine holds (as the configuration brought it back): the bar, the channel rows and
    // the percussion rows, without sending anything back.
    void ShowArrangement();

    // The tag of a row pop-up's selected item; -1 when none is selected.
    static int32_t SelectedTag(const PopUpMenuTq& pop);
    static int32_t TagOf(const PopUpMenuTq& pop, int32_t item);
    // Whether a MIDI loop of this window is being edited in the sequence views.
    static bool LoopEditing();
    // Ends loop editing without closing the sequence views: the song's file reference and sequence come back.
    static void LeaveLoopEditing();

  private:
    void EndLoopEditing();
    int32_t showing_ = 0; // while the controls show the engine's arrangement their handlers send nothing
};

namespace zel {
// Registers the window's kind with the view registry (the program's assembly, app/Views.cpp).
void registerLoopView();
} // namespace zel
