// The multi-voice editor and picker: the layout of the per-layer control arrays, showing and committing a voice,
// the checks of each field, a pending edit when another voice is clicked, the picker for the song and for a
// style, the configuration round trip of the voices, and a picked voice's layers heard when the song plays.

#include "playback/playback_test_support.h"

#include "core/CKeyChord.h"
#include "core/MenuBar1.h"
#include "documents/Documents.h"
#include "event_list/SeqEventList.h"
#include "multivoice/MultiVoice.h"
#include "multivoice/MultiVoiceDefinition.h"
#include "style_editor/StyleEditor.h"

#include "core/ViewRegistry.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"
#include "platform/MemoryBlock.h"
#include "platform/Menu.h"

#include <QApplication>
#include <QTimer>

#include <array>
#include <string>
#include <vector>

using namespace playbacktest;

namespace {

using LayerValues = std::array<int32_t, 11>;

// The eleven slots follow the argument order of GetVoiceChannel. The tests below pin down slot 0
// as the layer's mode, 1 octave, 2 patch, 5 volume, 6 pan, 7 reverb and 10 the channel counted
// from 0. In the modes, 0 is not enabled, 1 right hand, 3 right hand with wide harmony, 5 left
// hand and 6 bass split.
LayerValues storedLayer(int32_t voice, int32_t layer)
{
    LayerValues v{};
    GetVoiceChannel(voice, layer, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]);
    return v;
}

// Takes the slots in the order storedLayer returns them, so a layer that was read can be written
// back or compared as a whole.
void storeLayer(int32_t voice, int32_t layer, const LayerValues& v)
{
    SetVoiceChannel(voice, layer, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]);
}

// The buffer starts zeroed, so the result is an empty string if nothing is written to it. A name
// has to fit in 80 bytes with its terminator.
std::string storedName(int32_t voice)
{
    char buf[80] = {};
    GetVoiceName(voice, buf);
    return buf;
}

// A layer nobody has set up: mode, octave and channel are 0, and the -1 settings are the ones the
// editor shows as "-".
constexpr LayerValues kUnset = {0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0};

// Gives each test the same two named voices among 500. Voice 17 has layer 0 on the right hand and
// layer 2 on the left, an octave down; voice 18 has only layer 1, as a bass split. Layers 1 and 3
// of voice 17 stay unset, which the edit tests rely on.
class MultiVoiceTest : public PlaybackTest
{
  protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        GlobalStuff::ProductCode = 1;
        // Clearing has to come before the two voices are written, and SetVoice(17) has to come
        // last, because clearVoices also makes voice 0 current.
        clearVoices();
        SetVoiceName(17, "Piano & Strings");
        storeLayer(17, 0, {1, 0, 0, -1, -1, 100, -1, -1, -1, -1, 0});
        storeLayer(17, 2, {5, -1, 48, 1, 2, 90, 64, 40, 20, 0, 2});
        SetVoiceName(18, "Brass");
        storeLayer(18, 1, {6, 1, 61, -1, -1, 110, -1, -1, -1, -1, 1});
        SetVoice(17);
    }
    void TearDown() override
    {
        // The voices are kept by the engine and not by the fixture, so they are reset here as
        // well, before the base class tears down.
        clearVoices();
        PlaybackTest::TearDown();
    }
    static void clearVoices()
    {
        // Covers 500 voices of four layers. "ZZZ" is the name that marks a voice as not set up:
        // the editor replaces it with a numbered name and the picker leaves such voices out.
        for (int32_t v = 0; v < 500; ++v) {
            SetVoiceName(v, "ZZZ");
            for (int32_t l = 0; l < 4; ++l)
                storeLayer(v, l, kUnset);
        }
        SetVoice(0);
    }
    static MultiVoiceDefinition& editor()
    {
        // The editor is one shared instance, so a test that closes it and calls this again gets
        // the same object, with its list filled afresh from the engine.
        MultiVoiceDefinition& w = MultiVoiceDefinition::instance();
        w.Show();
        return w;
    }
    static int rowOf(const plat::ListBox& list, int32_t voice)
    {
        // Rows are sorted by name, so a row number says nothing about the voice; the voice number
        // is in the tag of column 0. The tag must hold an int32_t, as any_cast throws on any other
        // type. A voice that is not listed gives -1.
        for (int r = 0; r < list.ListCount(); ++r)
            if (std::any_cast<int32_t>(list.CellTag(r, 0)) == voice) return r;
        return -1;
    }
    // Types into a field and leaves it, as Tab would.
    static void typeAndLeave(plat::EditField& field, const std::string& text)
    {
        // Setting the text leaves the edit pending; it is the focus loss that has it checked and
        // written to the engine.
        field.Text(text);
        field.LostFocus();
    }
};

