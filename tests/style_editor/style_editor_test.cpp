/*
 * Drives the style editor window the way a user would and compares the outcome with what the
 * engine reports about the loaded style. A typical test loads a style into slot 0 through the
 * fixture, clears the changed mark, acts on a control, then reads the track records, events, undo
 * text or captured MIDI output back. The style in slot s has its events in sequence s + 100, so
 * slot 0 is checked through sequence 100. Answers to message and file dialogs have to be queued in
 * the dialog script before the action that opens them. The editor, the global state and the hooks
 * outlive a single test, so the fixture stops playing and resets part of that state afterwards.
 */
#include "playback/playback_test_support.h"
#include "support/TestData.h"

#include "core/MenuBar1.h"
#include "core/StyleTrackEdit.h"
#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "event_list/SeqEventList.h"
#include "event_list/Timesignature.h"
#include "instruments/Instruments.h"
#include "patch_chooser/PatchName.h"
#include "piano_roll/SeqRoll.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"
#include "platform/Menu.h"
#include "sequencer/Sequencer.h"
#include "staff/SeqStaff.h"
#include "style_editor/CStyleEditorPlay.h"
#include "style_editor/StyleEditor.h"
#include "style_tools/CTemplatePart.h"
#include "style_tools/StyleDialogHooks.h"
#include "style_tools/StyleWizardHooks.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using playbacktest::Bytes;
using playbacktest::captured;

// Path inside the test data; a test that needs it is skipped when the file is not there.
const char* const kStyle = "styles/LingusFunk.S066.sty";

// Lists the variation names by asking the engine for part 1, 2, 3 and so on until it reports that
// there is no such part. Parts count from 1 but the result counts from 0, so names[1] belongs to
// part 2.
std::vector<std::string> engineVariationNames(int32_t styleId)
{
    std::vector<std::string> out;
    for (int32_t n = 1; n < 1000; ++n) {
        // The engine writes through this pointer, so it gets a copy and the loop counter stays
        // intact.
        int32_t part = n;
        char name[32] = {};
        StyleGetPartName(styleId, &part, name);
        // A part number of zero or less coming back marks the end of the variations.
        if (part <= 0) break;
        out.emplace_back(name);
    }
    return out;
}

// One event without its id. Leaving the id out matters for the undo checks: an event that comes
// back under another id still compares equal.
struct SeEvent
{
    int32_t tick, status, d1, d2, d3;
    bool operator==(const SeEvent&) const = default;
};

// Takes a snapshot of a whole sequence in engine order. Two snapshots compared with == show
// whether a command, or its undo, changed anything in the events.
std::vector<SeEvent> seEvents(int32_t seq)
{
    std::vector<SeEvent> out;
    // The id is a cursor: 0 asks for the first event, the call replaces it with the id of the
    // event it returned, and a value of zero or less ends the walk.
    int32_t id = 0;
    for (;;) {
        SeEvent e{};
        SmfGetNextEvent(seq, &id, &e.tick, &e.status, &e.d1, &e.d2, &e.d3);
        if (id <= 0) break;
        out.push_back(e);
    }
    return out;
}

// The notes of one channel between two ticks.
int seNotes(int32_t seq, int32_t channel, int32_t from, int32_t to)
{
    // The high half of the status selects note-on and the low half is the channel counted from 0,
    // so 0x99 counts for channel 9. The range includes its first tick and excludes its last, so a
    // note on the next variation's first tick is not counted.
    int n = 0;
    for (const SeEvent& e : seEvents(seq))
        n += (e.status & 0xF0) == 0x90 && (e.status & 0x0F) == channel && e.tick >= from && e.tick < to;
    return n;
}

// The ticks of a variation in the style's sequence.
std::pair<int32_t, int32_t> sePartTicks(int32_t style, int32_t part)
{
    // The offset is the number of bars before the variation, while bar numbers start at 1. With
    // offset 8 and length 4 the result runs from the start of bar 9 to the start of bar 13, which
    // is the first tick after the variation.
    int32_t p = part, offset = 0, length = 0;
    StyleGetPartBars(style, &p, &offset, &length);
    return {SmfBarBeatTickToTicks(style + 100, offset + 1, 1, 0),
            SmfBarBeatTickToTicks(style + 100, offset + length + 1, 1, 0)};
}

// The first track of the variation that has notes in it.
int32_t seTrackWithNotes(int32_t style, int32_t part)
{
    // Inside the style's sequence the track index is also the event channel, which is why t can be
    // passed to seNotes directly.
    const auto [from, to] = sePartTicks(style, part);
    for (int32_t t = 0; t < 16; ++t) {
        CTrack r;
        r.GetTrack(style, part, t);
        if (r.Exists() && seNotes(style + 100, t, from, to) > 0) return t;
    }
    // Callers assert that the result is not negative before they use it as a track.
    return -1;
}

// Returns the description of the step that the next undo would take back. The buffer starts
// zeroed, so the result is an empty string if the engine writes nothing.
std::string seUndoText(int32_t seq)
{
    char text[512] = {};
    SmfGetUndoDescription(seq, text);
    return text;
}

// Fixture for the tests here. It supplies the steps they share: opening a style in the editor,
// clearing the changed mark, reading a file, and putting the global state back.
class StyleEditorTest : public playbacktest::PlaybackTest
{
  protected:
    // Order matters here: the play is stopped and its end awaited first, then the hooks and flags
    // are reset, and the base class cleans up last.
    void TearDown() override
    {
        StopPlaying();
        // The flag can drop later than the stop call returns, so the end of the play is waited for
        // before anything it may still use is reset.
        EXPECT_TRUE(waitFor([] { return !GlobalStuff::bStylePlaying; }, 3000)) << "the style's play did not end";
        // The tests install lambdas that hold references to their own local variables. Left in
        // place, a later test could call one whose variables are gone.
        zel::styleWizardHooks() = {};
        zel::styleDialogHooks() = {};
        zel::styleTrackEditFinish() = nullptr;
        GlobalStuff::bEditStyleTrack = false;
        GlobalStuff::StyleRecording = false;
        for (int32_t c = 0; c < 16; ++c)
            SetChannelMute(c, 0);
        PlaybackTest::TearDown();
    }
    // Loads the style file into slot 0 as the current style and opens the editor on it.
    StyleEditor& open(const std::string& path)
    {
        // The slot is passed as a variable and checked after loading, because the tests rely on
        // slot 0 and therefore on sequence 100.
        int32_t styleId = 0;
        GlobalStuff::LoadStyle(plat::FolderItem::FromPath(path), styleId, 0, 0, "");
        EXPECT_EQ(styleId, 0);
        // The current style, the opened file and the current window are set before the window is
        // shown, so that showing it finds this style and can put the file name in its title.
        GlobalStuff::CurrentStyleId = 0;
        GlobalStuff::OpenedStyleFile = plat::FolderItem::FromPath(path);
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::StyleEditor);
        StyleEditor& e = StyleEditor::instance();
        e.Show();
        return e;
    }
    // Encodes the style as a save does, which clears its changed mark.
    static void clearDirty()
    {
        // The first call returns the size needed and the second fills the buffer. The buffer is at
        // least one byte long, so its data pointer is valid even for a size of zero or less.
        const int32_t size = StyleSavePrepare(0, "x.sty");
        std::vector<char> buf(size_t(std::max(size, 1)));
        StyleSaveGetBuffer(0, buf.data());
        // A failed ASSERT leaves only this helper; the calling test runs on, so some callers check
        // the mark again themselves.
        ASSERT_EQ(SmfIsDirty(100), 0);
    }
    static std::string readAll(const std::string& path)
    {
        // The file is read as bytes and the conversion keeps zeros inside it, so two results can
        // be compared as exact file contents.
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    }
};

// Checks the layout of the simple and the advanced view, how a track selection carries over
// between them, and the contents of the item lists. The simple view offers rows 8 to 15 only,
// shown as channels 9 to 16.
TEST_F(StyleEditorTest, ControlsAndTheTwoViews)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    // Opens in the simple view with channel labels.
    EXPECT_TRUE(e.bSimple);
    EXPECT_EQ(e.Width(), 490);
    EXPECT_EQ(e.Height(), 356);
    EXPECT_EQ(e.TrackNr, 9);
    EXPECT_EQ(e.lblTrackName.Text(), "channel");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(e.lblTrackNr(i)->Text(), i < 8 ? std::to_string(i + 9) : std::string()) << i;
    EXPECT_EQ(e.btnWizard.Left(), 25);
    EXPECT_EQ(e.btnWizard.Top(), 320);
    EXPECT_EQ(e.btnAdvanced.Left(), 353);
    EXPECT_EQ(e.btnAdvanced.Caption(), "Advanced");
    EXPECT_FALSE(e.TabPanel1.Visible());
    EXPECT_FALSE(e.popDestChan.Visible());
    EXPECT_TRUE(e.SeqView.Visible());

    e.btnAdvanced.Push();
    EXPECT_FALSE(e.bSimple);
    EXPECT_EQ(e.Width(), 847);
    EXPECT_EQ(e.Height(), 460);
    EXPECT_EQ(e.lblTrackName.Text(), "track");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(e.lblTrackNr(i)->Text(), std::to_string(i + 1));
    EXPECT_EQ(e.btnWizard.Left(), 533);
    EXPECT_EQ(e.btnWizard.Top(), 420);
    EXPECT_EQ(e.btnAdvanced.Left(), 722);
    EXPECT_EQ(e.btnAdvanced.Caption(), "Simple");
    EXPECT_TRUE(e.TabPanel1.Visible());
    EXPECT_FALSE(e.PopupButton.Visible());
    EXPECT_FALSE(e.txtEdit1.Visible());

    // Back to the simple view with track 3 selected selects track 10.
    e.TrackNr = 2;
    e.btnAdvanced.Push();
    EXPECT_EQ(e.TrackNr, 9);
    // In the simple view label 5 selects row 12; the blank labels 9 to 16 select nothing.
    e.lblTrackNr_MouseDown(4);
    // The simple view adds 8 to the label index: 4 + 8 = 12.
    EXPECT_EQ(e.TrackNr, 12);
    e.lblTrackNr_MouseDown(12);
    EXPECT_EQ(e.TrackNr, 12);

    // Item lists and the mute arrays' rows.
    EXPECT_EQ(e.popChordType.ListCount(), 34);
    // The two chord type lists differ in row 0 only: one has a blank entry there, the other names
    // the major chord. Rows 1 to 33 must match.
    EXPECT_EQ(e.popChordType.List(0), " ");
    EXPECT_EQ(e.popPlayChordType.List(0), "(Major)");
    for (int i = 1; i < 34; ++i)
        EXPECT_EQ(e.popChordType.List(i), e.popPlayChordType.List(i));
    EXPECT_EQ(e.popPlayChordNote.ListCount(), 12);
    EXPECT_EQ(e.popPlayChordNote.ListIndex(), 0);
    EXPECT_EQ(e.popNoteLow.ListCount(), 128);
    // Row r of the destination list stands for channel r + 9 as shown, which the engine stores as
    // r + 8. Row 3 therefore reads "12" and is stored as 11.
    EXPECT_EQ(e.popDestChan.List(0), "9");
    EXPECT_EQ(e.popDestChan.List(7), "16");
    // The vertical positions are collected and then counted, which checks the arrangement in rows
    // without fixing which box sits where.
    std::vector<int> noteRows, chordRows;
    for (int i = 0; i < 12; ++i)
        noteRows.push_back(e.checkNoteMute(i)->Top());
    for (int i = 0; i < 34; ++i)
        chordRows.push_back(e.checkChordMute(i)->Top());
    // Seven boxes in one row and five in the other account for all twelve notes.
    EXPECT_EQ(std::count(noteRows.begin(), noteRows.end(), 64), 7);
    EXPECT_EQ(std::count(noteRows.begin(), noteRows.end(), 84), 5);
    // Eight rows of four boxes, 20 pixels apart from 154 on, and a last row of two at 154 + 20 * 8
    // = 314 make up the 34 chord boxes.
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(std::count(chordRows.begin(), chordRows.end(), 154 + 20 * row), 4) << row;
    EXPECT_EQ(std::count(chordRows.begin(), chordRows.end(), 314), 2);
    EXPECT_EQ(e.checkNoteMute(0)->Caption(), "C");
    EXPECT_EQ(e.checkChordMute(0)->Caption(), "Maj");
}

