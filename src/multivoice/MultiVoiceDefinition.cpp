/*
 * Edits the engine's multi voices: a list picks a voice and four panels show its layers. The
 * engine holds the data and the controls are only a view, so an edit runs from the fields through
 * commitVoice into the engine and back through showVoice into the fields. Text fields commit when
 * they lose the focus, check boxes and radio buttons at once, and the patch chooser through its
 * opener. shownVoice_ names the voice in the panels and shownTexts_ their texts as last shown or
 * written, so a change of row can write an unfinished edit to the old voice.
 */
#include "multivoice/MultiVoiceDefinition.h"
#include "core/ViewRegistry.h"
#include "documents/Shots.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "core/NumberText.h"
#include "engine/tqseq.h"
#include "instruments/Instruments.h"
#include "patch_chooser/PatchName.h"

#include "platform/Color.h"
#include "platform/System.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const plat::Color kMultiVoiceBack(0xF0, 0xE0, 0xBF);
const plat::Color kMultiVoiceGrey(0x80, 0x80, 0x80);

struct MvPanelPlace
{
    int left, top, width, height;
};
// Indexed by layer: 0 top left, 1 top right, 2 bottom left, 3 bottom right. The rows differ in
// height, which is why createLayer takes a separate offset for each. The lower row ends at 233 +
// 217 = 450, the height below which Event_Resized moves the rows closer.
constexpr MvPanelPlace kMvPanels[4] = {
    {192, 0, 253, 229}, {450, 0, 253, 229}, {192, 233, 253, 217}, {450, 233, 253, 217}};

// The captions of a panel, by layer: channel, patch, msb, lsb, octave, volume, reverb, chorus, modulation, pan.
constexpr const char* kMvCaptionNames[4][10] = {
    {"StaticText57", "StaticText56", "StaticText55", "StaticText54", "StaticText52", "StaticText51", "StaticText50",
     "StaticText24", "StaticText49", "StaticText36"},
    {"StaticText22", "StaticText21", "StaticText20", "StaticText19", "StaticText17", "StaticText16", "StaticText14",
     "StaticText23", "StaticText13", "StaticText15"},
    {"StaticText34", "StaticText33", "StaticText32", "StaticText31", "StaticText29", "StaticText28", "StaticText26",
     "StaticText35", "StaticText25", "StaticText27"},
    {"StaticText46", "StaticText45", "StaticText44", "StaticText43", "StaticText41", "StaticText40", "StaticText38",
     "StaticText47", "StaticText37", "StaticText39"},
};

const char* const kMvHelpRight =
    "Apply this voice to the right hand melody, played on the keyboard area to the right opt the chord area.";
const char* const kMvHelpLeft = "Apply this voice to the left hand, played in the chord area of the keyboard.";
const char* const kMvHelpBass =
    "Apply this voice to the keyboard split and/or the bass channel, both as defined in Preferences/Live-Control.";
const char* const kMvHelpNone = "Do not apply this voice\r";

bool mvIsReturn(const std::string& key)
{
    return !key.empty() && key[0] == 13;
}

// The number a text begins with (0 when it begins with none), as the platform's Val reads it.
double mvVal(const std::string& text)
{
    return zel::num::value(text);
}

std::string mvNumber(int32_t v)
{
    return std::to_string(v);
}

// -1 stands for a value not set. TxtVal reads the dash back as -1, so an untouched field commits
// the value it was filled from.
std::string mvValueText(int32_t v)
{
    return v == -1 ? "-" : mvNumber(v);
}

// The engine marks a voice nobody has set up with a name beginning with "ZZZ" (the pickers leave it out).
bool mvIsUnusedName(const std::string& name)
{
    // Compares the first three characters at most; a shorter or empty name is simply unequal.
    return name.compare(0, 3, "ZZZ") == 0;
}

// What the list and the name field call such a voice: its number as a musician counts, from 1.
std::string mvUnusedLabel(int32_t voice)
{
    return "Multi voice " + std::to_string(voice + 1);
}