TEST_F(MultiVoiceTest, TheControlArraysHaveOneMemberPerLayerInItsPanel)
{
    MultiVoiceDefinition& w = editor();
    // Offsets are relative to the layer's panel. The upper panels (layers 0 and 1) and the lower
    // ones (2 and 3) space their rows slightly differently, hence two values for the top.
    struct Place
    {
        const char* name;
        plat::ControlArray<plat::EditField>* array;
        int dx, dyTop, dyBottom;
    };
    const Place fields[] = {
        {"txtChannel", &w.txtChannel, 173, 7, 7},
        {"txtPatch", &w.txtPatch, 137, 51, 47},
        {"txtMsb", &w.txtMsb, 173, 51, 47},
        {"txtLsb", &w.txtLsb, 209, 51, 47},
        {"txtOctave", &w.txtOctave, 94, 78, 75},
        {"txtVolume", &w.txtVolume, 209, 78, 75},
        {"txtReverb", &w.txtReverb, 94, 105, 101},
        {"txtChorus", &w.txtChorus, 209, 105, 101},
        {"txtModulation", &w.txtModulation, 94, 132, 128},
        {"txtPan", &w.txtPan, 209, 132, 128},
    };
    // Layers 0 and 1 sit side by side above layers 2 and 3. The pan field of layer 3, for example,
    // is expected at left 450 + 209 = 659 and top 233 + 128 = 361.
    const int panelLeft[4] = {192, 450, 192, 450};
    const int panelTop[4] = {0, 0, 233, 233};
    for (const Place& p : fields) {
        for (int layer = 0; layer < 4; ++layer) {
            plat::EditField* f = MultiVoiceDefinition::member(*p.array, layer);
            ASSERT_NE(f, nullptr) << p.name << layer;
            EXPECT_EQ(f->Name(), p.name);
            EXPECT_EQ(f->Index(), layer);
            EXPECT_EQ(f->Left(), panelLeft[layer] + p.dx) << p.name << layer;
            EXPECT_EQ(f->Top(), panelTop[layer] + (layer < 2 ? p.dyTop : p.dyBottom)) << p.name << layer;
            EXPECT_EQ(f->Width(), 33);
            EXPECT_EQ(f->Height(), 20);
            EXPECT_EQ(f->Alignment(), 2);
        }
        // Asking for an index past the last layer gives null, not an error, and so does a gap
        // inside an array, as the radio buttons show for layer 0.
        EXPECT_EQ(MultiVoiceDefinition::member(*p.array, 4), nullptr) << p.name;
    }
    // The radio buttons exist for layers 1 to 3 only, in one exclusive group per layer.
    for (auto* array : {&w.optRightHand, &w.optLeftHand, &w.optBassSplit, &w.optNotEnabled}) {
        EXPECT_EQ(MultiVoiceDefinition::member(*array, 0), nullptr);
        for (int layer = 1; layer < 4; ++layer) {
            RadioButtonTq* r = MultiVoiceDefinition::member(*array, layer);
            ASSERT_NE(r, nullptr);
            EXPECT_TRUE(r->Visible());
            EXPECT_EQ(r->Index(), layer);
            EXPECT_FALSE(r->HelpTag().empty());
        }
    }
    EXPECT_EQ(MultiVoiceDefinition::member(w.optBassSplit, 2)->Left(), 192 + 16);
    EXPECT_EQ(MultiVoiceDefinition::member(w.optBassSplit, 2)->Top(), 233 + 194);
    EXPECT_EQ(MultiVoiceDefinition::member(w.optNotEnabled, 2)->Width(), 105);
    EXPECT_EQ(MultiVoiceDefinition::member(w.optNotEnabled, 3)->Width(), 107);
    // The voice frames: 1 to 3 under the labels of layers 1 to 3, 4 under layer 0's.
    EXPECT_EQ(MultiVoiceDefinition::member(w.Rectangle1, 0), nullptr);
    // The pairs are frame index and layer. Frame 4 belongs to layer 0, so its top is 0 + 51, while
    // frames 2 and 3 are at 233 + 47 = 280.
    for (const auto& [index, layer] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}, {4, 0}}) {
        plat::RoundRectangle* frame = MultiVoiceDefinition::member(w.Rectangle1, index);
        ASSERT_NE(frame, nullptr);
        plat::StaticText* label = MultiVoiceDefinition::member(w.lblVoice, layer);
        EXPECT_EQ(frame->Left(), label->Left()) << index;
        EXPECT_EQ(frame->Top(), panelTop[layer] + (layer < 2 ? 51 : 47)) << index;
    }
    // Captions by name; the two that leave the pattern.
    ASSERT_NE(w.caption("StaticText57"), nullptr);
    EXPECT_EQ(w.caption("StaticText57")->Text(), "Channel for voice 1:");
    EXPECT_EQ(w.caption("StaticText34")->Left(), 192 + 8);
    EXPECT_EQ(w.caption("StaticText34")->Width(), 153);
    EXPECT_EQ(w.caption("StaticText16")->Left(), 450 + 136);
    EXPECT_EQ(w.caption("StaticText49")->Width(), 82);
    EXPECT_EQ(w.caption("StaticText13")->Width(), 79);
    EXPECT_EQ(w.captions.size(), 40u);
    EXPECT_EQ(w.Title(), "Multivoices");
    EXPECT_EQ(w.MenuBar(), &MenuBar1());
}