// Checks the four choices that say how far a parameter change reaches, from the selected variation
// alone up to all variations. They are worked out from the variation's name, so no style has to be
// loaded.
TEST_F(StyleEditorTest, ScopeRowsOfVariationNames)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
    };
    // The level is the first letter of the name's last word, so "Fill In AB" belongs to level A.
    // The third row names the group for Main, Fill In and Intro. The other names fall back to the
    // level letter, as "Break C" gives "All C variations"; the lower-case "fill in BA" does so
    // too, because the comparison respects case.
    const Case cases[] = {
        {"Main B", {"Variation Main B", "All variations at level B", "All Main variations", "All variations"}},
        {"Fill In AB",
         {"Variation Fill In AB", "All variations at level A", "All Fill In variations", "All variations"}},
        {"Intro A", {"Variation Intro A", "All variations at level A", "All Intro variations", "All variations"}},
        {"Break C", {"Variation Break C", "All variations at level C", "All C variations", "All variations"}},
        {"fill in BA", {"Variation fill in BA", "All variations at level B", "All B variations", "All variations"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyleEditor::ScopeRows(c.name), c.rows) << c.name;
}

// Checks the packing of the mute boxes both ways, with a single box set each time so that a
// swapped byte or bit shows up at once.
TEST_F(StyleEditorTest, MuteBitFieldsOfTheTrackRecord)
{
    struct NoteCase
    {
        int box;
        std::array<uint8_t, 2> bytes;
    };
    // The two bytes form one 16-bit number with the high byte first, and box n is bit n. Box 7 is
    // the top bit of the second byte, box 8 the lowest bit of the first, and box 11 is bit 3 of
    // the first, 0x08.
    for (const NoteCase& c : {NoteCase{0, {0x00, 0x01}}, NoteCase{7, {0x00, 0x80}}, NoteCase{8, {0x01, 0x00}},
                              NoteCase{11, {0x08, 0x00}}}) {
        std::array<bool, 12> boxes{};
        boxes[size_t(c.box)] = true;
        EXPECT_EQ(CTrack::NoteMuteBytes(boxes), c.bytes) << c.box;
        EXPECT_EQ(CTrack::NoteMuteBoxes(c.bytes), boxes) << c.box;
    }
    struct ChordCase
    {
        int box;
        std::array<uint8_t, 5> bytes;
    };
    // Five bytes, again with the highest first: box n sits in byte 4 - n / 8 at bit n % 8. Box 33
    // gives byte 4 - 4 = 0 and bit 1, hence 0x02; box 31 gives byte 1 and bit 7, hence 0x80.
    for (const ChordCase& c :
         {ChordCase{0, {0, 0, 0, 0, 0x01}}, ChordCase{8, {0, 0, 0, 0x01, 0}}, ChordCase{16, {0, 0, 0x01, 0, 0}},
          ChordCase{31, {0, 0x80, 0, 0, 0}}, ChordCase{33, {0x02, 0, 0, 0, 0}}}) {
        std::array<bool, 34> boxes{};
        boxes[size_t(c.box)] = true;
        EXPECT_EQ(CTrack::ChordMuteBytes(boxes), c.bytes) << c.box;
        EXPECT_EQ(CTrack::ChordMuteBoxes(c.bytes), boxes) << c.box;
    }
}

// Opening a style and looking at its variations must change nothing: the changed mark stays clear
// and a saved copy equals the original byte for byte.
TEST_F(StyleEditorTest, RealStyleOpensWithItsVariationsAndSavesUnchanged)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    const std::string path = zeltest::testDataPath(kStyle);
    StyleEditor& e = open(path);
    const std::vector<std::string> names = engineVariationNames(0);
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(e.PopPart.ListCount(), int(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(e.PopPart.List(int(i)), names[i]);
    EXPECT_EQ(e.PopPart.ListIndex(), 0);
    EXPECT_EQ(e.Title(), "Style Editor - LingusFunk.S066.sty");
    EXPECT_EQ(e.txtTempo.Text(), std::to_string(SmfGetTempo(100)));
    // The engine counts parts from 1 while the pop-up counts rows from 0, so row 0 is compared
    // with part 1. The -1 values make it visible if the call fills nothing in.
    int32_t part = 1, offset = -1, length = -1;
    StyleGetPartBars(0, &part, &offset, &length);
    EXPECT_EQ(e.PartLength, length);
    EXPECT_EQ(e.PartOffset, offset);
    EXPECT_EQ(e.txtBars.Text(), std::to_string(length));
    EXPECT_EQ(e.PopApplyParts.List(0), "Variation " + names[0]);

    // Choosing another variation shows its values.
    e.PopPart.ListIndex(1);
    part = 2;
    StyleGetPartBars(0, &part, &offset, &length);
    EXPECT_EQ(e.PartOffset, offset);
    EXPECT_EQ(e.PopApplyParts.List(0), "Variation " + names[1]);
    // Switching variations fills many controls; none of that may count as an edit.
    EXPECT_EQ(SmfIsDirty(100), 0);

    // The directory and the copy in it are deleted when this object goes out of scope.
    QTemporaryDir dir;
    const std::string out = dir.path().toStdString() + "/copy.sty";
    ASSERT_TRUE(GlobalStuff::SaveStyleFile(plat::FolderItem::FromPath(out), 0));
    EXPECT_EQ(readAll(out), readAll(path));
}

// Picks a row in each pop-up of the track panel and reads the track back from the engine, which
// shows that the handler ran and wrote its own field.
TEST_F(StyleEditorTest, EachParameterHandlerWritesItsSetting)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    ASSERT_FALSE(e.bSimple);
    // A track the first variation has.
    int32_t track = -1;
    // Stops at the first track found; track stays -1 if the variation has none, and the assertion
    // below ends the test.
    for (int32_t t = 0; t < 16 && track < 0; ++t) {
        CTrack r;
        r.GetTrack(0, 1, t);
        if (r.Exists()) track = t;
    }
    ASSERT_GE(track, 0);
    e.lblTrackNr_MouseDown(track);
    ASSERT_EQ(e.TrackNr, track);

    // One pop-up, the row to choose, the field that must change, and the value expected in it.
    struct Case
    {
        PopUpMenuTq* pop;
        int index;
        std::function<int32_t(const CTrack&)> read;
        int32_t expected;
    };
    // For the destination, row 3 becomes 3 + 8 = 11. In the other pop-ups the row number itself is
    // the stored value.
    const Case cases[] = {
        {&e.popDestChan, 3, [](const CTrack& t) { return t.DestChan; }, 11},
        {&e.popChordNote, 4, [](const CTrack& t) { return t.ChordNote; }, 4},
        {&e.popChordType, 5, [](const CTrack& t) { return t.ChordType; }, 5},
        {&e.popTranspositionType, 2, [](const CTrack& t) { return t.Ntt; }, 2},
        {&e.popNoteLow, 30, [](const CTrack& t) { return t.NoteLowLimit; }, 30},
        {&e.popNoteHigh, 100, [](const CTrack& t) { return t.NoteHighLimit; }, 100},
        {&e.popHighKey, 6, [](const CTrack& t) { return t.HighKey; }, 6},
        {&e.popRetriggerRule, 3, [](const CTrack& t) { return t.RetriggerRule; }, 3},
        {&e.popNoteTransposRule, 1, [](const CTrack& t) { return t.Ntr; }, 1},
    };
    for (const Case& c : cases) {
        // Cleared in each round, so that every handler has to set the changed mark itself and
        // cannot pass on the mark left by the one before.
        clearDirty();
        c.pop->ListIndex(c.index);
        CTrack after;
        // Read into a fresh record, so the value comes from the engine and not from the panel.
        after.GetTrack(0, 1, track);
        EXPECT_EQ(c.read(after), c.expected) << c.pop->Name();
        EXPECT_EQ(SmfIsDirty(100), 1) << c.pop->Name();
        // Another variation keeps its own setting with the scope on the selected variation.
    }
    // The scope "All variations" writes every variation.
    e.PopApplyParts.ListIndex(3);
    // With the scope on its last row, one choice has to reach this track in each variation, which
    // the loop below checks for parts 1 up to the number of rows.
    e.popChordNote.ListIndex(9);
    for (int32_t p = 1; p <= e.PopPart.ListCount(); ++p) {
        CTrack t;
        t.GetTrack(0, p, track);
        EXPECT_EQ(t.ChordNote, 9) << p;
    }
    // The name, the drum flag and a mute box.
    e.txtTrackName.Text("Bassline");
    // The name is taken over when the field loses the focus. Setting the text does not move the
    // focus, so the event is raised by hand.
    e.txtTrackName.LostFocus();
    e.checkDrumTrack.Value(!e.checkDrumTrack.Value());
    const bool drum = e.checkDrumTrack.Value();
    // Box 33 is the last one and lies in the first packed byte, so it also covers the far end of
    // the chord mute field.
    e.checkChordMute(33)->Value(!e.checkChordMute(33)->Value());
    const bool mute33 = e.checkChordMute(33)->Value();
    CTrack t;
    t.GetTrack(0, 1, track);
    EXPECT_EQ(t.Name, "Bassline");
    EXPECT_EQ(t.DrumTrack != 0, drum);
    EXPECT_EQ(t.ChordMute[33], mute33);
    // The two buttons set all twelve boxes at once; the record is read again after each, as it
    // does not follow the engine by itself.
    e.btnNoteNone.Push();
    t.GetTrack(0, 1, track);
    EXPECT_EQ(t.NoteMute, (std::array<bool, 12>{}));
    e.btnNoteAll.Push();
    t.GetTrack(0, 1, track);
    std::array<bool, 12> all{};
    all.fill(true);
    EXPECT_EQ(t.NoteMute, all);

    // The display sets the controls without running their handlers.
    const int32_t before = t.ChordNote;
    e.popChordNote.SetIndexWithoutAction(2);
    t.GetTrack(0, 1, track);
    EXPECT_EQ(t.ChordNote, before);
}

// The engine's settings of one track, every field.
struct SeTrackBytes
{
    // Holds the values as the engine packs them, not as CTrack decodes them, so a change in a
    // field that CTrack would show alike is still noticed.
    int32_t dest = 0, drum = 0, rule[8] = {};
    uint8_t notes[2] = {}, chords[5] = {};
    std::string name;
    bool operator==(const SeTrackBytes& o) const
    {
        return dest == o.dest && drum == o.drum && std::equal(rule, rule + 8, o.rule) &&
               std::equal(notes, notes + 2, o.notes) && std::equal(chords, chords + 5, o.chords) && name == o.name;
    }
};

// Reads a track of style 0 into one comparable value. The engine returns its settings through
// separate pointers, and the order of the rule entries is the order of those arguments.
SeTrackBytes seTrack(int32_t part, int32_t track)
{
    SeTrackBytes t;
    char name[32] = {};
    // Needed as an argument but not copied into the result, so comparisons do not cover it.
    int32_t opaque = 0;
    StyleGetTrack(0, part, track, &t.dest, name, &opaque, t.notes, &t.drum, t.chords, &t.rule[0], &t.rule[1],
                  &t.rule[2], &t.rule[3], &t.rule[4], &t.rule[5], &t.rule[6], &t.rule[7]);
    t.name = name;
    return t;
}

// Recording switches and mute boxes belong to the panel even when the selected track is not in the
// variation. Using them must neither create the track nor mark the style changed.
TEST_F(StyleEditorTest, RecordMetronomeAndMutesLeaveAnUndefinedTrackUndefined)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    int32_t track = -1;
    // The opposite of the usual search: this one looks for the first track the variation does not
    // have.
    for (int32_t t = 0; t < 16 && track < 0; ++t) {
        CTrack r;
        r.GetTrack(0, 1, t);
        if (!r.Exists()) track = t;
    }
    ASSERT_GE(track, 0);
    e.lblTrackNr_MouseDown(track);
    ASSERT_EQ(e.TrackNr, track);
    const SeTrackBytes before = seTrack(1, track);
    // A destination of -1 is how the engine reports a track that the variation lacks.
    ASSERT_EQ(before.dest, -1);
    // Cleared after the selection, so that the checks below see the effect of the listed actions
    // alone.
    clearDirty();
    // The mutes of a track the variation lacks are off.
    EXPECT_FALSE(e.checkNoteMute(0)->Enabled());
    EXPECT_FALSE(e.btnChordAll.Enabled());

    // The actions run in this order on the same window, each starting from the state the previous
    // one left. Setting a value from code can reach a handler even though the control is disabled
    // for the user, so the handlers have to hold back themselves.
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"Record on", [&e] { e.chkRecord.Value(true); }},
        {"Metronome on", [&e] { e.chkMetronome.Value(true); }},
        {"Record off", [&e] { e.chkRecord.Value(false); }},
        {"note mute box", [&e] { e.checkNoteMute(4)->Value(!e.checkNoteMute(4)->Value()); }},
        {"chord mute box", [&e] { e.checkChordMute(2)->Value(!e.checkChordMute(2)->Value()); }},
        {"Check All notes", [&e] { e.btnNoteAll.Push(); }},
        {"Check None notes", [&e] { e.btnNoteNone.Push(); }},
        {"Check All chords", [&e] { e.btnChordAll.Push(); }},
        {"Check None chords", [&e] { e.btnChordNone.Push(); }},
    };
    for (const auto& [what, act] : actions) {
        act();
        EXPECT_EQ(seTrack(1, track), before) << what;
        EXPECT_EQ(SmfIsDirty(100), 0) << what;
        // The box must also fall back to unticked, or the panel would show a mute that the engine
        // does not have.
        EXPECT_FALSE(e.checkNoteMute(4)->Value()) << what;
    }
}