std::string mvStoredName(int32_t voice)
{
    char name[80] = {};
    GetVoiceName(voice, name);
    // Ends the string within the array even if the name fills all 80 bytes.
    name[sizeof name - 1] = '\0';
    return name;
}

void mvPlace(plat::Control& c, int left, int top, int width, int height)
{
    c.SetBounds(left, top, width, height);
}

// Layer data as the engine gives it.
struct MvLayer
{
    // In the order of the engine calls: 0 mode, 1 octave, 2 patch, 3 msb, 4 lsb, 5 volume, 6 pan,
    // 7 reverb, 8 chorus, 9 modulation, 10 channel counted from 0. showVoice and the patch opener
    // rely on these indexes.
    int32_t v[11] = {};
};

MvLayer mvReadLayer(int32_t voice, int32_t layer)
{
    MvLayer l;
    // Preset to -1, so that a value the call leaves alone is not taken for a valid 0.
    for (int32_t& x : l.v)
        x = -1;
    GetVoiceChannel(voice, layer, &l.v[0], &l.v[1], &l.v[2], &l.v[3], &l.v[4], &l.v[5], &l.v[6], &l.v[7], &l.v[8],
                    &l.v[9], &l.v[10]);
    return l;
}

// The opener of the patch chooser for one layer of the shown voice.
class MultiVoiceLayerOpener : public PatchOpener
{
  public:
    MultiVoiceLayerOpener(MultiVoiceDefinition& editor, int32_t voice, int32_t layer)
        : editor_(editor), voice_(voice), layer_(layer)
    {
    }
    plat::Window& CallingWindow() override { return editor_; }
    void ReadPatch(int32_t& patch, int32_t& msb, int32_t& lsb) override
    {
        // Reads the engine and not the fields, so the chooser starts from the values last
        // committed.
        const MvLayer l = mvReadLayer(voice_, layer_);
        patch = l.v[2];
        msb = l.v[3];
        lsb = l.v[4];
    }
    // Takes the same way as typing: into the fields, then commit. With gm the msb and lsb fields
    // get a dash, so patch 5 is written as patch 5, msb -1, lsb -1.
    void WritePatch(int32_t patch, int32_t msb, int32_t lsb, bool gm) override
    {
        editor_.txtPatch(layer_)->Text(mvNumber(patch));
        editor_.txtMsb(layer_)->Text(gm ? "-" : mvNumber(msb));
        editor_.txtLsb(layer_)->Text(gm ? "-" : mvNumber(lsb));
        // Setting a text by code moves no focus, so the commit has to be asked for here.
        editor_.UpdateMultiVoice();
    }

  private:
    MultiVoiceDefinition& editor_;
    int32_t voice_, layer_;
};

} // namespace

MultiVoiceDefinition::MultiVoiceDefinition()
    : Rectangle1(this, "Rectangle1"), lblVoice(this, "lblVoice"), txtChannel(this, "txtChannel"),
      txtPatch(this, "txtPatch"), txtMsb(this, "txtMsb"), txtLsb(this, "txtLsb"), txtOctave(this, "txtOctave"),
      txtVolume(this, "txtVolume"), txtReverb(this, "txtReverb"), txtChorus(this, "txtChorus"),
      txtModulation(this, "txtModulation"), txtPan(this, "txtPan"), optRightHand(this, "optRightHand"),
      optLeftHand(this, "optLeftHand"), optBassSplit(this, "optBassSplit"), optNotEnabled(this, "optNotEnabled"),
      chkRightHand(this, "chkRightHand"), chkCloseHarmony(this, "chkCloseHarmony"),
      chkWideHarmony(this, "chkWideHarmony"), StaticText48(this, "StaticText48"), txtName(this, "txtName"),
      VoiceList(this, "VoiceList")
{
    Name = "MultiVoiceDefinition";
    MenuBar(&MenuBar1());
    Title("Multivoices");
    Width(723);
    Height(467);
    Resizable(true);
    MinWidth(64);
    MinHeight(64);
    MaxWidth(32000);
    MaxHeight(32000);
    BackColor(kMultiVoiceBack);

    // The arrays' designed element 0 of the radio buttons and frames is no member: it stays hidden.
    for (plat::Control* unused : std::initializer_list<plat::Control*>{&*Rectangle1, &*optRightHand, &*optLeftHand,
                                                                       &*optBassSplit, &*optNotEnabled})
        unused->Visible(false);

    mvPlace(StaticText48, 20, 6, 100, 20);
    StaticText48.Text("Name:");
    mvPlace(txtName, 23, 31, 150, 22);
    txtName.KeyDown = [this](const std::string& key) { return field_KeyDown(key); };
    txtName.LostFocus = [this] { field_LostFocus(); };
    mvPlace(VoiceList, 23, 65, 150, 382);
    VoiceList.ColumnCount(1);
    VoiceList.Change = [this] { VoiceList_Change(); };

    // Panels in the order of creation: layers 1, 2, 3, then 0.
    for (int layer : {1, 2, 3, 0})
        createLayer(layer);
}