TEST_F(MultiVoiceTest, OpeningListsTheVoicesByNameAndShowsTheCurrentOne)
{
    MultiVoiceDefinition& w = editor();
    // Voices that were never set up are listed too, so the count is the full 500 and not the two
    // named ones.
    ASSERT_EQ(w.VoiceList.ListCount(), 500);
    EXPECT_EQ(w.VoiceList.List(0), "Brass");
    EXPECT_EQ(w.VoiceList.List(1), "Piano & Strings");
    EXPECT_EQ(std::any_cast<int32_t>(w.VoiceList.CellTag(1, 0)), 17);
    EXPECT_EQ(w.VoiceList.ListIndex(), 1);
    EXPECT_EQ(w.ShownVoice(), 17);
    EXPECT_EQ(w.txtName.Text(), "Piano & Strings");
    // Layer 2 was stored as {5, -1, 48, 1, 2, ...}. The numbers appear as they are, except the
    // channel, which is stored from 0 and shown from 1: 2 becomes "3".
    EXPECT_EQ(w.txtPatch(2)->Text(), "48");
    EXPECT_EQ(w.txtMsb(2)->Text(), "1");
    EXPECT_EQ(w.txtOctave(2)->Text(), "-1");
    EXPECT_EQ(w.txtChannel(2)->Text(), "3");
    EXPECT_EQ(w.txtPan(0)->Text(), "-");
    // The boxes and buttons are derived from the mode: 1 on layer 0 ticks right hand without a
    // harmony, 5 on layer 2 selects left hand and 0 on layer 1 selects not enabled.
    EXPECT_TRUE(w.chkRightHand.Value());
    EXPECT_FALSE(w.chkCloseHarmony.Value());
    EXPECT_TRUE(w.optLeftHand(2)->Value());
    EXPECT_TRUE(w.optNotEnabled(1)->Value());
    // Showing wrote nothing.
    EXPECT_EQ(storedLayer(17, 1), kUnset);
    // Another row shows its voice and makes it current.
    w.VoiceList.ListIndex(0);
    EXPECT_EQ(w.txtName.Text(), "Brass");
    EXPECT_TRUE(w.optBassSplit(1)->Value());
    // Choosing a row changes the engine's current voice as well as the display, so what is played
    // live follows the editor.
    EXPECT_EQ(LiveGetCurrentVoiceNr(), 18);
}

