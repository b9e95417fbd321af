#pragma once

#include "core/CWindowWithItems.h"
#include "core/MenuBarItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/ViewRegistry.h"

#include "platform/ControlArray.h"
#include "platform/EditField.h"
#include "platform/GroupBox.h"
#include "platform/ListBox.h"
#include "platform/RoundRectangle.h"
#include "platform/StaticText.h"

namespace plat {
class MenuItem;
}

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The editor of the engine's 500 multi voices (window code 3): the list of voices by name and four layer panels
// of the selected voice. Every completed edit writes the whole voice (name and four layers) to the engine.
class MultiVoiceDefinition : public CWindowWithItems,
                             public zel::SingleWindow<MultiVoiceDefinition>,
                             public zel::View,
                             public zel::MenuBarItems
{
  public:
    zel::WindowCode Code() const override { return zel::WindowCode::MultiVoices; }
    plat::Window& ViewWindow() override { return *this; }
    MultiVoiceDefinition();

    static constexpr int kLayers = 4;

    bool NoResize = false;

    // Panels first, so that each lies behind its members.
    std::array<std::unique_ptr<plat::RoundRectangle>, kLayers> panels; // RoundRectangle1..4, by layer
    std::array<std::unique_ptr<plat::GroupBox>, kLayers> groups;       // GroupBox1..3 (layers 1..3)
    plat::ControlArray<plat::RoundRectangle> Rectangle1;               // voice frames 1..4 (4: layer 0)
    plat::ControlArray<plat::StaticText> lblVoice;
    plat::ControlArray<plat::EditField> txtChannel, txtPatch, txtMsb, txtLsb, txtOctave, txtVolume, txtReverb,
        txtChorus, txtModulation, txtPan;
    plat::ControlArray<RadioButtonTq> optRightHand, optLeftHand, optBassSplit, optNotEnabled;
    CCheckBox chkRightHand, chkCloseHarmony, chkWideHarmony;
    std::vector<std::unique_ptr<plat::StaticText>> captions; // the panels' captions, by name
    plat::StaticText StaticText48;
    plat::EditField txtName;
    plat::ListBox VoiceList;

    // The member of a per-layer array, or nullptr for an index the array does not have (the radio buttons
    // have 1..3, Rectangle1 1..4, the others 0..3).
    template <class T> static T* member(plat::ControlArray<T>& array, int index)
    {
        const bool radio = std::is_same_v<T, RadioButtonTq>;
        const bool frame = std::is_same_v<T, plat::RoundRectangle>;
        const int first = radio || frame ? 1 : 0;
        const int last = frame ? 4 : 3;
        return index < first || index > last ? nullptr : array(index);
    }
    plat::StaticText* caption(const std::string& name) const;

    // Editing.
    void VoiceList_Change();
    virtual void UpdateMultiVoice();
    static int32_t TxtVal(const plat::EditField& field);
    bool field_KeyDown(const std::string& key);
    void field_LostFocus();
    void txtChannel_LostFocus(int32_t layer);
    void mode_Action(int32_t noAction);
    bool lblVoice_MouseDown(int32_t layer);
    // The voice the panels show (-1 before one is shown): edits are written to it.
    int32_t ShownVoice() const { return shownVoice_; }

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Resized() override;
    bool Event_MouseDown(int x, int y) override;
    void Event_Paint(plat::Graphics& g) override;

  private:
    // Places a member of a panel at its offset in a top or a bottom panel, with its size.
    using PlaceInPanel = std::function<void(plat::Control&, int dx, int dyTop, int dyBottom, int w, int h)>;
    void createLayer(int layer);
    void createModeButtons(int layer, const PlaceInPanel& at);
    void showVoice(int32_t voice);
    void commitVoice(int32_t voice);
    int rowOfVoice(int32_t voice) const;
    std::vector<std::string> panelTexts() const;
    std::vector<plat::EditField*> layerFields(int layer);
    const std::vector<plat::Control*>& controlsOfLayer(int layer) const { return layerControls_[layer]; }

    std::array<std::vector<plat::Control*>, kLayers> layerControls_; // each panel and its members

    int32_t shownVoice_ = -1;
    std::vector<std::string> shownTexts_; // the panels' texts as last shown or committed
    bool showing_ = false;
};

namespace zel {
// Registers the window's kind with the view registry (the program's assembly, app/Views.cpp).
void registerMultiVoiceView();
} // namespace zel