// Builds one panel: background, captions, fields, voice frame and label, then the mode controls.
// Whatever is placed through `at` is recorded in layerControls_, the list Event_Resized moves and
// the last loop stacks; a control placed another way would stay behind.
void MultiVoiceDefinition::createLayer(int layer)
{
    const MvPanelPlace& p = kMvPanels[layer];
    const bool top = layer < 2;
    auto panel = std::make_unique<plat::RoundRectangle>(this, "RoundRectangle" + std::to_string(layer + 1));
    panel->SetBounds(p.left, p.top, p.width, p.height);
    panel->FillColor(kMultiVoiceBack);
    panel->BorderColor(plat::Color(0, 0, 0));
    panel->BorderWidth(1);
    panel->CornerWidth(16);
    panel->CornerHeight(16);
    // Has to be the first entry, because the stacking loop starts at 1 to leave the panel at the
    // back. The plain pointer stays valid when the unique_ptr moves into panels.
    layerControls_[layer].push_back(panel.get());
    panels[layer] = std::move(panel);

    // dyTop applies to layers 0 and 1, dyBottom to 2 and 3: the patch field of layer 3 lands at
    // 450 + 137 = 587 and 233 + 47 = 280. It captures locals by reference, so createModeButtons
    // may use it but must not keep it.
    const PlaceInPanel at = [&](plat::Control& c, int dx, int dyTop, int dyBottom, int w, int h) {
        c.SetBounds(p.left + dx, p.top + (top ? dyTop : dyBottom), w, h);
        layerControls_[layer].push_back(&c);
    };
    const auto label = [&](int which, const std::string& text, int dx, int dyTop, int dyBottom, int w, int h,
                           int align = 0) {
        auto t = std::make_unique<plat::StaticText>(this, kMvCaptionNames[layer][which]);
        at(*t, dx, dyTop, dyBottom, w, h);
        t->Text(text);
        t->TextAlign(align);
        captions.push_back(std::move(t));
    };
    const auto field = [&](plat::ControlArray<plat::EditField>& array, int dx, int dyTop, int dyBottom) {
        // Layer 0 uses the element the array was constructed with and the others add theirs, so
        // the index equals the layer.
        plat::EditField& f = layer == 0 ? *array : array.Add(layer);
        at(f, dx, dyTop, dyBottom, 33, 20);
        f.TextSize(13);
        f.Alignment(2);
        f.KeyDown = [this](const std::string& key) { return field_KeyDown(key); };
        // The address tells which array was passed. Only the channel field needs its layer on
        // losing the focus, to fall back to a default.
        if (&array == &txtChannel)
            f.LostFocus = [this, layer] { txtChannel_LostFocus(layer); };
        else
            f.LostFocus = [this] { field_LostFocus(); };
    };

    if (layer == 2)
        label(0, "Channel for voice 3:", 8, 11, 11, 153, 14);
    else
        label(0, "Channel for voice " + std::to_string(layer + 1) + ":", 10, 11, 11, 151, 14);
    field(txtChannel, 173, 7, 7);
    label(1, "patch", 128, 33, 29, 42, 14, 1);
    label(2, "msb", 173, 33, 29, 33, 14, 1);
    label(3, "lsb", 209, 33, 29, 33, 14, 1);
    // Layer 0 takes index 4, because element 0 of this array is the one the constructor hides.
    plat::RoundRectangle& frame = Rectangle1.Add(layer == 0 ? 4 : layer);
    frame.Visible(true);
    at(frame, 10, 51, 47, 124, 20);
    frame.FillColor(plat::Color(0xFF, 0xFF, 0xFF));
    frame.BorderColor(kMultiVoiceGrey);
    frame.BorderWidth(1);
    frame.CornerWidth(0);
    frame.CornerHeight(0);
    plat::StaticText& voice = layer == 0 ? *lblVoice : lblVoice.Add(layer);
    at(voice, 10, 51, 48, 124, 20);
    voice.Text("Voice");
    voice.TextAlign(1);
    voice.MouseDown = [this, layer](int, int) { return lblVoice_MouseDown(layer); };
    field(txtPatch, 137, 51, 47);
    field(txtMsb, 173, 51, 47);
    field(txtLsb, 209, 51, 47);
    label(4, "Octave:", 10, 78, 75, 63, 20);
    field(txtOctave, 94, 78, 75);
    label(5, "Volume:", layer == 1 ? 136 : 137, 78, 75, 63, 20);
    field(txtVolume, 209, 78, 75);
    label(6, "Reverb:", 10, 105, 101, 63, 20);
    field(txtReverb, 94, 105, 101);
    label(7, "Chorus:", 137, 105, 101, 63, 20);
    field(txtChorus, 209, 105, 101);
    label(8, "Modulation:", 10, 132, 128, layer % 2 == 0 ? 82 : 79, 20);
    field(txtModulation, 94, 132, 128);
    label(9, "Pan:", 137, 132, 128, 63, 20);
    field(txtPan, 209, 132, 128);

    // The check boxes of layer 0 combine into one mode, while the radio buttons of the other
    // layers exclude each other.
    if (layer == 0) {
        const struct
        {
            CCheckBox* box;
            const char* text;
            int dy, width;
        } boxes[] = {{&chkRightHand, "Right Hand", 163, 117},
                     {&chkCloseHarmony, "Close Harmony", 185, 124},
                     {&chkWideHarmony, "Wide Harmony", 207, 124}};
        for (const auto& b : boxes) {
            at(*b.box, 10, b.dy, b.dy, b.width, 20);
            b.box->Caption(b.text);
            // The handler outlives the loop, so it captures a copy of the pointer and not the
            // local entry.
            CCheckBox* box = b.box;
            box->Action = [this, box] { mode_Action(box->NoAction); };
        }
    } else {
        createModeButtons(layer, at);
    }
    // The panel lies behind its members, each frame behind its label, whenever the member was made.
    for (std::size_t i = 1; i < layerControls_[layer].size(); ++i)
        layerControls_[layer][i]->BringToFront();
}