TEST_F(MultiVoiceTest, AVoiceNotYetSetUpShowsByItsNumberAndIsNamedSoOnceALayerIsEnabled)
{
    MultiVoiceDefinition& w = editor();
    ASSERT_EQ(w.VoiceList.ListCount(), 500);
    // The named voices first, by name; then the others by number, none of them shown as the engine's mark.
    EXPECT_EQ(w.VoiceList.List(0), "Brass");
    EXPECT_EQ(w.VoiceList.List(1), "Piano & Strings");
    EXPECT_EQ(w.VoiceList.List(2), "Multi voice 1");
    EXPECT_EQ(w.VoiceList.List(499), "Multi voice 500");
    // The shown number is the voice number plus one: voice 0 is "Multi voice 1" and voice 499 is
    // "Multi voice 500".
    for (int r = 2; r < 500; ++r) {
        const int32_t voice = std::any_cast<int32_t>(w.VoiceList.CellTag(r, 0));
        EXPECT_EQ(w.VoiceList.List(r), "Multi voice " + std::to_string(voice + 1)) << "row " << r;
    }
    // rfind with position 0 is a prefix test: it returns 0 only when the text begins with the
    // mark. This loop takes in the two named rows as well.
    for (int r = 0; r < 500; ++r)
        ASSERT_NE(w.VoiceList.List(r).rfind("ZZZ", 0), 0u) << "row " << r;

    // Looking at one and leaving its fields changes nothing: it stays out of the pickers.
    w.VoiceList.ListIndex(rowOf(w.VoiceList, 41));
    EXPECT_EQ(w.txtName.Text(), "Multi voice 42");
    w.txtName.LostFocus();
    typeAndLeave(*w.txtVolume(0), "-");
    EXPECT_EQ(storedName(41), "ZZZ");
    EXPECT_EQ(w.VoiceList.List(rowOf(w.VoiceList, 41)), "Multi voice 42");
    // A value set on a layer that plays nothing yet keeps it out too; enabling the layer names it.
    typeAndLeave(*w.txtPatch(1), "19");
    EXPECT_EQ(storedName(41), "ZZZ");
    EXPECT_EQ(storedLayer(41, 1)[2], 19);
    // Leaving mode 0 is what makes the voice count as set up, so the displayed name is now stored
    // in place of the mark.
    w.optRightHand(1)->Value(true);
    EXPECT_EQ(storedName(41), "Multi voice 42");
    EXPECT_EQ(w.txtName.Text(), "Multi voice 42");
    // A name the musician gives is kept as given, also for a voice with no layer enabled.
    w.VoiceList.ListIndex(rowOf(w.VoiceList, 7));
    typeAndLeave(w.txtName, "Pad to come");
    EXPECT_EQ(storedName(7), "Pad to come");
    EXPECT_EQ(w.VoiceList.List(rowOf(w.VoiceList, 7)), "Pad to come");
    w.Close();

    // Reopened, the named voices sort among the names; the user's names stand as they were.
    MultiVoiceDefinition& again = editor();
    // Voice 41 now has a stored name and sorts with the others, between "Brass" and "Pad to come".
    // Voice 0 still has none, so "Multi voice 1" comes after the last named voice although its
    // text would sort earlier.
    EXPECT_EQ(again.VoiceList.List(0), "Brass");
    EXPECT_EQ(again.VoiceList.List(1), "Multi voice 42");
    EXPECT_EQ(again.VoiceList.List(2), "Pad to come");
    EXPECT_EQ(again.VoiceList.List(3), "Piano & Strings");
    EXPECT_EQ(again.VoiceList.List(4), "Multi voice 1");
    EXPECT_EQ(storedName(17), "Piano & Strings");
    EXPECT_EQ(storedName(18), "Brass");
    again.Close();
}