// The counterpart for a track that exists: the recording switches still write nothing, and a mute
// change writes the mutes and leaves the other settings as they were.
TEST_F(StyleEditorTest, AMuteBoxChangesOnlyTheMutesOfADefinedTrack)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    int32_t track = -1;
    for (int32_t t = 0; t < 16 && track < 0; ++t) {
        CTrack r;
        r.GetTrack(0, 1, t);
        if (r.Exists()) track = t;
    }
    ASSERT_GE(track, 0);
    e.lblTrackNr_MouseDown(track);
    // Used as a running model: each action below is applied to it by hand and the engine must then
    // match it in full.
    SeTrackBytes expected = seTrack(1, track);
    // The value has to be above zero, so that a -1 or 0 written from the emptied pop-up further
    // down would show as a difference.
    ASSERT_GT(expected.rule[6], 0) << "the highest note";
    clearDirty();
    e.chkRecord.Value(true);
    e.chkMetronome.Value(true);
    e.chkRecord.Value(false);
    EXPECT_EQ(seTrack(1, track), expected);
    EXPECT_EQ(SmfIsDirty(100), 0);

    // A setting the panel shows no value for keeps the engine's when the mutes are written.
    e.popNoteHigh.SetIndexWithoutAction(-1);
    // Writing the mutes also passes the other settings along. The pop-up for the highest note
    // shows nothing now, so its value has to be taken from the engine. Only the five chord bytes
    // may become zero.
    e.btnChordNone.Push();
    for (uint8_t& b : expected.chords)
        b = 0;
    EXPECT_EQ(seTrack(1, track), expected);
    EXPECT_EQ(SmfIsDirty(100), 1);
    e.checkNoteMute(11)->Value(!e.checkNoteMute(11)->Value());
    // Box 11 is bit 3 of the first note byte. The exclusive or flips it from whatever it was, just
    // as the box was toggled.
    expected.notes[0] ^= 0x08;
    EXPECT_EQ(seTrack(1, track), expected);
}

// A length over the limit has to be turned down before the style is touched: no changed mark, no
// new undo step, and the field shows the old length again.
TEST_F(StyleEditorTest, ALengthBeyondTheEngineIsRefusedBeforeAnyStep)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    const int32_t length = e.PartLength;
    ASSERT_GT(length, 0);
    clearDirty();
    const std::string undo = seUndoText(100);
    for (const char* typed : {"1000", "5000000"}) {
        // Reset for each value, so that the list of shown messages holds just the one from this
        // round.
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        e.txtBars.Text(typed);
        e.txtBars_LostFocus();
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), 1u) << typed;
        EXPECT_EQ(shown[0].text, "The variation can be at most 999 bars long") << typed;
        // The field must go back to the real length and not keep the typed number.
        EXPECT_EQ(e.txtBars.Text(), std::to_string(length)) << typed;
        EXPECT_EQ(SmfIsDirty(100), 0) << typed;
        EXPECT_EQ(seUndoText(100), undo) << typed;
    }
    // 999 itself is taken (the added bars left empty).
    plat::DialogScript::reset();
    // Answers the question that follows a larger length; with No the variation still grows to 999
    // bars.
    plat::DialogScript::expectMessage("No");
    e.txtBars.Text("999");
    e.txtBars_LostFocus();
    EXPECT_EQ(e.PartLength, 999);
    EXPECT_EQ(SmfIsDirty(100), 1);
}

// Checks the window's fixed size in both the toolkit's own properties and the flags of the Qt
// window behind it.
TEST_F(StyleEditorTest, TheWindowKeepsItsSizeAndHasNoMaximiseBox)
{
    StyleEditor& e = StyleEditor::instance();
    e.Show();
    EXPECT_FALSE(e.Resizable());
    EXPECT_FALSE(e.MaximizeBox());
    QWidget* top = nullptr;
    // The Qt window is found by its title, since the editor object is not asked for it here.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().startsWith("Style Editor")) top = w;
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(top->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(top->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(top->minimumSize(), top->maximumSize());
    // The view switch still sets each view's size.
    e.btnAdvanced.Push();
    // The test does not assume which view the shared editor starts in, so the expected width
    // follows the flag after each switch.
    EXPECT_EQ(e.Width(), e.bSimple ? 490 : 847);
    e.btnAdvanced.Push();
    EXPECT_EQ(e.Width(), e.bSimple ? 490 : 847);
    // The limits have to move along with the view, or the second size could not be reached.
    EXPECT_EQ(top->minimumSize(), top->maximumSize());
}

// Shows the editor without loading a style. With no variation selected the controls are off, and
// the handlers have to cope with being called all the same.
TEST_F(StyleEditorTest, WithoutAVariationTheTrackControlsAreOff)
{
    StyleEditor& e = StyleEditor::instance();
    e.Show();
    ASSERT_EQ(e.PopPart.ListIndex(), -1);
    EXPECT_FALSE(e.btnPlay.Enabled());
    EXPECT_FALSE(e.popChordNote.Enabled());
    EXPECT_FALSE(e.checkNoteMute(3)->Enabled());
    // Called directly, which bypasses the disabled button. Without a selected part it must return
    // without starting a play or switching on recording.
    e.btnPlay_Action();
    e.ParameterChanged(4, 3, "", 0, "test");
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_EQ(e.btnPlay.Caption(), "Play");
    EXPECT_FALSE(GlobalStuff::StyleRecording);
}

// Follows an edit of a program number from the click on the grid cell through the text field to
// the MIDI output and the changed mark.
TEST_F(StyleEditorTest, TypedPatchMarksTheStyleChangedAndIsSent)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    clearDirty();
    ASSERT_EQ(SmfIsDirty(100), 0);
    // The pat cell of row 9: column 2 of the grid.
    const auto element = e.SeqView.Element(11 * (9 + 1) + 2);
    ASSERT_TRUE(element);
    ASSERT_EQ(element->type, 4);
    // The click lands two pixels inside the cell's corner and opens the text field over it.
    ASSERT_TRUE(e.SeqView_MouseDown(element->left + 2, element->top + 2));
    ASSERT_TRUE(e.txtEdit.Visible());
    e.txtEdit.Text("42");
    // Remembers how many messages were captured so far, so that the search below looks only at
    // what the edit sends.
    const int32_t from = TestCaptureCount();
    e.txtEdit_LostFocus();
    EXPECT_FALSE(e.txtEdit.Visible());
    EXPECT_EQ(SmfIsDirty(100), 1);
    bool programSent = false;
    // A program change has 0xC in the high half of its status byte. The typed 42 must arrive as
    // 42, with no shift between the shown number and the sent one.
    for (const Bytes& m : captured(from))
        programSent |= m.size() >= 2 && (m[0] & 0xF0) == 0xC0 && m[1] == 42;
    EXPECT_TRUE(programSent);
}

// Uses the shared time signature dialog while the style editor is current. The change has to land
// in the style's sequence, become an undo step and show on the editor's button.
TEST_F(StyleEditorTest, TimeSignatureChangeIsUndoableAndMarksTheStyle)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    (void)e;
    clearDirty();
    ASSERT_EQ(SmfIsDirty(100), 0);
    Timesignature& dialog = Timesignature::instance();
    dialog.Show();
    dialog.txtNominator.Text("3");
    dialog.txtDenominator.Text("4");
    dialog.btnOK_Action();
    int32_t num = 0, den = 0, tpq = 0;
    SmfGetTimesig(100, &num, &den, &tpq);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(SmfIsDirty(100), 1);
    char text[512] = {};
    SmfGetUndoDescription(100, text);
    EXPECT_EQ(std::string(text), "Change time signature");
    EXPECT_EQ(e.btnTimesig.Caption(), "3/4");
}

// Starting the wizard first offers to save unsaved work. Cancelling the file dialog must end the
// start there, before the wizard's choice appears and without losing the changed mark.
TEST_F(StyleEditorTest, WizardStartStopsWhenTheSaveDialogIsCancelled)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    int chosen = 0;
    // Stands in for the wizard's first dialog: it counts how often it is opened and returns 0,
    // which is treated as a cancel.
    zel::styleWizardHooks().choose = [&chosen] {
        ++chosen;
        return 0;
    };
    // Set by hand, so that the question about saving is sure to come.
    SmfSetDirty(100);
    // Queued in the order the dialogs open: Yes to saving, then the file dialog is cancelled.
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectCancel();
    e.btnWizard_Action();
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(SmfIsDirty(100), 1);
    // Answered No (and No for the song), the choice dialog comes; its cancel ends the start.
    plat::DialogScript::expectMessage("No");
    // The second question comes only when the song in sequence 0 has changes too, so its answer is
    // queued only in that case.
    if (SmfIsDirty(0) == 1) plat::DialogScript::expectMessage("No");
    e.btnWizard_Action();
    EXPECT_EQ(chosen, 1);
}