void MultiVoiceDefinition::createModeButtons(int layer, const PlaceInPanel& at)
{
    auto group = std::make_unique<plat::GroupBox>(this, "GroupBox" + std::to_string(layer));
    // Placed before its buttons, so that the stacking loop of createLayer raises them above it.
    at(*group, 10, 153, 150, 232, layer == 1 ? 74 : 64);
    groups[layer] = std::move(group);
    const struct
    {
        plat::ControlArray<RadioButtonTq>* array;
        const char* text;
        const char* help;
        int dx, dyTop, dyBottom, width;
    } buttons[] = {{&optRightHand, "Right Hand", kMvHelpRight, 16, 169, 166, 100},
                   {&optLeftHand, "Left Hand", kMvHelpLeft, 128, 169, 166, 100},
                   {&optBassSplit, "Bass / Split", kMvHelpBass, 16, 197, 194, 100},
                   {&optNotEnabled, "Not Enabled", kMvHelpNone, 128, 197, 194, layer == 2 ? 105 : 107}};
    for (const auto& b : buttons) {
        RadioButtonTq& r = b.array->Add(layer);
        r.Visible(true);
        at(r, b.dx, b.dyTop, b.dyBottom, b.width, 20);
        r.Caption(b.text);
        r.HelpTag(b.help);
        // One group per layer keeps the panels' choices apart. showVoice relies on it too: it only
        // switches on the button that applies.
        r.Group(layer);
        r.Action = [this, &r] { mode_Action(r.NoAction); };
    }
}