TEST_F(MultiVoiceTest, EachEditIsCheckedAndTheWholeVoiceWritten)
{
    MultiVoiceDefinition& w = editor();
    // The setting is an index into LayerValues, and the layer comes from the field itself. Stored
    // and shown values are kept apart because they differ: -1 is shown as "-", and channel 7 as
    // "8".
    struct Case
    {
        const char* what;
        std::function<plat::EditField*()> field;
        std::string typed;
        int setting;
        int32_t stored;
        std::string shown;
    };
    // The cases run in order on the same voice. A refused patch or volume becomes -1 and does not
    // fall back to the earlier value: "1.5" stores 1, then "1e2" stores -1. An octave is held
    // within -2 to 2, and text that is no number gives 0. A channel outside 1 to 8 becomes the
    // layer's own, so "0" on layer 3 stores 3 and shows "4".
    const Case cases[] = {
        {"volume 200", [&] { return w.txtVolume(1); }, "200", 5, -1, "-"},
        {"volume 64", [&] { return w.txtVolume(1); }, "64", 5, 64, "64"},
        {"patch empty", [&] { return w.txtPatch(0); }, "", 2, -1, "-"},
        {"patch 064", [&] { return w.txtPatch(0); }, "064", 2, -1, "-"},
        {"patch 1.5", [&] { return w.txtPatch(0); }, "1.5", 2, 1, "1"},
        {"patch 1e2", [&] { return w.txtPatch(0); }, "1e2", 2, -1, "-"},
        {"patch +64", [&] { return w.txtPatch(0); }, "+64", 2, -1, "-"},
        {"patch -", [&] { return w.txtPatch(0); }, "-", 2, -1, "-"},
        {"pan 0", [&] { return w.txtPan(3); }, "0", 6, 0, "0"},
        {"octave 7", [&] { return w.txtOctave(2); }, "7", 1, 2, "2"},
        {"octave -9", [&] { return w.txtOctave(2); }, "-9", 1, -2, "-2"},
        {"octave x", [&] { return w.txtOctave(2); }, "x", 1, 0, "0"},
        {"channel 9", [&] { return w.txtChannel(2); }, "9", 10, 2, "3"},
        {"channel 0", [&] { return w.txtChannel(3); }, "0", 10, 3, "4"},
        {"channel 8", [&] { return w.txtChannel(0); }, "8", 10, 7, "8"},
    };
    for (const Case& c : cases) {
        plat::EditField* f = c.field();
        typeAndLeave(*f, c.typed);
        // A control's index equals its layer, so the field tells which stored layer to read back.
        EXPECT_EQ(storedLayer(17, f->Index())[static_cast<size_t>(c.setting)], c.stored) << c.what;
        EXPECT_EQ(f->Text(), c.shown) << c.what;
    }
    // Layer 0's mode from its boxes: "Close Harmony" counts only with "Right Hand".
    w.chkRightHand.Value(false);
    // With the right hand off, layer 0 has mode 0, the same value as a layer that is not enabled.
    EXPECT_EQ(storedLayer(17, 0)[0], 0);
    w.chkCloseHarmony.Value(true);
    EXPECT_EQ(storedLayer(17, 0)[0], 0);
    EXPECT_FALSE(w.chkCloseHarmony.Value()) << "shown again from the engine";
    w.chkRightHand.Value(true);
    w.chkWideHarmony.Value(true);
    // Right hand alone is mode 1; with wide harmony ticked as well it becomes 3. The harmony box
    // counts here because the right hand was ticked first.
    EXPECT_EQ(storedLayer(17, 0)[0], 3);
    // A radio button of layer 3.
    w.optLeftHand(3)->Value(true);
    EXPECT_EQ(storedLayer(17, 3)[0], 5);
    // A new name is written and shows in its row at once.
    w.txtName.Text("Soft Strings");
    // Return and the focus loss that follows both reach the field, as they would at the keyboard,
    // and the name must come out the same after the pair.
    w.txtName.KeyDown("\r");
    w.txtName.LostFocus();
    EXPECT_EQ(storedName(17), "Soft Strings");
    EXPECT_EQ(w.VoiceList.List(1), "Soft Strings");
}

TEST_F(MultiVoiceTest, APendingEditGoesToTheVoiceItWasMadeOnWhenAnotherVoiceIsClicked)
{
    MultiVoiceDefinition& w = editor();
    ASSERT_EQ(w.ShownVoice(), 17);
    // Layer 1 of "Brass" is kept whole, since a late write could spoil any of its settings and not
    // just the volume being typed.
    const LayerValues brass = storedLayer(18, 1);
    // Typed into voice 17's field, which still has the focus when the row of voice 18 is clicked.
    w.txtVolume(1)->Text("77");
    // Changing the row has to store the pending text before voice 18 is loaded into the fields. In
    // the other order the 77 would be overwritten by 110 and lost, or end up in "Brass".
    w.VoiceList.ListIndex(rowOf(w.VoiceList, 18));
    EXPECT_EQ(storedLayer(17, 1)[5], 77);
    EXPECT_EQ(w.ShownVoice(), 18);
    EXPECT_EQ(w.txtVolume(1)->Text(), "110");
    // The field's focus loss arrives only now: it writes voice 18 as shown, unchanged.
    w.txtVolume(1)->LostFocus();
    EXPECT_EQ(storedLayer(18, 1), brass);
    EXPECT_EQ(storedName(18), "Brass");
    EXPECT_EQ(storedName(17), "Piano & Strings");
}