// Writes a template file by hand in its binary layout and checks that reading it fills the path
// and the sixteen template rows in the global state.
TEST_F(StyleEditorTest, TemplateFileReadsEveryRow)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/t.tmp";
    const std::string midi = "/x/song.mid";
    {
        // Layout: a 16-bit length, the path's bytes without a terminator, then sixteen rows of 22
        // little-endian 16-bit numbers. The byte order is set before the first write.
        auto out = plat::BinaryStream::Create(*plat::FolderItem::FromPath(path));
        out->LittleEndian = true;
        out->WriteInt16(int16_t(midi.size()));
        for (char ch : midi)
            out->WriteUInt8(uint8_t(ch));
        for (int row = 0; row < 16; ++row) {
            // Six numbers start each row. The reader's results show that the first is From, the
            // third the transposition and the sixth the repeats.
            for (int16_t v : {int16_t(row + 1), int16_t(4), int16_t(-5), int16_t(1), int16_t(90), int16_t(2)})
                out->WriteInt16(v);
            // Sixteen destinations follow, of which only the one on the diagonal is set to 10. A
            // reader that lost its place by one number would find 0 there.
            for (int c = 0; c < 16; ++c)
                out->WriteInt16(int16_t(c == row ? 10 : 0));
        }
        // Closed before reading, so that the whole content is in the file.
        out->Close();
    }
    // A row takes 22 * 2 = 44 bytes, sixteen rows 704, and the length field 2 more, which gives
    // 706 besides the path. With its 11 characters the file has 717 bytes.
    EXPECT_EQ(QFile(QString::fromStdString(path)).size(), qint64(midi.size() + 706));
    StyleEditor::ReadTemplate(*plat::FolderItem::FromPath(path));
    EXPECT_EQ(GlobalStuff::TemplateMidiFile, midi);
    for (size_t row = 0; row < 16; ++row) {
        const CTemplatePart& t = *GlobalStuff::TemplatePart.at(row);
        EXPECT_EQ(t.From, int32_t(row + 1));
        EXPECT_EQ(t.Transposition, -5);
        EXPECT_EQ(t.Repeats, 2);
        EXPECT_EQ(t.DestChan.at(row), 10);
    }
}

// Runs the Play button twice: first as a plain play that is stopped again, then as a recording of
// one note, whose events and undo steps are checked.
TEST_F(StyleEditorTest, PlaysAndRecordsAVariation)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    // The window's activation shows the style again (and so stops a play): let it come first.
    ASSERT_TRUE(waitFor([&e] { return e.IsActive(); }, 60000));
    // A high tempo keeps the waits short.
    SmfSetTempo(100, 600);
    const int32_t from = TestCaptureCount();
    e.btnPlay_Action();
    EXPECT_EQ(e.btnPlay.Caption(), "Stop");
    EXPECT_EQ(IsPlaying(), 1);
    ASSERT_TRUE(waitFor(
        [from] {
            // A note-on with velocity 0 means note off in MIDI, so only a velocity above 0 proves
            // that a note sounds.
            for (const Bytes& m : captured(from))
                if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0) return true;
            return false;
        },
        5000));
    EXPECT_TRUE(waitFor([&e] { return !e.lblTimeList.Text().empty(); }, 60000));
    EXPECT_TRUE(GlobalStuff::bStylePlaying);
    // The second push is a stop, and its effects are checked without waiting: the caption, the
    // engine and the flag must have changed by the time it returns.
    e.btnPlay_Action();
    EXPECT_EQ(e.btnPlay.Caption(), "Play");
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_FALSE(GlobalStuff::bStylePlaying);
    EXPECT_EQ(e.lblTimeList.Text(), "");

    // Recording into the selected track keeps the take with an undo step.
    GlobalStuff::StopPlayingAndWaitTime = 0;
    // Row 9 is track 10, the one named in the undo text at the end.
    e.SetTrack(9);
    e.chkRecord.Value(true);
    EXPECT_TRUE(e.chkMetronome.Visible());
    int32_t before = 0;
    // Walks the sequence by id. Event ids start at 100, so a lower value means that there is no
    // further event.
    for (int32_t id = SmfGetNextEventId(100, 0); id >= 100; id = SmfGetNextEventId(100, id))
        ++before;
    e.btnPlay_Action();
    ASSERT_EQ(IsPlaying(), 1);
    EXPECT_TRUE(GlobalStuff::StyleRecording);
    // The note is sent only after the play position has begun to move, so that it falls inside the
    // take.
    ASSERT_TRUE(waitFor([] { return GetSeqPlayTime() > 0; }, 3000)) << "the play did not start moving";
    // The note arrives on channel 1 although track 10 is being recorded; the selected track
    // decides where it goes, not the channel played.
    const uint8_t on[] = {0x90, 60, 100};
    const uint8_t off[] = {0x80, 60, 0};
    TestMidiInput(on, 3);
    const int32_t at = GetSeqPlayTime();
    // The play time counts in thousandths of a tick, so 20000 is 20 ticks. The pause gives the
    // note a length instead of a release at the same position.
    ASSERT_TRUE(waitFor([at] { return GetSeqPlayTime() > at + 20000; }, 3000)) << "the play did not move on 20 ticks";
    TestMidiInput(off, 3);
    e.btnPlay_Action();
    // The take is stored as the play winds down, so the events are counted only after the flag has
    // dropped.
    ASSERT_TRUE(waitFor([] { return !GlobalStuff::bStylePlaying; }, 60000));
    EXPECT_FALSE(GlobalStuff::StyleRecording);
    int32_t after = 0;
    for (int32_t id = SmfGetNextEventId(100, 0); id >= 100; id = SmfGetNextEventId(100, id))
        ++after;
    EXPECT_GT(after, before);
    char text[512] = {};
    SmfGetUndoDescription(100, text);
    // The take is one undo step after the editor's own step for the recorded track.
    EXPECT_EQ(std::string(text), "Record");
    // Taking back the take alone must restore the earlier event count, and the step beneath it
    // must be the one the editor made for the track.
    SmfUndo(100);
    int32_t undone = 0;
    for (int32_t id = SmfGetNextEventId(100, 0); id >= 100; id = SmfGetNextEventId(100, id))
        ++undone;
    EXPECT_EQ(undone, before);
    SmfGetUndoDescription(100, text);
    EXPECT_EQ(std::string(text), "Record Track (Variation " + e.PopPart.Text() + ", Track 10)");
}

// Checks CTrack against the raw engine calls in both directions, and what it holds for the control
// area, for a missing track and for one marked as default.
TEST_F(StyleEditorTest, TrackRecordReadsAndWritesTheEngine)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    open(zeltest::testDataPath(kStyle));
    const int32_t t = seTrackWithNotes(0, 1);
    ASSERT_GE(t, 0);
    CTrack r;
    r.GetTrack(0, 1, t);
    ASSERT_TRUE(r.Exists());
    EXPECT_EQ(r.StyleId, 0);
    EXPECT_EQ(r.PartNr, 1);
    EXPECT_EQ(r.TrackNr, t);
    EXPECT_FALSE(r.Editable);

    // Roots 0 and 11 and chord type 32 reach the engine as the packed fields.
    r.NoteMute = {};
    // The two ends of the range fall into different bytes: 11 is bit 3 of the first, 0x08, and 0
    // is bit 0 of the second, 0x01.
    r.NoteMute[0] = r.NoteMute[11] = true;
    r.ChordMute = {};
    // 32 / 8 = 4 puts this box in byte 4 - 4 = 0, at bit 0, hence 0x01 in the first byte.
    r.ChordMute[32] = true;
    r.Name = "Packed";
    // Writes to the style, part and track that GetTrack stored in the record, so a record has to
    // be read before it can be written back.
    r.SetTrack();
    char name[32] = {};
    uint8_t notes[2] = {}, chords[5] = {};
    int32_t dest = 0, opaque = 0, drum = 0, rule[8] = {};
    StyleGetTrack(0, 1, t, &dest, name, &opaque, notes, &drum, chords, &rule[0], &rule[1], &rule[2], &rule[3], &rule[4],
                  &rule[5], &rule[6], &rule[7]);
    EXPECT_EQ(std::vector<uint8_t>(notes, notes + 2), (std::vector<uint8_t>{0x08, 0x01}));
    EXPECT_EQ(std::vector<uint8_t>(chords, chords + 5), (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(std::string(name), "Packed");
    // A second record read from scratch shows that unpacking reverses the packing and that the
    // untouched settings came through the write.
    CTrack back;
    back.GetTrack(0, 1, t);
    EXPECT_EQ(back.NoteMute, r.NoteMute);
    EXPECT_EQ(back.ChordMute, r.ChordMute);
    EXPECT_EQ(back.ChordNote, r.ChordNote);
    EXPECT_EQ(back.RetriggerRule, r.RetriggerRule);
    EXPECT_EQ(back.DestChan, r.DestChan);

    // A negative part writes nothing.
    back.PartNr = -1;
    back.Name = "Nothing";
    back.SetTrack();
    r.GetTrack(0, 1, t);
    EXPECT_EQ(r.Name, "Packed");

    // The control area and a track the variation lacks read without name, rules or mutes.
    int32_t missing = -1;
    for (int32_t u = 0; u < 16 && missing < 0; ++u) {
        CTrack x;
        x.GetTrack(0, 1, u);
        // Exactly -1 is wanted here, the value of a track the variation lacks, and not just any
        // negative destination.
        if (x.DestChan == -1) missing = u;
    }
    std::vector<CTrack> empty(2);
    // Part 0 is the control area; the variations start at part 1.
    empty[0].GetTrack(0, 0, t);
    ASSERT_GE(missing, 0);
    empty[1].GetTrack(0, 1, missing);
    for (const CTrack& x : empty) {
        EXPECT_FALSE(x.Exists());
        EXPECT_EQ(x.Name, "");
        EXPECT_FALSE(x.DrumTrack);
        for (int32_t v :
             {x.ChordNote, x.ChordType, x.Ntr, x.Ntt, x.HighKey, x.NoteLowLimit, x.NoteHighLimit, x.RetriggerRule})
            EXPECT_EQ(v, -1);
        EXPECT_EQ(x.NoteMute, (std::array<bool, 12>{}));
        EXPECT_EQ(x.ChordMute, (std::array<bool, 34>{}));
    }
    // The default mark goes to the missing track only.
    GlobalStuff::StyleTrackDefault(0, 1, missing);
    empty[1].GetTrack(0, 1, missing);
    // -2 marks a track to be set up with defaults. Exists() is still false for it, as it is for
    // -1.
    EXPECT_EQ(empty[1].DestChan, -2);
    EXPECT_FALSE(empty[1].Exists());
    // The same call on a track that exists must leave it alone, so the name written above is still
    // there.
    GlobalStuff::StyleTrackDefault(0, 1, t);
    r.GetTrack(0, 1, t);
    EXPECT_EQ(r.Name, "Packed");
    EXPECT_GE(r.DestChan, 0);
}

// Covers the commands that ask before they act and the ones that open a dialog supplied through
// hooks. Each change must be undone by a single step.
TEST_F(StyleEditorTest, VariationCommandsAskFirstAndUndo)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    const std::vector<std::string> names = engineVariationNames(0);
    ASSERT_GE(names.size(), 2u);
    e.PopPart.ListIndex(1);

    // Delete asks; No leaves the style as it is.
    plat::DialogScript::expectMessage("No");
    // True means that the command was handled, not that it was carried out; it is returned for No
    // as well.
    EXPECT_TRUE(e._VariationDelete_Action());
    EXPECT_EQ(engineVariationNames(0), names);
    plat::DialogScript::expectMessage("Yes");
    EXPECT_TRUE(e._VariationDelete_Action());
    std::vector<std::string> less = names;
    // Row 1 was selected, so the second name is the one that has to disappear.
    less.erase(less.begin() + 1);
    EXPECT_EQ(engineVariationNames(0), less);
    EXPECT_EQ(e.PopPart.ListCount(), int(less.size()));
    EXPECT_EQ(SmfIsDirty(100), 1);
    EXPECT_EQ(seUndoText(100), "Delete Variation " + names[1]);
    // The undo goes straight to the engine. The editor does not learn of it here, which is why
    // ShowStyle is called before its variation list is used again.
    SmfUndo(100);
    EXPECT_EQ(engineVariationNames(0), names);

    // Simplify asks too, and is one undo step.
    const std::vector<SeEvent> before = seEvents(100);
    // Kept because No must not add a step, and because this text has to be on top again once
    // Simplify is undone.
    const std::string undoBefore = seUndoText(100);
    plat::DialogScript::expectMessage("No");
    EXPECT_TRUE(e._EditSimplifyStyle_Action());
    EXPECT_EQ(seUndoText(100), undoBefore);
    plat::DialogScript::expectMessage("Yes");
    EXPECT_TRUE(e._EditSimplifyStyle_Action());
    EXPECT_EQ(seUndoText(100), "Simplify Style");
    SmfUndo(100);
    EXPECT_EQ(seEvents(100), before);
    EXPECT_EQ(seUndoText(100), undoBefore);

    e.ShowStyle();
    e.PopPart.ListIndex(1);
    // Without a dialog built in, a command that needs one is not handled and changes nothing.
    zel::styleDialogHooks() = {};
    // False tells the caller that nobody handled the command, as there is no dialog to open.
    EXPECT_FALSE(e._VariationVelocity_Action());
    EXPECT_EQ(seEvents(100), before);
    // The velocity dialog gets the variation and every track, or the selected track.
    std::vector<std::tuple<std::string, int32_t, int32_t>> opened;
    // Records the arguments instead of opening a dialog. The lambda refers to a local vector, so
    // the hooks are cleared as soon as both commands have run.
    zel::styleDialogHooks().velocity = [&opened](const std::string& title, int32_t part, int32_t track) {
        opened.emplace_back(title, part, track);
    };
    e._VariationVelocity_Action();
    e.TrackNr = 9;
    e._TrackVelocity_Action();
    zel::styleDialogHooks() = {};
    ASSERT_EQ(opened.size(), 2u);
    // The part counts from 1, so row 1 gives 2, and -1 stands for all tracks. The track argument
    // counts from 0 while the title counts from 1: 9 there reads as "track 10".
    EXPECT_EQ(opened[0], std::make_tuple("Velocity for variation " + names[1], 2, -1));
    EXPECT_EQ(opened[1], std::make_tuple("Velocity for variation " + names[1] + ", track 10", 2, 9));
}