plat::StaticText* MultiVoiceDefinition::caption(const std::string& name) const
{
    for (const auto& c : captions)
        if (c->Name() == name) return c.get();
    return nullptr;
}

// The order may be changed only as a whole, since the texts read through it are later compared
// position by position.
std::vector<plat::EditField*> MultiVoiceDefinition::layerFields(int layer)
{
    return {txtChannel(layer), txtPatch(layer),  txtMsb(layer),        txtLsb(layer), txtOctave(layer),
            txtVolume(layer),  txtReverb(layer), txtModulation(layer), txtPan(layer), txtChorus(layer)};
}

// A snapshot of 1 + 4 * 10 = 41 texts, the name first. The modes are left out because their
// controls commit at once and leave nothing pending.
std::vector<std::string> MultiVoiceDefinition::panelTexts() const
{
    std::vector<std::string> texts{txtName.Text()};
    auto* self = const_cast<MultiVoiceDefinition*>(this);
    for (int layer = 0; layer < kLayers; ++layer)
        for (plat::EditField* f : self->layerFields(layer))
            texts.push_back(f->Text());
    return texts;
}

// The list is sorted by name, so a voice is found by the number in its cell's tag and not by its
// row index. Returns -1 when it has no row.
int MultiVoiceDefinition::rowOfVoice(int32_t voice) const
{
    for (int row = 0; row < VoiceList.ListCount(); ++row) {
        const std::any tag = VoiceList.CellTag(row, 0);
        if (const auto* v = std::any_cast<int32_t>(&tag); v && *v == voice) return row;
    }
    return -1;
}

void MultiVoiceDefinition::VoiceList_Change()
{
    zel::guard("MultiVoiceDefinition.VoiceList.Change", [&] {
        // Set while commitVoice selects its row again; without this test that selection could
        // start another commit inside the first.
        if (showing_) return;
        // An edit not yet written (its field still has the focus) belongs to the voice it was made on.
        if (shownVoice_ >= 0 && panelTexts() != shownTexts_) commitVoice(shownVoice_);
        // With no row selected the panels keep the voice they show.
        const int row = VoiceList.ListIndex();
        if (row < 0) return;
        const std::any tag = VoiceList.CellTag(row, 0);
        const auto* voice = std::any_cast<int32_t>(&tag);
        if (!voice) return;
        // The name goes in before showVoice, because the snapshot taken there includes it.
        txtName.Text(VoiceList.List(row));
        showVoice(*voice);
    });
}