TEST_F(MultiVoiceTest, ThePickerListsNamedVoicesAndWritesTheClickedOne)
{
    // Adds a voice event, status -5, at the start of sequence 0. Its first data value is the voice
    // number, and -1 stands for "none".
    const int32_t id = SmfAddEventNoPointer(0, 0, -5, -1, 0, 0, "");
    ASSERT_GE(id, 100);
    bool redrawn = false;
    // pick does not return until the picker has closed, so the clicks are queued beforehand and
    // run from the picker's own event loop.
    QTimer::singleShot(0, [] {
        MultiVoice* p = MultiVoice::existing();
        ASSERT_NE(p, nullptr);
        // "none" and the two named voices make three rows; the 498 voices still marked as not set
        // up are left out.
        ASSERT_EQ(p->VoiceList.ListCount(), 3);
        EXPECT_EQ(p->VoiceList.List(0), "none");
        EXPECT_EQ(p->VoiceList.List(1), "Brass");
        EXPECT_EQ(p->VoiceList.ListIndex(), 0) << "the event's current value is marked";
        p->VoiceList_CellClick(2, 0);
    });
    // The current value is passed with blanks around it, and the picker still has to mark the
    // "none" row. The callback can capture a local by reference because pick returns only after
    // the choice is made.
    MultiVoice::pick({0, id, [&] { redrawn = true; }}, " none ");
    EXPECT_TRUE(redrawn);
    EXPECT_EQ(MultiVoice::existing(), nullptr);
    int32_t eid = id, d1 = 0, d2 = 0, d3 = 0;
    SmfGetEventDB(0, &eid, &d1, &d2, &d3);
    EXPECT_EQ(d1, 17);

    // Cancel and a click below the rows write nothing.
    QTimer::singleShot(0, [] {
        MultiVoice* p = MultiVoice::existing();
        ASSERT_NE(p, nullptr);
        // Row 99 does not exist, so the click must neither choose a voice nor close the picker;
        // Cancel then closes it.
        p->VoiceList_CellClick(99, 0);
        EXPECT_NE(MultiVoice::existing(), nullptr);
        p->btnCancel_Action();
    });
    MultiVoice::pick({0, id, {}}, "Piano & Strings");
    SmfGetEventDB(0, &eid, &d1, &d2, &d3);
    EXPECT_EQ(d1, 17);
}

TEST_F(MultiVoiceTest, ThePickerWritesTheSequenceOfTheListThatOpenedIt)
{
    // The style editor's control area opens it for the style's voice event; the song's event stays.
    GlobalStuff::CurrentStyleId = 0;
    // The two events differ only in sequence and voice: the song's is in sequence 0 with voice 18,
    // the style's in sequence 100 with none. A pick that went to the wrong sequence would change
    // the 18.
    const int32_t songEvent = SmfAddEventNoPointer(0, 0, -5, 18, 0, 0, "");
    const int32_t styleEvent = SmfAddEventNoPointer(100, 0, -5, -1, 0, 0, "");
    ASSERT_GE(styleEvent, 100);
    StyleEditor& editor = StyleEditor::instance();
    editor.Show();
    GlobalStuff::SetWindow(zel::WindowCode::StyleEditor);
    ::EventList& grid = editor.EventList;
    grid.SetBounds(10, 300, 536, 200);
    editor.TrackNr = 0;
    editor.ListEvents();
    grid.SelectedChannel = 0; // every kind, voice events included
    grid.ListEvents(1);
    int32_t element = 6 + 3, eventId = 0, status = 0, row = 0, column = 0, left = 0, top = 0, width = 0, height = 0;
    std::array<char, 1024> text{};
    // Looks up which event the grid shows at this element, so that the edit below is known to
    // start on the style's voice event.
    EventListGetElement(&element, &eventId, &status, &row, &column, text.data(), &left, &top, &width, &height);
    ASSERT_EQ(eventId, styleEvent);
    grid.CursorEventId = styleEvent;
    // Queued before EditStart for the same reason as with pick: the call opens the picker and
    // waits for it.
    QTimer::singleShot(0, [] {
        MultiVoice* p = MultiVoice::existing();
        ASSERT_NE(p, nullptr);
        p->VoiceList_CellClick(2, 0); // "Piano & Strings"
    });
    grid.EditStart(6 + 3);
    int32_t eid = styleEvent, d1 = 0, d2 = 0, d3 = 0;
    SmfGetEventDB(100, &eid, &d1, &d2, &d3);
    EXPECT_EQ(d1, 17);
    eid = songEvent;
    SmfGetEventDB(0, &eid, &d1, &d2, &d3);
    EXPECT_EQ(d1, 18);
    editor.Close();

    // The style played from a bar after its control area, as the editor plays a variation, sounds the picked
    // voice's layers: the melody note on the right-hand layer, the low note on the left-hand one an octave down.
    SmfSetTempo(100, 600);
    SmfAddEventNoPointer(100, SmfBarBeatTickToTicks(100, 2, 1, 0), 0x90, 72, 100, 0, "");
    SmfAddEventNoPointer(100, SmfBarBeatTickToTicks(100, 2, 2, 0), 0x90, 48, 100, 0, "");
    // Remembers how much has been captured so far, so that the comparison covers this playback
    // alone.
    const int32_t before = TestCaptureCount();
    SmfPlay(100, 2, 2, 0, 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return IsPlaying() == 0; }, 60000));
    std::vector<Bytes> ons;
    // The upper half of the status byte is the kind of message and the lower half the channel, so
    // this keeps note-ons of every channel.
    for (const Bytes& b : captured(before))
        if ((b[0] & 0xF0) == 0x90) ons.push_back(b);
    // Layer 0 plays 72 unchanged on channel 0. Layer 2 is stored with channel 2 and octave -1, so
    // 48 comes out as 0x92 with note 48 - 12 = 36. The velocity of 100 stays as it was.
    EXPECT_EQ(ons, (std::vector<Bytes>{Bytes{0x90, 72, 100}, Bytes{0x92, 36, 100}}));
}