// Initialize removes the track's notes, gives it default settings and adds a volume event. All of
// it must be one undo step that is closed when the command returns.
TEST_F(StyleEditorTest, TrackInitializeClearsTheTrackInOneUndoStep)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    const int32_t t = seTrackWithNotes(0, 1);
    ASSERT_GE(t, 0);
    e.lblTrackNr_MouseDown(t);
    ASSERT_EQ(e.TrackNr, t);
    CTrack old;
    old.GetTrack(0, 1, t);
    // The full event list before the command, compared again after the last undo.
    const std::vector<SeEvent> before = seEvents(100);
    const auto [from, to] = sePartTicks(0, 1);
    ASSERT_GT(seNotes(100, t, from, to), 0);

    EXPECT_TRUE(e._TrackInit_Action());
    // The text begins with a space, and the track number in it counts from 1.
    EXPECT_EQ(seUndoText(100), " Track:Initialize (" + e.PopPart.Text() + ",Track " + std::to_string(t + 1) + ")");
    EXPECT_EQ(seNotes(100, t, from, to), 0);
    CTrack now;
    now.GetTrack(0, 1, t);
    EXPECT_TRUE(now.Exists());
    // Default destinations by track index: 8 to 15 keep their own channel and the lower ones move
    // up by 8, so 0 gives 8 and 2 gives 10. Index 1 is the exception and goes to 15 instead of 9.
    EXPECT_EQ(now.DestChan, t >= 8 ? t : t == 1 ? 15 : t + 8);
    bool volume = false;
    // Looks for controller 7, the channel volume, with the value 90 on the track's channel.
    for (const SeEvent& ev : seEvents(100))
        volume |= ev.status == 0xB0 + t && ev.d1 == 7 && ev.d2 == 90;
    EXPECT_TRUE(volume);
    EXPECT_EQ(e.TrackNr, t);
    EXPECT_EQ(SmfIsDirty(100), 1);

    // The step is closed: a later edit is a step of its own.
    const std::vector<SeEvent> initialised = seEvents(100);
    // A probe edit: if the step were still open, this event would join it and one undo would
    // remove both. The returned id of 100 or more shows that the event was added.
    ASSERT_GE(SmfAddEventNoPointer(100, 0, 0xB0 + t, 11, 64, 0, ""), 100);
    EXPECT_EQ(seUndoText(100).find("Track:Initialize"), std::string::npos);
    SmfUndo(100);
    EXPECT_EQ(seEvents(100), initialised);
    // The first undo removed the probe; this one must take back the whole command, including the
    // track's name, destination and mutes.
    SmfUndo(100);
    EXPECT_EQ(seEvents(100), before);
    now.GetTrack(0, 1, t);
    EXPECT_EQ(now.Name, old.Name);
    EXPECT_EQ(now.DestChan, old.DestChan);
    EXPECT_EQ(now.NoteMute, old.NoteMute);
    EXPECT_EQ(now.ChordMute, old.ChordMute);
}

// In the simple view keys are accepted but change nothing. In the advanced view "i" inserts an
// event, "d" deletes the one under the cursor, and the arrows move the cursor.
TEST_F(StyleEditorTest, KeysEditTheControlAreaInTheAdvancedViewOnly)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    const size_t count = seEvents(100).size();
    // The simple view keeps the control area out of the window: keys are swallowed.
    ASSERT_TRUE(e.bSimple);
    // True means that the key was used up, which holds even though nothing is inserted.
    EXPECT_TRUE(e.Event_KeyDown("i"));
    EXPECT_EQ(seEvents(100).size(), count);

    e.btnAdvanced.Push();
    e.chkAllTracks.Value(true);
    ASSERT_TRUE(waitFor([&e] { return e.IsActive(); }, 60000));
    e.btnPlay_Action();
    ASSERT_EQ(IsPlaying(), 1);
    // The key arrives while the style plays: it has to stop the play and still insert exactly one
    // event.
    EXPECT_TRUE(e.Event_KeyDown("i"));
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_EQ(seEvents(100).size(), count + 1);
    EXPECT_EQ(seUndoText(100), "Insert event");
    EXPECT_EQ(SmfIsDirty(100), 1);
    // Only the lower-case letters are commands.
    EXPECT_TRUE(e.Event_KeyDown("I"));
    // The capital letter is swallowed as well, but the event count must not move.
    EXPECT_EQ(seEvents(100).size(), count + 1);

    // The arrows move the cursor row; "d" deletes the event in it.
    ASSERT_GE(e.EventList.LastRowFilled, 2);
    // Character 31 moves the cursor down and 30 moves it up, so the row goes from 1 to 2 and back.
    EXPECT_TRUE(e.Event_KeyDown(std::string(1, char(31))));
    EXPECT_EQ(e.EventList.CursorRow, 2);
    EXPECT_TRUE(e.Event_KeyDown(std::string(1, char(30))));
    EXPECT_EQ(e.EventList.CursorRow, 1);
    // Deleting needs a real event in the cursor row, so this is made sure of first.
    ASSERT_GT(e.EventList.CursorEventId, 0);
    EXPECT_TRUE(e.Event_KeyDown("d"));
    EXPECT_EQ(seEvents(100).size(), count);
    EXPECT_EQ(seUndoText(100), "Delete event");
    SmfUndo(100);
    EXPECT_EQ(seEvents(100).size(), count + 1);
    // Keys that are no command do nothing.
    EXPECT_TRUE(e.Event_KeyDown("x"));
    EXPECT_EQ(seEvents(100).size(), count + 1);
}

// A track opened in the event list is copied to a separate sequence and written back when that
// window closes. It must return to the style it came from, even if another style has become
// current meanwhile.
TEST_F(StyleEditorTest, TrackEditedInTheEventListReturnsToItsStyle)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    const char* const other = "styles/PopBossa1.S629.prs";
    ZEL_SKIP_WITHOUT_TESTDATA(other);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    const int32_t t = seTrackWithNotes(0, 1);
    ASSERT_GE(t, 0);
    e.lblTrackNr_MouseDown(t);
    const auto [from, to] = sePartTicks(0, 1);
    // The note count before the edit; one more is expected after the window closes.
    const int notes = seNotes(100, t, from, to);
    CTrack settings;
    settings.GetTrack(0, 1, t);

    plat::MenuItem item("Event List");
    // The action reports false although it opens the view, so the global flags are what show the
    // success.
    EXPECT_FALSE(e.SeqView_ContextualMenuAction(item));
    ASSERT_TRUE(GlobalStuff::bEditStyleTrack);
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 94);
    EXPECT_TRUE(GlobalStuff::bActivatedFromStyleEditor);
    EXPECT_EQ(e.Track.DestChan, settings.DestChan);
    // Sequence 94 holds the track's notes on its destination channel.
    EXPECT_EQ(seNotes(94, settings.DestChan, 0, to - from), notes);
    // The channel list has one entry ahead of the channels, hence the + 1. The selector is hidden,
    // since the copied track uses one channel only.
    SeqEventList& view = SeqEventList::instance();
    EXPECT_EQ(view.popIncludeChannels.ListIndex(), settings.DestChan + 1);
    EXPECT_FALSE(view.popIncludeChannels.Visible());

    // The edit adds a note; meanwhile another style becomes current.
    ASSERT_GE(SmfAddEventNoPointer(94, 0, 0x90 + settings.DestChan, 61, 99, 0, ""), 100);
    // Slot 1 corresponds to sequence 101, which is compared before and after.
    int32_t slot = 1;
    GlobalStuff::LoadStyle(plat::FolderItem::FromPath(zeltest::testDataPath(other)), slot, 0, 0, "");
    ASSERT_EQ(slot, 1);
    const std::vector<SeEvent> otherBefore = seEvents(101);
    // Now a write-back that went by the current style would hit the wrong one.
    GlobalStuff::CurrentStyleId = 1;

    // Closing the view is what writes the track back and clears the edit state.
    view.Close();
    EXPECT_FALSE(GlobalStuff::bEditStyleTrack);
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);
    // The copy counts its ticks from 0, so the note added at tick 0 lands on the variation's first
    // tick and is inside the counted range.
    EXPECT_EQ(seNotes(100, t, from, to), notes + 1);
    EXPECT_EQ(seEvents(101), otherBefore);
    GlobalStuff::CurrentStyleId = 0;
}

// Here nobody presses Stop: the engine reaches the end of the variation, and the running play
// object has to notice it, keep the take and reset the window.
TEST_F(StyleEditorTest, ARecordingIsKeptWhenTheEngineEndsThePlay)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    ASSERT_TRUE(waitFor([&e] { return e.IsActive(); }, 60000));
    // The position text counts bars from the variation's first bar.
    EXPECT_EQ(CStyleEditorPlay::PositionText(100, SmfBarBeatTickToTicks(100, 9, 2, 0), 8), "1:02");

    SmfSetTempo(100, 600);
    const size_t before = seEvents(100).size();
    // Marks track 10 as default if the variation lacks it; an existing track stays as it is.
    GlobalStuff::StyleTrackDefault(0, 1, 9);
    // Set by hand, because this play is started without the Play button.
    GlobalStuff::StyleRecording = true;
    int32_t part = 1, offset = 0, length = 0;
    StyleGetPartBars(0, &part, &offset, &length);
    // One pass without a loop: the engine stops by itself at the variation's end.
    SmfPlay(100, offset + 1, offset + length, 0, 1, 0, 0);
    CStyleEditorPlay play;
    // The offset lets the position text count from the variation's first bar instead of the
    // sequence's.
    play.barsOffset = offset;
    play.Run();
    ASSERT_TRUE(waitFor([] { return GetSeqPlayTime() > 0; }, 60000));
    const uint8_t on[] = {0x99, 38, 100};
    const uint8_t off[] = {0x89, 38, 0};
    TestMidiInput(on, 3);
    const int32_t at = GetSeqPlayTime();
    ASSERT_TRUE(waitFor([at] { return GetSeqPlayTime() > at + 20000; }, 3000)) << "the play did not move on 20 ticks";
    TestMidiInput(off, 3);
    // Both have to hold: the engine has stopped and the style's play has finished its own
    // clean-up. The event count is meaningful only after that.
    ASSERT_TRUE(waitFor([] { return !GlobalStuff::bStylePlaying && IsPlaying() == 0; }, 60000));
    EXPECT_FALSE(GlobalStuff::StyleRecording);
    EXPECT_GT(seEvents(100).size(), before);
    EXPECT_EQ(e.btnPlay.Caption(), "Play");
    EXPECT_EQ(e.lblTimeList.Text(), "");
}