// Fills the four panels from the engine, but not the name field, which the caller has to set
// first.
void MultiVoiceDefinition::showVoice(int32_t voice)
{
    shownVoice_ = voice;
    for (int layer = 0; layer < kLayers; ++layer) {
        const MvLayer l = mvReadLayer(voice, layer);
        lblVoice(layer)->Text(GlobalStuff::InstrumentName(l.v[3], l.v[4], l.v[2]));
        txtOctave(layer)->Text(mvNumber(l.v[1]));
        // The engine counts channels from 0 and the field from 1: a stored 2 is shown as 3, and
        // commitVoice subtracts the 1 again.
        txtChannel(layer)->Text(mvNumber(l.v[10] + 1));
        txtPatch(layer)->Text(mvValueText(l.v[2]));
        txtMsb(layer)->Text(mvValueText(l.v[3]));
        txtLsb(layer)->Text(mvValueText(l.v[4]));
        txtVolume(layer)->Text(mvValueText(l.v[5]));
        txtPan(layer)->Text(mvValueText(l.v[6]));
        txtReverb(layer)->Text(mvValueText(l.v[7]));
        txtChorus(layer)->Text(mvValueText(l.v[8]));
        txtModulation(layer)->Text(mvValueText(l.v[9]));
        // Layer 0 uses 1 for the right hand, 2 with close harmony, 3 with wide harmony and 4 with
        // both. The other layers use 1 for right hand, 5 for left hand and 6 for bass or split;
        // any other mode shows as not enabled.
        const int32_t mode = l.v[0];
        if (layer == 0) {
            // The setters without action keep mode_Action from committing panels that are only
            // half filled.
            chkRightHand.SetValueNoAction(false);
            chkCloseHarmony.SetValueNoAction(false);
            chkWideHarmony.SetValueNoAction(false);
            if (mode >= 1 && mode <= 4) chkRightHand.SetValueNoAction(true);
            if (mode == 2 || mode == 4) chkCloseHarmony.SetValueNoAction(true);
            if (mode == 3 || mode == 4) chkWideHarmony.SetValueNoAction(true);
        } else {
            RadioButtonTq* on = mode == 1   ? optRightHand(layer)
                                : mode == 5 ? optLeftHand(layer)
                                : mode == 6 ? optBassSplit(layer)
                                            : optNotEnabled(layer);
            on->SetValueWithoutAction(true);
        }
    }
    // Taken once all texts are in place, so that the next change of row finds a difference only
    // after an edit.
    shownTexts_ = panelTexts();
    SetVoice(voice);
}

// Returns the number only if the text is exactly how that number is printed, otherwise -1. "64"
// gives 64, while an empty text, "-", "064" and "64x" give -1.
int32_t MultiVoiceDefinition::TxtVal(const plat::EditField& field)
{
    const std::string text = field.Text();
    const double v = mvVal(text);
    char buf[64];
    // Whole numbers are printed without decimals or exponent, and the limit of 1e15 keeps them far
    // shorter than the buffer. Others get up to 15 significant digits, so 7.5 is compared as
    // "7.5".
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string formatted = buf;
    if (formatted == "-0") formatted = "0";
    if (formatted != text) return -1;
    return zel::num::whole(v);
}

void MultiVoiceDefinition::UpdateMultiVoice()
{
    zel::guard("MultiVoiceDefinition.UpdateMultivoice", [&] {
        // A field can lose the focus before a voice has been chosen; then there is nothing to
        // write to.
        if (VoiceList.ListIndex() < 0 || shownVoice_ < 0) return;
        commitVoice(shownVoice_);
    });
}

// Writes the name and all four layers from the controls to the given voice, then brings the list
// and panels in line. On a change of row the selection is already on another voice, so `voice`
// need not be the selected one.
void MultiVoiceDefinition::commitVoice(int32_t voice)
{
    std::string name = txtName.Text();
    // A voice not yet set up keeps the engine's unused mark until it is named or a layer of it is enabled.
    const bool keepUnused = name == mvUnusedLabel(voice) && mvIsUnusedName(mvStoredName(voice));
    const int row = rowOfVoice(voice);
    if (!keepUnused) SetVoiceName(voice, name.c_str());
    bool enabled = false;
    for (int layer = 0; layer < kLayers; ++layer) {
        // Takes the leading number with -2 and 2 as limits instead of using TxtVal, because -1 is
        // a real octave here and cannot mean "not set".
        const int32_t octave = zel::num::whole(mvVal(txtOctave(layer)->Text()), -2, 2);
        // A text without a number counts as 0 and gives channel -1. The wide limits keep the
        // subtraction from overflowing.
        const int32_t channel = zel::num::whole(mvVal(txtChannel(layer)->Text()), -1000000, 1000000) - 1;
        const auto value = [](const plat::EditField* f) {
            // "127" stays 127, while "128" and a dash both become -1.
            const int32_t v = TxtVal(*f);
            return v < 0 || v > 127 ? -1 : v;
        };
        int32_t mode = 0;
        if (layer == 0) {
            // The harmonies count only together with the right hand: right hand and wide give 1 +
            // 2 = 3, but wide alone leaves mode 0.
            if (chkRightHand.Value()) mode = 1 + (chkCloseHarmony.Value() ? 1 : 0) + (chkWideHarmony.Value() ? 2 : 0);
        } else if (optRightHand(layer)->Value()) {
            mode = 1;
        } else if (optLeftHand(layer)->Value()) {
            mode = 5;
        } else if (optBassSplit(layer)->Value()) {
            mode = 6;
        }
        SetVoiceChannel(voice, layer, mode, octave, value(txtPatch(layer)), value(txtMsb(layer)), value(txtLsb(layer)),
                        value(txtVolume(layer)), value(txtPan(layer)), value(txtReverb(layer)), value(txtChorus(layer)),
                        value(txtModulation(layer)), channel);
        enabled = enabled || mode > 0;
    }
    // With a layer switched on, the label becomes the stored name, for example "Multi voice 12",
    // and the next Event_Open lists the voice among the named ones.
    if (keepUnused && enabled) SetVoiceName(voice, name.c_str());
    // The row is renamed where it stands; sorting takes place only in Event_Open.
    if (row >= 0) VoiceList.Cell(row, 0, name);
    // Show the voice afresh from the engine, unless another voice is being selected meanwhile.
    const int selected = VoiceList.ListIndex();
    if (selected >= 0 && selected == row) {
        // Keeps VoiceList_Change from acting while the row is selected again.
        showing_ = true;
        VoiceList.ListIndex(selected);
        showing_ = false;
        txtName.Text(VoiceList.List(selected));
        showVoice(voice);
    } else {
        // The panels are not refilled here. The new snapshot marks the edit as written, so it is
        // not committed a second time.
        shownTexts_ = panelTexts();
    }
}