TEST_F(MultiVoiceTest, VoicesSurviveTheConfigurationRoundTrip)
{
    const std::string data = useDataFolder();
    GlobalStuff::SaveInfo = std::make_shared<plat::MemoryBlock>(4000);
    GlobalStuff::InitKeyChords();
    MultiVoiceDefinition& w = editor();
    // The reverb text is still pending here. Choosing the radio button writes the whole voice,
    // which stores the 33 along with the new mode.
    w.txtReverb(3)->Text("33");
    w.optRightHand(3)->Value(true);
    const LayerValues layer3 = storedLayer(17, 3);
    ASSERT_EQ(layer3[7], 33);
    w.Close();
    GlobalStuff::MultivoiceDefinitionLeft = 240;
    const auto file = *plat::FolderItem::FromPath(data + "vrn.cfg");
    GlobalStuff::SaveConfiguration(file);

    clearVoices();
    // Set to something other than the saved 240, so that a match at the end can come only from the
    // file.
    GlobalStuff::MultivoiceDefinitionLeft = 200;
    ASSERT_EQ(storedName(17), "ZZZ");
    GlobalStuff::LoadConfiguration(file);
    EXPECT_EQ(storedName(17), "Piano & Strings");
    EXPECT_EQ(storedName(18), "Brass");
    EXPECT_EQ(storedLayer(17, 3), layer3);
    // This layer was not edited, so its eleven values are compared with those from SetUp,
    // including a negative octave and a modest mix of zero and nonzero settings.
    EXPECT_EQ(storedLayer(17, 2), (LayerValues{5, -1, 48, 1, 2, 90, 64, 40, 20, 0, 2}));
    // clearVoices had made voice 0 current, so the 17 shows that the current voice is saved along
    // with the definitions.
    EXPECT_EQ(LiveGetCurrentVoiceNr(), 17);
    EXPECT_EQ(GlobalStuff::MultivoiceDefinitionLeft, 240);
}