// Edits a patch and a limit, records what the style plays, saves it, loads it again and plays it
// once more. Both performances must match, so the edits have to survive the file.
TEST_F(StyleEditorTest, EditedStylePlaysTheSameAfterSaveAndReopen)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    ASSERT_TRUE(waitFor([&e] { return e.IsActive(); }, 60000));
    e.btnAdvanced.Push();
    // A patch and a track parameter changed in the editor.
    const auto element = e.SeqView.Element(11 * (9 + 1) + 2);
    ASSERT_TRUE(element);
    ASSERT_TRUE(e.SeqView_MouseDown(element->left + 2, element->top + 2));
    e.txtEdit.Text("42");
    e.txtEdit_LostFocus();
    const int32_t t = seTrackWithNotes(0, 1);
    ASSERT_GE(t, 0);
    e.lblTrackNr_MouseDown(t);
    e.popNoteHigh.ListIndex(100);
    ASSERT_EQ(SmfIsDirty(100), 1);
    // The tempo is not set again after the reload. The timing comparison therefore also depends on
    // the tempo being stored in the file.
    SmfSetTempo(100, 400);

    // One sent message and the time it was due. Times that differ by up to 2000 units count as
    // equal, as two runs need not be timed to the unit; the bytes must match exactly.
    struct Heard
    {
        Bytes bytes;
        int64_t due;
        bool operator==(const Heard& o) const { return bytes == o.bytes && std::llabs(due - o.due) <= 2000; }
    };
    // Plays the first variation once, waits for the end and returns what was sent. Part and chord
    // are set on every call, so both runs start from the same state.
    const auto playOnce = [this]() {
        int32_t part = 1, offset = 0, length = 0;
        StyleGetPartBars(0, &part, &offset, &length);
        StyleSetPart(1);
        StyleEditorSetChord(0, 0, 0);
        const int32_t from = TestCaptureCount();
        SmfPlay(100, offset + 1, offset + length, 0, 0, 0, 0);
        EXPECT_TRUE(waitFor([] { return IsPlaying() == 0; }, 60000));
        std::vector<Heard> out;
        for (int32_t i = from; i < TestCaptureCount(); ++i) {
            // The buffer holds 64 bytes while a message may report a larger length, so the copy
            // below is cut to 64.
            uint8_t buf[64];
            int32_t len = 0;
            int64_t due = 0, sent = 0;
            TestCaptureGet(i, buf, sizeof buf, &len, &due, &sent);
            // Messages the player sent, with their due time from the play's start.
            if (len < 1 || due < 0) continue;
            out.push_back({Bytes(buf, buf + std::min<int32_t>(len, 64)), due});
        }
        return out;
    };
    const std::vector<Heard> edited = playOnce();
    ASSERT_FALSE(edited.empty());

    QTemporaryDir dir;
    const std::string out = dir.path().toStdString() + "/edited.sty";
    ASSERT_TRUE(GlobalStuff::SaveStyleFile(plat::FolderItem::FromPath(out), 0));
    // The saved file goes back into slot 0 in place of the edited style, so sequence 100 remains
    // the one to read.
    int32_t slot = 0;
    GlobalStuff::LoadStyle(plat::FolderItem::FromPath(out), slot, 0, 0, "");
    ASSERT_EQ(slot, 0);
    GlobalStuff::OpenedStyleFile = plat::FolderItem::FromPath(out);
    e.ShowStyle();
    EXPECT_EQ(SmfIsDirty(100), 0);
    const std::vector<Heard> reopened = playOnce();
    // The counts are compared on their own, so that a failure first tells whether messages are
    // missing or merely differ.
    EXPECT_EQ(reopened.size(), edited.size());
    EXPECT_TRUE(reopened == edited);
}

// Imports first a whole variation and then a single track from another file. Each import must be
// one undo step, and a cancelled file dialog must change nothing.
TEST_F(StyleEditorTest, ImportsAVariationAndATrackFromAnotherStyle)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    const char* const other = "styles/PopBossa1.S629.prs";
    ZEL_SKIP_WITHOUT_TESTDATA(other);
    const std::string otherPath = zeltest::testDataPath(other);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    for (const char* item :
         {"VariationImport", "TrackImport", "TrackClear", "VariationVelocity", "TrackVelocity", "VariationAdd",
          "VariationMultiCopy", "EditSimplifyStyle", "TrackCopyEvents", "TrackCutEvents", "TrackPasteEvents",
          "TrackDrumNotes", "VariationDelete", "TrackQuantize", "TrackInit"})
        EXPECT_TRUE(e.hasMenuHandler(item)) << item;
    const std::vector<SeEvent> before = seEvents(100);
    int asked = 0;
    // Stands in for the dialog that picks a part of the opened file. It returns action 1 with part
    // 1, and counts its calls to show when it is reached.
    zel::styleDialogHooks().loadPart = [&asked] {
        ++asked;
        zel::StyleImportChoice c;
        c.action = 1;
        c.partNr = 1;
        return c;
    };
    // A cancelled file dialog imports nothing.
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(e.handleMenu("VariationImport"));
    // The choice comes after the file dialog, so a cancel there must not reach it.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(seEvents(100), before);

    // The dialog's choice goes into the selected variation as one undo step.
    plat::DialogScript::expectOpenFile(otherPath);
    EXPECT_TRUE(e.handleMenu("VariationImport"));
    EXPECT_EQ(asked, 1);
    EXPECT_NE(seEvents(100), before);
    EXPECT_EQ(seUndoText(100), "Import Variation " + e.PopPart.Text());
    // The folder of the chosen file is remembered for the next file dialog, with a separator at
    // its end.
    EXPECT_EQ(GlobalStuff::InitialStyleFolder,
              GlobalStuff::PathWithSeparator(plat::FolderItem::FromPath(otherPath)->Parent()->AbsolutePath()));
    EXPECT_EQ(SmfIsDirty(100), 1);
    SmfUndo(100);
    EXPECT_EQ(seEvents(100), before);

    // A track of the import slot into the selected track.
    e.ShowStyle();
    e.btnAdvanced.Push();
    // Imported files are loaded into slot 99, so their events are in sequence 199. The style from
    // the variation import is still there, which lets the test pick a track that has notes.
    const int32_t source = seTrackWithNotes(99, 1);
    ASSERT_GE(source, 0);
    e.lblTrackNr_MouseDown(12);
    // The source track is captured by value, so the hook does not depend on this variable later.
    zel::styleDialogHooks().loadTrack = [source] {
        zel::StyleImportChoice c;
        c.action = 1;
        c.partNr = 1;
        c.trackNr = source;
        c.clearTrack = true;
        return c;
    };
    const auto [from, to] = sePartTicks(0, 1);
    const int notes = seNotes(100, 12, from, to);
    plat::DialogScript::expectOpenFile(otherPath);
    EXPECT_TRUE(e.handleMenu("TrackImport"));
    // Comparing only for a difference is enough: the selected track had its own count, and the
    // import replaces its notes because clearTrack is set.
    EXPECT_NE(seNotes(100, 12, from, to), notes);
    EXPECT_EQ(seUndoText(100), "Import Track (Variation " + e.PopPart.Text() + ", Track 13)");
    SmfUndo(100);
    EXPECT_EQ(seEvents(100), before);
}

// In the simple view a channel can be played by several alternate tracks, and then an event
// command has no single track to work on. Such commands must show a message and leave the events
// alone.
TEST_F(StyleEditorTest, EventCommandsRefuseAChannelOfAlternateTracks)
{
    int32_t channel = -1;
    StyleEditor* editor = nullptr;
    for (const char* style : {"styles/LingusFunk.S066.sty", "styles/16beat.S556.prs", "styles/JazzWaltzMed.S351.sst",
                              "styles/PopBossa1.S629.prs"}) {
        // Files that are not there are passed over, so the test can run with whichever of these
        // styles exist.
        if (!zeltest::findTestData(style)) continue;
        // open returns the one shared editor, so the pointer stays valid from round to round; only
        // the style in slot 0 changes.
        editor = &open(zeltest::testDataPath(style));
        for (int32_t c = 8; c < 16 && channel < 0; ++c)
            if (GlobalStuff::IsAlternate(c)) channel = c;
        if (channel >= 0) break;
    }
    // None of the styles at hand has such a channel, so there is nothing to check, and the test is
    // skipped, not failed.
    if (channel < 0) GTEST_SKIP() << "no test style plays a channel with alternate tracks";
    StyleEditor& e = *editor;
    ASSERT_TRUE(e.bSimple);
    e.TrackNr = channel;
    const std::vector<SeEvent> before = seEvents(100);
    for (const char* item : {"TrackCutEvents", "TrackCopyEvents", "TrackPasteEvents", "TrackInit", "TrackImport"}) {
        // Each command shows its own message, so an answer is queued for each; false is the sign
        // of the refusal.
        plat::DialogScript::expectMessage("OK");
        EXPECT_FALSE(e.handleMenu(item)) << item;
    }
    EXPECT_EQ(seEvents(100), before);
    // The overview's menu on that channel's events cell offers no editor.
    std::shared_ptr<CSeqElement> events;
    for (int32_t i = 0; i < 400 && !events; ++i)
        if (auto el = e.SeqView.Element(i); el && el->type == 7 && el->channel == channel) events = el;
    ASSERT_TRUE(events);
    plat::MenuItem base;
    plat::DialogScript::expectMessage("OK");
    // The simple view shows the rows of channels 9 to 16 144 pixels higher.
    EXPECT_FALSE(e.SeqView_ConstructContextualMenu(base, events->left + 1, events->top + 1 - 144));
}

// Makes Initialize throw halfway and checks that its undo step is closed all the same. Otherwise
// later edits would silently be added to it.
TEST_F(StyleEditorTest, AFailingInitializeLeavesNoUndoStepOpen)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    // A track without its channel record makes the command fail inside its undo step.
    e.lblTrackNr_MouseDown(9);
    // This copy keeps the record alive while the shared table has an empty entry, and it is put
    // back before the style is used again.
    const std::shared_ptr<CSeqChannel> record = GlobalStuff::SeqChannel.at(9);
    GlobalStuff::SeqChannel.at(9).reset();
    EXPECT_ANY_THROW(e._TrackInit_Action());
    GlobalStuff::SeqChannel.at(9) = record;
    const std::vector<SeEvent> before = seEvents(100);
    // If the step were still open, this event would join it and the undo text would name
    // Initialize. One undo must then remove this event alone.
    ASSERT_GE(SmfAddEventNoPointer(100, 0, 0xB9, 11, 64, 0, ""), 100);
    EXPECT_EQ(seUndoText(100).find("Track:Initialize"), std::string::npos);
    SmfUndo(100);
    EXPECT_EQ(seEvents(100), before);
}