// Return writes nothing itself: it moves the focus to the list, and the field's LostFocus then
// commits.
bool MultiVoiceDefinition::field_KeyDown(const std::string& key)
{
    if (mvIsReturn(key)) VoiceList.SetFocus();
    return false;
}

void MultiVoiceDefinition::field_LostFocus()
{
    UpdateMultiVoice();
}

void MultiVoiceDefinition::txtChannel_LostFocus(int32_t layer)
{
    plat::EditField* f = txtChannel(layer);
    const double v = mvVal(f->Text());
    // An empty text counts as 0 and is replaced too. In layer 2 a "9" becomes "3", while 1 to 8
    // stay. This has to come before the commit, which reads the field.
    if (v < 1 || v > 8) f->Text(mvNumber(layer + 1));
    UpdateMultiVoice();
}

void MultiVoiceDefinition::mode_Action(int32_t noAction)
{
    // Above 0 the change was made by code and must not write to the engine.
    if (noAction > 0) return;
    UpdateMultiVoice();
}

bool MultiVoiceDefinition::lblVoice_MouseDown(int32_t layer)
{
    GlobalStuff::SelectedChannel = layer;
    if (shownVoice_ < 0) return false;
    // A local object, so choosePatch has to be finished with it when it returns.
    MultiVoiceLayerOpener opener(*this, shownVoice_, layer);
    zel::patches::choosePatch(opener);
    return false;
}

void MultiVoiceDefinition::Event_Open()
{
    zel::guard("MultiVoiceDefinition.Open", [&] {
        // The named voices by name, then the voices not yet set up, by number.
        std::vector<int32_t> unused;
        for (int32_t v = 0; v < 500; ++v) {
            const std::string name = mvStoredName(v);
            if (mvIsUnusedName(name)) {
                unused.push_back(v);
                continue;
            }
            VoiceList.AddRow(name);
            // Stored as int32_t, the exact type rowOfVoice and VoiceList_Change ask the tag for.
            VoiceList.CellTag(VoiceList.ListCount() - 1, 0, v);
        }
        // Sorted while only named voices are in the list. The rows added afterwards keep the order
        // of their numbers, where sorting by text would put 10 before 2.
        VoiceList.SortedColumn(0);
        VoiceList.Sort();
        for (const int32_t v : unused) {
            VoiceList.AddRow(mvUnusedLabel(v));
            VoiceList.CellTag(VoiceList.ListCount() - 1, 0, v);
        }
        const int32_t current = LiveGetCurrentVoiceNr();
        const int row = rowOfVoice(current);
        if (row >= 0) VoiceList.ListIndex(row);
        VoiceList.SetFocus();
        // Holds off Event_Resized while position and width are set; it could otherwise store the
        // present height over the saved one before that is read below.
        NoResize = true;
        Top(GlobalStuff::MultivoiceDefinitionTop);
        Left(GlobalStuff::MultivoiceDefinitionLeft);
        Width(GlobalStuff::MultivoiceDefinitionWidth);
        GlobalStuff::CorrectBorders(this);
        NoResize = false;
        Height(GlobalStuff::MultivoiceDefinitionHeight);
        Event_Resized();
        GlobalStuff::WindowsOpen(1);
    });
}