TEST_F(MultiVoiceTest, AVoiceDefinedInTheEditorAndPickedForTheSongSoundsItsLayers)
{
    MultiVoiceDefinition& w = editor();
    typeAndLeave(*w.txtPatch(1), "19");
    // Typed as 5 and stored as 4, which is why this layer is expected under the status bytes 0xC4,
    // 0x94 and 0x84.
    typeAndLeave(*w.txtChannel(1), "5");
    w.optRightHand(1)->Value(true);
    w.Close();
    const int32_t id = SmfAddEventNoPointer(0, 0, -5, -1, 0, 0, "");
    QTimer::singleShot(0, [] {
        MultiVoice* p = MultiVoice::existing();
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->VoiceList.List(2), "Piano & Strings");
        p->VoiceList_CellClick(2, 0);
    });
    // The redraw callback is left empty; picking a voice must work without one.
    MultiVoice::pick({0, id, {}}, "none");
    // Both notes come at tick 240, after the voice event at tick 0, so the voice is in force when
    // they sound. The first is on channel 0 and the second, 0x95, on channel 5 counted from 0.
    SmfAddEventNoPointer(0, 240, 0x90, 60, 100, 0, "");
    SmfAddEventNoPointer(0, 240, 0x95, 40, 90, 0, "");
    const int32_t before = TestCaptureCount();
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return IsPlaying() == 0; }, 60000));
    const std::vector<Bytes> got = captured(before);
    // The layers take their programs, and the melody note sounds on both right-hand layers (channels 1 and 5);
    // channel 6 is not the voice's.
    const std::vector<Bytes> programs = {Bytes{0xC0, 0}, Bytes{0xC4, 19}, Bytes{0xC2, 48}};
    // Note 60 is doubled onto channels 0 and 4 and does not appear on the left-hand layer's
    // channel 2. Note 40 passes through on its own channel with pitch and velocity unchanged.
    const std::vector<Bytes> notes = {Bytes{0x90, 60, 100}, Bytes{0x94, 60, 100}, Bytes{0x95, 40, 90},
                                      Bytes{0x80, 60, 0},   Bytes{0x84, 60, 0},   Bytes{0x85, 40, 0}};
    std::vector<Bytes> seenPrograms, seenNotes;
    for (const Bytes& b : got) {
        if ((b[0] & 0xF0) == 0xC0) seenPrograms.push_back(b);
        // The mask 0xE0 drops the bit that separates 0x80 from 0x90, so note-offs and note-ons are
        // gathered together in the order they were sent.
        if ((b[0] & 0xE0) == 0x80) seenNotes.push_back(b);
    }
    EXPECT_EQ(seenPrograms, programs);
    EXPECT_EQ(seenNotes, notes);
}

} // namespace

namespace {

TEST_F(MultiVoiceTest, TheMenuItemAccessorsFindTheSharedItems)
{
    MultiVoiceDefinition& w = editor();
    // The accessor counts from 0 and the captions from 1, so index 0 finds "VST 1:".
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.WindowVst(i).Text(), "VST " + std::to_string(i + 1) + ":");
    EXPECT_NE(&w.WindowVst(0), &w.WindowVst(1));
    EXPECT_EQ(w.WindowSeqRoll().Name(), "WindowSeqRoll");
    EXPECT_EQ(w.FileMenu().Name(), "FileMenu");
    // Addresses are compared, not texts: an accessor has to hand out the one shared item each time
    // and not a copy, or a change to it would not reach the menu.
    EXPECT_EQ(&w.EditUndo(), &w.EditUndo());
    EXPECT_EQ(&w.WindowMultiVoices(), &MenuItemNamed("WindowMultiVoices"));
    EXPECT_EQ(w.FileQuit().Name(), "FileQuit");
}

} // namespace

namespace {

TEST_F(MultiVoiceTest, AWindowTooShortForTheLowerPanelsStacksThemCloserOnce)
{
    MultiVoiceDefinition& w = editor();
    // 450 is the smallest height that leaves the lower panels at 233; one less moves them.
    w.Height(450);
    w.Event_Resized();
    EXPECT_EQ(w.panels[2]->Top(), 233);
    EXPECT_EQ(w.VoiceList.Height(), 382);
    w.Height(449);
    w.Event_Resized();
    EXPECT_EQ(w.panels[0]->Top(), 0);
    EXPECT_EQ(w.panels[2]->Top(), 231);
    EXPECT_EQ(w.panels[3]->Top(), 231);
    // The list grows although the window shrank by one: 450 - 382 leaves 68 below, while 449 - 383
    // leaves 66. The difference is the 2 by which the panels moved up.
    EXPECT_EQ(w.VoiceList.Height(), 383);
    EXPECT_EQ(w.txtVolume(3)->Top(), 231 + 75) << "the members move with their panel";
    EXPECT_EQ(MultiVoiceDefinition::member(w.optNotEnabled, 2)->Top(), 231 + 194);
    w.Height(500);
    w.Event_Resized();
    EXPECT_EQ(w.panels[2]->Top(), 231) << "nothing moves back";
    // The new height is still recorded for the window, even though the panels keep their closer
    // spacing.
    EXPECT_EQ(GlobalStuff::MultivoiceDefinitionHeight, 500);
}

} // namespace