// Sets the panel's controls without running their handlers and then writes the track in one call,
// so everything found in the engine afterwards comes from that call.
TEST_F(StyleEditorTest, TrackPanelWritesTheWholeTrackAndMutesTheOthers)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    const int32_t t = seTrackWithNotes(0, 1);
    ASSERT_GE(t, 0);
    e.lblTrackNr_MouseDown(t);
    // Destination row "12", only the boxes "C" and "Maj" ticked.
    e.popDestChan.SetIndexWithoutAction(3);
    // Ticks one box only, which makes the expected bytes easy to name; the handlers stay silent,
    // so nothing is written yet.
    for (int i = 0; i < 12; ++i)
        e.checkNoteMute(i)->SetValueNoAction(i == 0);
    for (int i = 0; i < 34; ++i)
        e.checkChordMute(i)->SetValueNoAction(i == 0);
    // Gathers the destination and all mute boxes from the panel and writes them together.
    e.UpdateTrack(0);
    char name[32] = {};
    uint8_t notes[2] = {}, chords[5] = {};
    int32_t dest = 0, opaque = 0, drum = 0, rule[8] = {};
    StyleGetTrack(0, 1, t, &dest, name, &opaque, notes, &drum, chords, &rule[0], &rule[1], &rule[2], &rule[3], &rule[4],
                  &rule[5], &rule[6], &rule[7]);
    // Row 3 is stored as 3 + 8 = 11.
    EXPECT_EQ(dest, 11);
    EXPECT_EQ(std::vector<uint8_t>(notes, notes + 2), (std::vector<uint8_t>{0x00, 0x01}));
    EXPECT_EQ(std::vector<uint8_t>(chords, chords + 5), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x01}));
    // Shown again, the same row and boxes; the control area lists the track's events of bar 1 only.
    e.DisplayTrack();
    // Counts channel messages of this track that lie before bar 2. A status of 0xF0 or more has no
    // channel in its low half, so such events are left out.
    int inArea = 0;
    for (const SeEvent& ev : seEvents(100))
        inArea += (ev.status & 0x0F) == t && ev.status >= 0x80 && ev.status < 0xF0 &&
                  ev.tick < SmfBarBeatTickToTicks(100, 2, 1, 0);
    EXPECT_EQ(e.EventList.EventCount, inArea);
    EXPECT_EQ(e.EventList.BarOffset, 0);
    EXPECT_EQ(e.EventList.BarLength, 1);
    EXPECT_EQ(e.popDestChan.ListIndex(), 3);
    EXPECT_TRUE(e.checkNoteMute(0)->Value());
    EXPECT_FALSE(e.checkNoteMute(1)->Value());

    // In the advanced view a channel is its own track: nothing is made.
    EXPECT_EQ(e.AssignToTrack(10), 10);
    EXPECT_EQ(e.TrackNr, 10);
}

// Turns a knob in the grid by steps and by absolute values. The first step has to create the
// controller event; later ones must change that event and not add more.
TEST_F(StyleEditorTest, KnobStepsWriteTheControlAreaAndStayInRange)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    // The modulation knob of track 13: the style has no modulation event there.
    const int32_t row = 12;
    std::shared_ptr<CSeqElement> knob;
    // Empty entries are passed over; type 8 on this row is the modulation knob.
    for (int32_t i = 0; i < 400 && !knob; ++i)
        if (auto el = e.SeqView.Element(i); el && el->type == 8 && el->channel == row) knob = el;
    ASSERT_TRUE(knob);
    // Collects the events of controller 1, the modulation wheel, on the row's channel.
    const auto modulation = [] {
        std::vector<SeEvent> out;
        for (const SeEvent& ev : seEvents(100))
            if (ev.status == 0xB0 + row && ev.d1 == 1) out.push_back(ev);
        return out;
    };
    ASSERT_TRUE(modulation().empty());
    e.SeqView.Refresh(true); // the grid's drawing chases the channel records
    // Set after the repaint, because the repaint fills the channel records again. With 0 the knob
    // knows of no event and has to make a new one.
    GlobalStuff::SeqChannel.at(row)->ModEventId = 0;
    const int32_t from = TestCaptureCount();
    // The second argument is a step and the third an absolute value; -1 as the value means that
    // the step counts. Without an event the step starts from the default, which gives the default
    // + 1.
    e.ElementSetValue(knob, 1, -1);
    std::vector<SeEvent> m = modulation();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].tick, 0);
    EXPECT_EQ(m[0].d2, GlobalStuff::ctrlDefault1 + 1);
    // The controller also goes out at once on the track's destination channel.
    bool sent = false;
    for (const Bytes& b : captured(from))
        sent |= b.size() == 3 && b[1] == 1 && b[2] == GlobalStuff::ctrlDefault1 + 1;
    EXPECT_TRUE(sent);
    // Later steps change that event in place, within 0 to 127.
    struct Step
    {
        int32_t step, value, expected;
    };
    // The order matters, as each row starts from the value before it. From default + 1, a step of
    // -1 gives the default, 300 is cut to 127, a step up stays at 127, 0 is set directly, and a
    // step down stays at 0.
    for (const Step& st : {Step{-1, -1, GlobalStuff::ctrlDefault1}, Step{0, 300, 127}, Step{1, -1, 127}, Step{0, 0, 0},
                           Step{-1, -1, 0}}) {
        e.ElementSetValue(knob, st.step, st.value);
        m = modulation();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].d2, st.expected) << st.step << " " << st.value;
    }
    EXPECT_EQ(SmfIsDirty(100), 1);
}

// Runs the same round trip through the event list, the piano roll and the staff: hand the track
// over, add a note in the copy, close the view and find the note in the style.
TEST_F(StyleEditorTest, EachSequenceViewTakesTheTrackAndGivesItBack)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    const int32_t t = seTrackWithNotes(0, 1);
    ASSERT_GE(t, 0);
    e.lblTrackNr_MouseDown(t);
    const auto [from, to] = sePartTicks(0, 1);
    // The views share no common way to ask for their channel, so each case brings functions that
    // read its own controls.
    struct Case
    {
        const char* item;
        std::function<plat::Window&()> view;
        std::function<int()> channelRow; // the channel the view's selector shows
        std::function<bool()> selectorShown;
    };
    // The channel lists start with a different number of extra rows: one in the event list, none
    // in the piano roll and two in the staff. std::ref keeps the lambdas from returning a copy of
    // the window.
    const Case cases[] = {
        {"Event List", [] { return std::ref<plat::Window>(SeqEventList::instance()); },
         [] { return SeqEventList::instance().popIncludeChannels.ListIndex() - 1; },
         [] { return SeqEventList::instance().popIncludeChannels.Visible(); }},
        {"Piano Roll", [] { return std::ref<plat::Window>(SeqRoll::instance()); },
         [] { return SeqRoll::instance().popRollChannel.ListIndex(); },
         [] { return SeqRoll::instance().popRollChannel.Visible() || SeqRoll::instance().lblChannel.Visible(); }},
        {"Staff", [] { return std::ref<plat::Window>(SeqStaff::instance()); },
         [] { return SeqStaff::instance().popStaffChannel.ListIndex() - 2; },
         [] { return SeqStaff::instance().popStaffChannel.Visible() || SeqStaff::instance().lblChannel.Visible(); }},
    };
    // Counts the added notes by pitch 40 to 42 and velocity 90 at the variation's first tick, on
    // the track's own channel and not on the destination channel used in the copy.
    const auto handed = [from = from, t] {
        int n = 0;
        for (const SeEvent& ev : seEvents(100))
            n += ev.status == 0x90 + t && ev.tick == from && ev.d1 >= 40 && ev.d1 < 43 && ev.d2 == 90;
        return n;
    };
    // Such notes could already be in the style, so only the increase is compared.
    const int already = handed();
    int added = 0;
    for (const Case& c : cases) {
        plat::MenuItem item(c.item);
        e.SeqView_ContextualMenuAction(item);
        ASSERT_TRUE(GlobalStuff::bEditStyleTrack) << c.item;
        EXPECT_EQ(GlobalStuff::CurrentSeqId, 94) << c.item;
        plat::Window& view = c.view();
        EXPECT_TRUE(view.Visible()) << c.item;
        EXPECT_EQ(view.MenuBar(), &MenuBarEmpty()) << c.item;
        EXPECT_EQ(c.channelRow(), e.Track.DestChan) << c.item;
        EXPECT_FALSE(c.selectorShown()) << c.item;
        // Each view gets its own pitch, 40, 41 and 42, and the copy uses the destination channel.
        // Tick 0 there becomes the variation's first tick in the style.
        ASSERT_GE(SmfAddEventNoPointer(94, 0, 0x90 + e.Track.DestChan, 40 + added, 90, 0, ""), 100);
        ++added;
        view.Close();
        EXPECT_FALSE(GlobalStuff::bEditStyleTrack) << c.item;
        EXPECT_EQ(GlobalStuff::CurrentSeqId, 0) << c.item;
        EXPECT_FALSE(GlobalStuff::bActivatedFromStyleEditor) << c.item;
    }
    // Each view's note is back in the track; the events live on the track's own channel in the style.
    EXPECT_EQ(handed() - already, added);
    EXPECT_EQ(SmfIsDirty(100), 1);
}

// Checks how an overlong track name is shortened when the field loses the focus, and that a newly
// chosen destination refreshes the panel once.
TEST_F(StyleEditorTest, TrackNameTrimAndTheDestinationRefresh)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    const int32_t t = seTrackWithNotes(0, 1);
    ASSERT_GE(t, 0);
    e.lblTrackNr_MouseDown(t);
    struct NameCase
    {
        std::string typed;
        int insertion;
        std::string stored;
    };
    // From nine characters on, the one just before the insertion point is dropped, so "Bass9line"
    // with the insertion point at 5 loses the 9. Just one goes: "Basslines1" keeps nine
    // characters. Short and empty names stay as typed.
    for (const NameCase& c :
         {NameCase{"Bassline9", 9, "Bassline"}, NameCase{"Basslines1", 10, "Basslines"},
          NameCase{"Bass9line", 5, "Bassline"}, NameCase{"Short", 5, "Short"}, NameCase{"", 0, ""}}) {
        e.txtTrackName.Text(c.typed);
        e.txtTrackName.SelStart(c.insertion);
        e.txtTrackName.LostFocus();
        CTrack r;
        r.GetTrack(0, 1, t);
        EXPECT_EQ(r.Name, c.stored) << c.typed;
        EXPECT_EQ(e.txtTrackName.Text(), c.stored) << c.typed;
    }

    // A destination chosen by the user refreshes the editor once: the scope returns to its first row.
    e.PopApplyParts.ListIndex(2);
    // Row 5 is stored as 5 + 8 = 13. The refresh sets the scope back to row 0, while the
    // destination must still show the row just chosen.
    e.popDestChan.ListIndex(5);
    CTrack r;
    r.GetTrack(0, 1, t);
    EXPECT_EQ(r.DestChan, 13);
    EXPECT_EQ(e.PopApplyParts.ListIndex(), 0);
    EXPECT_EQ(e.popDestChan.ListIndex(), 5);
    // Set by the program, nothing is written.
    clearDirty();
    e.popDestChan.SetIndexWithoutAction(2);
    r.GetTrack(0, 1, t);
    EXPECT_EQ(r.DestChan, 13);
    EXPECT_EQ(SmfIsDirty(100), 0);
}

} // namespace