void MultiVoiceDefinition::Event_Resized()
{
    zel::guard("MultiVoiceDefinition.Resized", [&] {
        // The constructor sets the window's size before it makes the panels, so there may be
        // nothing to lay out yet.
        if (NoResize || !panels[3]) return;
        // A size that nearly fills the screen is not remembered.
        if (Width() < plat::MainScreenWidth() && Height() < plat::MainScreenHeight() - 50) {
            GlobalStuff::MultivoiceDefinitionWidth = Width();
            GlobalStuff::MultivoiceDefinitionHeight = Height();
        }
        plat::RoundRectangle& r1 = *panels[0];
        plat::RoundRectangle& r3 = *panels[2];
        plat::RoundRectangle& r4 = *panels[3];
        // Too low for the bottom row, so the rows move closer. From the designed places it goes
        // from 233 to 0 + 229 + 2 = 231 and ends at 448, and the list becomes 448 - 65 = 383 high.
        if (Height() < r4.Top() + r4.Height()) {
            const auto moveLayer = [&](int layer, int newTop) {
                // Worked out once before the loop, because the panel is itself among the controls
                // that move.
                const int dy = newTop - panels[layer]->Top();
                if (dy == 0) return;
                for (plat::Control* c : controlsOfLayer(layer))
                    c->Top(c->Top() + dy);
            };
            // The order matters: layers 1 and 2 take their place from panel 0, and layer 3 from
            // panel 2, after those have moved.
            moveLayer(0, 0);
            moveLayer(1, r1.Top());
            moveLayer(2, r1.Top() + r1.Height() + 2);
            moveLayer(3, r3.Top());
            VoiceList.Height(r3.Top() + r3.Height() - VoiceList.Top());
        }
    });
}

bool MultiVoiceDefinition::Event_MouseDown(int x, int y)
{
    (void)x;
    (void)y;
    // A click beside the controls takes the focus from the field being edited, which commits it.
    VoiceList.SetFocus();
    return false;
}

void MultiVoiceDefinition::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}

void MultiVoiceDefinition::Event_Close()
{
    // Only the position is saved here; Event_Resized has already stored the size.
    GlobalStuff::MultivoiceDefinitionTop = Top();
    GlobalStuff::MultivoiceDefinitionLeft = Left();
    // Takes back the 1 counted in Event_Open.
    GlobalStuff::WindowsOpen(-1);
}

void MultiVoiceDefinition::Event_Activate()
{
    GlobalStuff::ActivateWindow(zel::WindowCode::MultiVoices);
}

void zel::registerMultiVoiceView()
{
    using namespace GlobalStuff;
    ViewKind kind = viewKindOf<MultiVoiceDefinition>(WindowCode::MultiVoices);
    kind.windowItems = {{"WindowMultiVoices", {Edition::Arranger}}};
    // Points at the variables the window itself reads on opening and writes on resizing and
    // closing, so both work on the same values.
    kind.geometry = {7, &MultivoiceDefinitionTop, &MultivoiceDefinitionLeft, &MultivoiceDefinitionWidth,
                     &MultivoiceDefinitionHeight};
    kind.addShots = [](std::vector<shots::Shot>& list) {
        list.push_back(shots::view("MultiVoiceDefinition", "WindowMultiVoices", WindowCode::MultiVoices));
    };
    registerViewKind(std::move(kind));
}