namespace {

// Checks the captions, hints and destinations in the grid for each track, under two compatibility
// settings and in both views.
TEST_F(StyleEditorTest, InstrumentCellsFollowTheTrackAndUnusedTracksAskToBeInitialized)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    GlobalStuff::ProductCode = 1;
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    ASSERT_FALSE(e.bSimple);
    int32_t out = 0, compat = 0, gmMsb = 0, gmLsb = 0, sync = 0, masterIn = 0;
    // The preferences are read first, so that the test can change only the compatibility and
    // restore the rest afterwards.
    GetPrefMidiDevices(&out, &compat, &gmMsb, &gmLsb, &sync, &masterIn);
    const int32_t part = e.SelectedPart();
    ASSERT_GE(part, 1);
    // Counts how many rows took each branch of the check, so that the test can tell whether the
    // style covered them.
    struct Seen
    {
        int unused = 0, drums = 0, undefined = 0, named = 0;
    };
    // Sets the compatibility, repaints the grid and compares each row with the track record in the
    // engine. It returns the tally of the branches taken.
    const auto check = [&](int32_t compatibility) {
        SetPrefMidiDevices(out, compatibility, gmMsb, gmLsb, sync, masterIn);
        e.SeqView.Refresh(true); // the full paint chases the rows and fills their instrument cells
        Seen seen;
        for (int32_t row = 0; row < 16; ++row) {
            CTrack t;
            t.GetTrack(0, part, row);
            const int32_t base = 11 * (row + 1);
            const auto instrument = e.SeqView.Element(base + 1);
            // All eleven cells of a row have to carry the track's destination, because the hint is
            // asked for by cell.
            for (int32_t k = 0; k <= 10; ++k)
                EXPECT_EQ(e.SeqView.Element(base + k)->destchan, t.DestChan) << row << " " << k;
            const std::string hint = e.SeqView.GetInfo(base + 1, false, true);
            // A negative destination means that the track is not in use: its instrument cells are
            // blank and the hint asks for Initialize. The remaining checks do not apply to it.
            if (t.DestChan < 0) {
                ++seen.unused;
                for (int32_t k = 1; k <= 4; ++k)
                    EXPECT_EQ(e.SeqView.Element(base + k)->caption, "") << row;
                EXPECT_EQ(hint, "Initialize this track in the Edit menu before starting to use it") << row;
                continue;
            }
            EXPECT_EQ(hint, "Track " + std::to_string(row + 1) + " instrument, leftclick to edit, rightclick to clear");
            // With compatibility 0 a track counts as drums either by its own flag or by playing on
            // channel index 9, and the cell then shows no instrument name.
            if (compatibility == 0 && (t.DrumTrack || t.DestChan == 9)) {
                ++seen.drums;
                EXPECT_EQ(instrument->caption, "Drums") << row;
            } else if (GlobalStuff::SeqChannel.at(size_t(row))->PatchEventId <= 0) {
                ++seen.undefined;
                EXPECT_EQ(instrument->caption, "<undefined>") << row;
                EXPECT_EQ(e.SeqView.Element(base + 2)->caption, "") << row;
            } else {
                ++seen.named;
                // Turns a cell's caption into a number, which throws on an empty one. Rows without
                // a patch are therefore handled in the branch before.
                const auto number = [&](int32_t k) { return std::stoi(e.SeqView.Element(base + k)->caption); };
                EXPECT_EQ(instrument->caption, GlobalStuff::InstrumentName(number(3), number(4), number(2))) << row;
                EXPECT_NE(e.SeqView.Element(base + 2)->caption, "") << row;
            }
        }
        return seen;
    };
    // The style has to contain an unused, a drum and a named track; otherwise the loop would pass
    // without having tested those cases.
    const Seen gm = check(0);
    EXPECT_GT(gm.unused, 0);
    EXPECT_GT(gm.drums, 0);
    EXPECT_GT(gm.named, 0);
    // Under XG the drum track shows its own instrument (or that it has none).
    const Seen xg = check(1);
    // No row is shown as plain drums now, so the former drum rows have to turn up among the named
    // or undefined ones, and the total stays the same.
    EXPECT_EQ(xg.drums, 0);
    EXPECT_EQ(xg.unused, gm.unused);
    EXPECT_EQ(xg.named + xg.undefined, gm.named + gm.undefined + gm.drums);
    SetPrefMidiDevices(out, compat, gmMsb, gmLsb, sync, masterIn);

    // The simple view's rows are channels: an unused one asks for the channel to be initialized.
    e.btnAdvanced.Push();
    ASSERT_TRUE(e.bSimple);
    e.SeqView.Refresh(true);
    for (int32_t row = 8; row < 16; ++row) {
        // Finds the track that plays this channel. A negative answer means that there is none, and
        // the row number itself is used as the track.
        const int32_t track = GlobalStuff::SimpleChanToTrack(0, row);
        CTrack t;
        t.GetTrack(0, part, track > -1 ? track : row);
        const int32_t position = 11 * (row + 1) + 3;
        EXPECT_EQ(e.SeqView.Element(position)->destchan, t.DestChan) << row;
        if (t.DestChan < 0)
            EXPECT_EQ(e.SeqView.GetInfo(position, false, true),
                      "Initialize this channel in the Edit menu before starting to use it");
        else
            EXPECT_EQ(e.SeqView.GetInfo(position, false, true).rfind("Channel ", 0), 0u);
    }
    // In editions 3 and 4 the instrument cell never marks a track unused.
    GlobalStuff::ProductCode = 4;
    e.btnAdvanced.Push();
    e.SeqView.Refresh(true);
    for (int32_t row = 0; row < 16; ++row) {
        const int32_t base = 11 * (row + 1);
        // Preset to 0 so that a negative mark set by the drawing would be noticed.
        e.SeqView.Element(base + 3)->destchan = 0;
        e.SeqView.DrawInstrument(row, true);
        EXPECT_EQ(e.SeqView.Element(base + 3)->destchan, 0) << row;
        EXPECT_EQ(e.SeqView.GetInfo(base + 3, false, true).rfind("Track ", 0), 0u) << row;
    }
}

} // namespace

namespace {

// Passes the engine's log lines to the program's log. The callback is noexcept, so an exception
// leaving it would end the process; it is swallowed and the line is lost.
void styleTestLog(int32_t level, const char* text) noexcept
{
    try {
        GlobalStuff::LogLine(level, text);
    } catch (...) {
    }
}

} // namespace

namespace {

// The chooser's choice on an instrument cell: the advanced view hears it on the track's destination (the track's
// pop-up first, written to the control area); the simple view hears it on the channel and writes no destination.
TEST_F(StyleEditorTest, AChosenPatchIsHeardOnTheRightChannelAndOnlyTheAdvancedViewWritesADestination)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    GlobalStuff::ProductCode = 1;
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    // Set so that the chooser opens with the list the timer below waits for, the one with 128
    // entries.
    GlobalStuff::PatchNameOption = 0;
    // The editor is the active window again, as after a user's click on it: its activation shows the style afresh,
    // so it comes before the test sets the pop-ups, not while the chooser is open.
    const auto activate = [&] {
        // Waits until the window system has really made the window active, so that the refresh
        // caused by it is over before the test goes on.
        e.widget()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(e.widget()));
    };
    activate();
    // Clicks the instrument cell of a row; the chooser, once filled, takes GM program 7.
    const auto choose = [&](int32_t row) {
        // The click returns only after the chooser has closed, so the choice has to be made from a
        // timer started beforehand. It looks for the chooser every 10 milliseconds.
        bool chosen = false;
        int tries = 0;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            PatchName* chooser = PatchName::existing();
            // The list yields while it fills, and ignores a click until the fill has ended.
            if (chooser && chooser->PatchList.ListCount() == 128 && !chooser->Filling()) {
                // Stopped before the click, so that the timer cannot fire again while the choice
                // is being handled.
                timer.stop();
                chosen = true;
                chooser->PatchList_CellClick(7, 2, 5, 5);
            } else if (++tries > 1000) {
                // After about 1000 rounds of 10 milliseconds the chooser is cancelled, so the test
                // fails on the flag instead of waiting forever.
                if (chooser) chooser->btnCancel_Action(); // taken once a running fill has ended
                if (!PatchName::existing()) timer.stop();
            }
        });
        timer.start();
        const auto cell = e.SeqView.Element(11 * (row + 1) + 1);
        // The simple view draws its rows 144 pixels higher than the cells' stored positions, so
        // the click has to move up by the same amount.
        const int32_t top = cell->top - (e.bSimple ? 144 : 0);
        e.SeqView_MouseDown(cell->left + 2, top + 2);
        EXPECT_TRUE(chosen) << row;
        activate();
    };
    // Reads the destinations in part 0, the control area, for all sixteen tracks.
    const auto controlDestinations = [] {
        std::vector<int32_t> out;
        for (int32_t t = 0; t < 16; ++t) {
            CTrack r;
            r.GetTrack(0, 0, t);
            out.push_back(r.DestChan);
        }
        return out;
    };
    // Lists the channels on which program 7 went out since the given point. Comparing the whole
    // list also shows a message sent twice or on an extra channel.
    const auto programsSentOn = [](int32_t from) {
        std::vector<int32_t> channels;
        for (const Bytes& m : captured(from))
            if (m.size() >= 2 && (m[0] & 0xF0) == 0xC0 && m[1] == 7) channels.push_back(m[0] & 0x0F);
        return channels;
    };

    // Simple view: channel 12.
    ASSERT_TRUE(e.bSimple);
    const std::vector<int32_t> before = controlDestinations();
    int32_t from = TestCaptureCount();
    choose(11);
    EXPECT_EQ(programsSentOn(from), (std::vector<int32_t>{11}));
    EXPECT_EQ(controlDestinations(), before) << "no destination written in the simple view";

    // Advanced view, track 4 with its own destination pop-up at channel 13 and none for the control area.
    e.btnAdvanced.Push();
    ASSERT_FALSE(e.bSimple);
    e.lblTrackNr_MouseDown(3);
    e.popDestChanControlArea.SetIndexWithoutAction(-1);
    // Row 4 of the destination list is 4 + 8 = 12, the index of channel 13. With no control-area
    // destination this one is both heard and written.
    e.popDestChan.SetIndexWithoutAction(4);
    from = TestCaptureCount();
    choose(3);
    EXPECT_EQ(programsSentOn(from), (std::vector<int32_t>{12}));
    EXPECT_EQ(controlDestinations()[3], 12);
    // A control-area destination is heard and not written.
    e.popDestChanControlArea.SetIndexWithoutAction(2);
    // Taken after the pop-up was set, so that the comparison shows whether the choice itself
    // writes anything.
    const std::vector<int32_t> kept = controlDestinations();
    from = TestCaptureCount();
    choose(3);
    // Row 2 gives 2 + 8 = 10: the control-area destination goes before the track's own.
    EXPECT_EQ(programsSentOn(from), (std::vector<int32_t>{10}));
    EXPECT_EQ(controlDestinations(), kept);
}

} // namespace

// The grid remembers event ids of the style it shows. After a switch to another style or a song
// those ids belong to another sequence, and looking them up would leave error lines in the log,
// which is what this test searches for.
TEST_F(StyleEditorTest, ASecondStyleIsShownWithoutReadingTheFirstOnesEvents)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    const char* const other = "styles/PopBossa1.S629.prs";
    ZEL_SKIP_WITHOUT_TESTDATA(other);
    const std::string log = openLog();
    // From here on the engine's own messages also reach the log file that is read at the end.
    StartLog(&styleTestLog);
    // The song's window is open beside the editor, as at start.
    Sequencer::instance().Show();
    plat::DoEvents(20);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    ASSERT_TRUE(waitFor([&e] { return e.IsActive(); }, 60000));
    e.ShowStyle();
    e.SeqView.Refresh(true);
    plat::DoEvents(20);
    // Makes sure that the first style left ids in the channel records; without them there would be
    // nothing stale to look up.
    bool chased = false;
    for (const auto& channel : GlobalStuff::SeqChannel)
        chased = chased || (channel && (channel->PatchEventId > 0 || channel->VolEventId > 0));
    ASSERT_TRUE(chased) << "the first style shows no channel state";

    // File > Open Style with the editor current: the style goes to a new slot and the editor shows it.
    plat::DialogScript::expectOpenFile(zeltest::testDataPath(other));
    GlobalStuff::OpenStyle();
    ASSERT_EQ(GlobalStuff::CurrentStyleId, 1);
    // Before the editor shows the new style, its grid is drawn again (a knob step, an uncovered window).
    e.SeqView.DrawType(9);
    e.ShowStyle();
    plat::DoEvents(50);
    // A song with channel settings is current while the editor, behind, paints its grid again.
    for (int32_t c = 0; c < 16; ++c) {
        // Gives the song a program and a volume on all sixteen channels, so that a repaint has
        // song events it could mistake for the style's.
        SmfAddEventNoPointer(0, 0, 0xC0 + c, 5, 0, 0, "");
        SmfAddEventNoPointer(0, 0, 0xB0 + c, 7, 90, 0, "");
    }
    GlobalStuff::SetWindow(zel::WindowCode::Sequencer);
    e.SeqView.Refresh(true);
    plat::DoEvents(50);
    // Releasing the log file closes it, so that its lines are on disk before it is read.
    GlobalStuff::LogFile.reset();
    const std::string text = coretest::readFile(log);
    EXPECT_EQ(text.find("no event"), std::string::npos) << text;
    EXPECT_EQ(text.find("Invalid eventId"), std::string::npos) << text;
    // Put back, because other tests expect slot 0 to be the current one.
    GlobalStuff::CurrentStyleId = 0;
}
