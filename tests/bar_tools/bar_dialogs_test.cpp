// The bar-range dialogs: the engine call each makes from its controls, their layout and modes, and the edits
// that OK makes in the engine (with their undo, the clipboard and playback).

#include "playback/playback_test_support.h"
#include "support/TestData.h"

#include "bar_tools/BarRangeDialogs.h"
#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"
#include "platform/WindowGrab.h"
#include "style_editor/StyleEditor.h"

#include <functional>
#include <sstream>

namespace {

// The callers name A themselves: string where flag strings are mixed with numbers, int32_t where
// all fields are numeric. An empty list gives an empty string.
template <class A> std::string joined(std::initializer_list<A> values)
{
    std::ostringstream out;
    bool first = true;
    for (const A& v : values) {
        out << (first ? "" : " ") << v;
        first = false;
    }
    return out.str();
}

// Each Args type has its own `text` overload, and `callOf` picks one by the type that `Call()`
// returns. These types come from outside this unnamed namespace, so argument-dependent lookup
// would not find an overload placed below `callOf`; a new one belongs above it.
std::string text(const seqAdjust::Args& a)
{
    return "SmfEditAdjust " + joined<std::string>({std::to_string(a.seq), std::to_string(a.firstBar),
                                                   std::to_string(a.lastBar), a.channels, std::to_string(a.notes),
                                                   std::to_string(a.controllers), std::to_string(a.controllerType),
                                                   std::to_string(a.newFirst), std::to_string(a.newLast)});
}
std::string text(const seqChannels::Args& a)
{
    // Joined with commas, so that the sixteen entries stay one field among the space-separated
    // ones. `std::to_string` prints each byte as a number; streaming a uint8_t would print a
    // character.
    std::string map;
    for (uint8_t b : a.map)
        map += (map.empty() ? "" : ",") + std::to_string(b);
    return "SmfEditChannels " +
           joined<std::string>({std::to_string(a.seq), std::to_string(a.firstBar), std::to_string(a.lastBar), map});
}
std::string text(const seqQuantize::Args& a)
{
    return "SmfEditQuantize " +
           joined<std::string>({std::to_string(a.seq), std::to_string(a.firstBar), std::to_string(a.lastBar),
                                a.channels, std::to_string(a.resolution)});
}
std::string text(const seqCopy::Args& a)
{
    return "SmfEditCopy " +
           joined<std::string>({std::to_string(a.seq), std::to_string(a.firstBar), std::to_string(a.lastBar),
                                a.channels, a.kinds, std::to_string(a.controller), std::to_string(a.mode)});
}
std::string text(const seqPaste::Args& a)
{
    // The braces refuse narrowing: a field widened beyond int32_t would stop compiling here
    // instead of being cut short.
    return "SmfEditPaste " + joined<int32_t>({a.target, a.source, a.bar, a.channel, a.mode});
}
std::string text(const seqDelete::Args& a)
{
    return "SmfEditDelete " + joined<int32_t>({a.seq, a.bar1, a.bar2, a.mode});
}
std::string text(const seqHumanize::Args& a)
{
    return "SmfEditHumanize " +
           joined<std::string>({std::to_string(a.seq), std::to_string(a.firstBar), std::to_string(a.lastBar),
                                a.channels, std::to_string(a.bassPatch), std::to_string(a.pitch),
                                std::to_string(a.velocity), std::to_string(a.noteStart), std::to_string(a.noteLength)});
}
std::string text(const seqSlide::Args& a)
{
    return "SmfEditSlide " + joined<int32_t>({a.seq, a.firstBar, a.lastBar, a.channel, a.kind, a.ticks});
}
std::string text(const seqTranspose::Args& a)
{
    return "SmfEditTranspose " +
           joined<std::string>({std::to_string(a.seq), std::to_string(a.firstBar), std::to_string(a.lastBar),
                                a.channels, std::to_string(a.semitones), std::to_string(a.chords)});
}
std::string text(const seqProcessBarTriggers::Args& a)
{
    return "SmfEditProcessBarTriggers " + joined<int32_t>({a.seq, a.triggerChannel, a.triggerNote, a.snapChannel,
                                                           a.snapResolution, a.snap, a.createBars});
}

// A fresh dialog, its controls set by `set`, and the call that OK would make.
template <class D> std::function<std::string()> callOf(std::function<void(D&)> set = {}, const char* type = nullptr)
{
    // Nothing is opened until the returned function runs, so a whole table of cases can be built
    // first although only one dialog of each class exists at a time. `type` is captured as a
    // pointer and must outlive the function, as string literals do.
    return [set, type] {
        // Without this, `instance()` could hand back the dialog of the previous case with its
        // controls still changed.
        if (D* old = D::existing()) old->Close();
        D& d = D::instance();
        // The mode is set before `set` and `Call()`, since the call depends on it: the same
        // seqCopy defaults give mode 2 for "cut" and 1 for "copy".
        if (type) d.Type = type;
        if (set) set(d);
        return text(d.Call());
    };
}

// Counts newlines, which for the output of `events` is the number of events, as each line ends in
// one. Empty text gives 0.
int countLines(const std::string& text)
{
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

class BarDialogsTest : public playbacktest::PlaybackTest
{
  protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
        GlobalStuff::ProductCode = 1;
    }
    void TearDown() override
    {
        // The windows go first, while what PlaybackTest set up is still there.
        zel::destroyAllWindows();
        PlaybackTest::TearDown();
    }

    static std::string undoText(int32_t seq)
    {
        char buf[512] = {};
        SmfGetUndoDescription(seq, buf);
        return buf;
    }
    // The song's events as "tick status d1 d2" lines.
    static std::string events(int32_t seq)
    {
        std::ostringstream out;
        int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
        for (;;) {
            SmfGetNextEvent(seq, &id, &tick, &status, &d1, &d2, &d3);
            // An id below 100 marks the end, so an empty sequence gives an empty string.
            if (id < 100) break;
            out << tick << ' ' << status << ' ' << d1 << ' ' << d2 << '\n';
        }
        return out.str();
    }
};

// Compares calls as text and never pushes OK, so no edit reaches the engine. The rows pin down how
// list rows, empty fields and odd ranges turn into arguments.
TEST_F(BarDialogsTest, EachDialogCallsTheEngineWithWhatItsControlsHold)
{
    const std::string all = "1111111111111111";
    struct Case
    {
        const char* what;
        std::function<std::string()> call;
        std::string expected;
    };
    const Case cases[] = {
        {"adjust defaults", callOf<seqAdjust>(), "SmfEditAdjust 0 1 9999 " + all + " 1 1 0 0 0"},
        {"adjust include all", callOf<seqAdjust>([](seqAdjust& d) { d.btnIncludeAll.Push(); }),
         "SmfEditAdjust 0 0 0 " + all + " 1 1 0 0 0"},
        {"adjust include none", callOf<seqAdjust>([](seqAdjust& d) { d.btnIncludeNone.Push(); }),
         "SmfEditAdjust 0 0 0 0000000000000000 0 0 0 0 0"},
        {"adjust controller 7, range 100 to 20", callOf<seqAdjust>([](seqAdjust& d) {
             // The row is one more than the controller number and is sent as it is: row 8 is
             // controller 7, row 128 is controller 127, and 0 means no particular controller.
             d.popControllerType.ListIndex(8);
             d.chkControllers.Value(false);
             d.txtFrom1.Text("100");
             d.txtThru1.Text("20");
         }),
         "SmfEditAdjust 0 1 9999 " + all + " 1 0 8 100 20"},
        {"channels defaults", callOf<seqChannels>(), "SmfEditChannels 0 1 9999 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {"channels exchange 1 and 2, merge 3 into 10", callOf<seqChannels>([](seqChannels& d) {
             // Boxes, rows and map entries all count from 0: entry 0 becomes 1, entry 1 becomes 0
             // and entry 2 becomes 9, so channels 1 and 2 swap and channel 3 joins channel 10.
             d.popNewChannel(0)->ListIndex(1);
             d.popNewChannel(1)->ListIndex(0);
             d.popNewChannel(2)->ListIndex(9);
             // Text that is not a number is read as 0, hence the last bar 0 in the expected call,
             // while the first bar keeps its default of 1.
             d.txtThru.Text("x");
         }),
         "SmfEditChannels 0 1 0 1,0,9,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {"quantize defaults", callOf<seqQuantize>(), "SmfEditQuantize 0 1 9999 " + all + " 2"},
        {"quantize 32nd triplet, channel 16 alone", callOf<seqQuantize>([](seqQuantize& d) {
             d.popResolution.ListIndex(7);
             // Clears boxes 0 to 14, which leaves only the sixteenth flag set.
             for (int i = 0; i < 15; ++i)
                 d.chkChannel(i)->Value(false);
         }),
         "SmfEditQuantize 0 1 9999 0000000000000001 7"},
        {"cut defaults", callOf<seqCopy>({}, "cut"), "SmfEditCopy 0 1 9999 " + all + " 1000000000000000 0 2"},
        {"copy bars 12 to 4, controller 127, none",
         callOf<seqCopy>(
             [](seqCopy& d) {
                 d.btnIncludeNone.Push();
                 // A last bar below the first is raised to it: 12 to 4 is sent as 12 to 12.
                 d.txtFrom.Text("12");
                 d.txtThru.Text("4");
                 d.popControllerType.ListIndex(128);
             },
             "copy"),
         "SmfEditCopy 0 12 12 0000000000000000 0000000000000000 128 1"},
        {"copy include all", callOf<seqCopy>([](seqCopy& d) { d.btnIncludeAll.Push(); }, "copy"),
         "SmfEditCopy 0 1 9999 " + all + " " + all + " 0 1"},
        {"paste defaults", callOf<seqPaste>({}, "paste"), "SmfEditPaste 0 -1 0 0 1"},
        {"import at bar 3 on channel 16",
         callOf<seqPaste>(
             [](seqPaste& d) {
                 d.txtBar.Text("3");
                 // Here the row is the channel number itself, so row 16 is sent as 16, and the
                 // default row sends 0.
                 d.popChannel.ListIndex(16);
             },
             "import"),
         "SmfEditPaste 0 -1 3 16 2"},
        {"insert 2 bars at 5",
         callOf<seqDelete>(
             [](seqDelete& d) {
                 // In this mode the second field is the number of bars, so 5 and 2 insert two bars
                 // at bar 5. The last argument tells the modes apart: 1 delete, 2 insert, 3 clear.
                 d.txtBar1.Text("5");
                 d.txtBar2.Text("2");
             },
             "insert"),
         "SmfEditDelete 0 5 2 2"},
        {"delete 3 to 4",
         callOf<seqDelete>(
             [](seqDelete& d) {
                 d.txtBar1.Text("3");
                 d.txtBar2.Text("4");
             },
             "delete"),
         "SmfEditDelete 0 3 4 1"},
        {"clear, fields empty", callOf<seqDelete>({}, "clear"), "SmfEditDelete 0 0 0 3"},
        {"humanize defaults", callOf<seqHumanize>(), "SmfEditHumanize 0 1 9999 " + all + " 0 0 0 0 0"},
        {"humanize note length 10", callOf<seqHumanize>([](seqHumanize& d) { d.popLength.ListIndex(10); }),
         "SmfEditHumanize 0 1 9999 " + all + " 0 0 0 0 10"},
        {"slide defaults", callOf<seqSlide>(), "SmfEditSlide 0 1 9999 -1 0 0"},
        {"slide lyrics of channel 1 by -120", callOf<seqSlide>([](seqSlide& d) {
             // The channel is the row less one: row 0 sends -1 and row 1 sends 0 for channel 1.
             // The type row is sent unchanged.
             d.PopChannel.ListIndex(1);
             d.PopType.ListIndex(1);
             d.txtTicks.Text("-120");
         }),
         "SmfEditSlide 0 1 9999 0 1 -120"},
        {"transpose defaults", callOf<seqTranspose>(), "SmfEditTranspose 0 1 9999 1111111110111111 0 1"},
        {"transpose +12 without chords, channel 10 too", callOf<seqTranspose>([](seqTranspose& d) {
             // The list is centred on no transposition, so the amount is the row less 12: row 24
             // gives +12.
             d.popSemitones.ListIndex(24);
             d.chkChords.Value(false);
             // Channel 10 is the only box that starts cleared, as the defaults above show; setting
             // it gives all sixteen flags.
             d.chkChannel(9)->Value(true);
         }),
         "SmfEditTranspose 0 1 9999 " + all + " 12 0"},
        {"bar triggers defaults", callOf<seqProcessBarTriggers>(), "SmfEditProcessBarTriggers 0 9 -1 0 1 1 1"},
        {"bar triggers note 0, no snap", callOf<seqProcessBarTriggers>([](seqProcessBarTriggers& d) {
             // The row less one is sent, so row 1 is note 0 and the default row sends -1.
             d.popNote.ListIndex(1);
             // Only the snap flag drops to 0; the snap channel and resolution are still sent with
             // their defaults.
             d.chkSnap.Value(false);
         }),
         "SmfEditProcessBarTriggers 0 9 0 0 1 0 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
}

TEST_F(BarDialogsTest, ChannelBoxesStandInFourRowsOfFour)
{
    seqQuantize& d = seqQuantize::instance();
    for (int i = 0; i < 16; ++i) {
        ASSERT_NE(d.chkChannel(i), nullptr);
        // Four boxes to a row, 42 apart across and 20 down. Box 6 is the third of the second row:
        // left 103 + 42 * 2 = 187, top 109 + 20 * 1 = 129.
        EXPECT_EQ(d.chkChannel(i)->Left(), 103 + 42 * (i % 4)) << i;
        EXPECT_EQ(d.chkChannel(i)->Top(), 109 + 20 * (i / 4)) << i;
        EXPECT_EQ(d.chkChannel(i)->Caption(), std::to_string(i + 1));
        EXPECT_TRUE(d.chkChannel(i)->Value());
    }
    seqChannels& c = seqChannels::instance();
    EXPECT_EQ(c.oldChannel(15)->Text(), "16   ->");
    EXPECT_EQ(c.popNewChannel(15)->Text(), "16");
    // This dialog has one row for each channel, 24 apart, so the last one stands at 96 + 360 =
    // 456.
    EXPECT_EQ(c.popNewChannel(15)->Top(), 96 + 15 * 24);
}

// Changes two controls, cancels and opens the dialog again: values from an abandoned dialog must
// not come back as the new defaults.
TEST_F(BarDialogsTest, DialogsOpenWithTheirDefaultsEveryTime)
{
    seqQuantize& first = seqQuantize::instance();
    first.txtFrom.Text("5");
    first.chkChannel(3)->Value(false);
    first.btnCancel.Push();
    seqQuantize& again = seqQuantize::instance();
    EXPECT_EQ(text(again.Call()), "SmfEditQuantize 0 1 9999 1111111111111111 2");
}

TEST_F(BarDialogsTest, DeleteDialogTakesTitleAndLabelsFromItsMode)
{
    for (const char* type : {"insert", "clear", "delete"}) {
        seqDelete& d = seqDelete::instance();
        d.Type = type;
        // Called directly because the dialog is never shown here. `Type` has to be set before it,
        // since title and labels are worked out from the mode at this point.
        d.Event_Activate();
        const bool insert = std::string(type) == "insert";
        EXPECT_EQ(d.label1.Text(), insert ? "Insert At Bar:" : "From:");
        EXPECT_EQ(d.label2.Text(), insert ? "Number Of Bars:" : "Thru:");
        EXPECT_EQ(d.Title(), std::string(type) == "insert"  ? "Insert Bars"
                             : std::string(type) == "clear" ? "Clear Bars"
                                                            : "Delete Bars");
        // Closes the dialog, so the next mode starts from a new one.
        d.btnCancel.Push();
    }
}

TEST_F(BarDialogsTest, CutAndPasteThroughTheDialogsAreOneUndoStepEach)
{
    // Status 144 is a note-on and 176 a control change, both on channel 1. Bar 2 holds one of
    // each, so the cut can show that its default kinds take the note and leave the controller.
    add(0, 144, 60, 100);
    add(barTick(2), 144, 62, 100);
    add(barTick(2) + 10, 176, 7, 90);
    const std::string before = events(0);

    seqCopy& cut = seqCopy::instance();
    cut.Type = "cut";
    cut.txtFrom.Text("2");
    cut.txtThru.Text("2");
    cut.btnOK.Push();
    EXPECT_EQ(seqCopy::existing(), nullptr) << "OK closes the dialog";
    EXPECT_EQ(GlobalStuff::ClipBoardId, 0);
    EXPECT_EQ(undoText(0), "Cut events");
    EXPECT_EQ(events(0), "0 144 60 100\n" + std::to_string(barTick(2) + 10) + " 176 7 90\n") << "notes alone are cut";

    seqPaste& paste = seqPaste::instance();
    paste.Type = "paste";
    paste.txtBar.Text("4");
    // Row 3 sends the pasted note to channel 3, so its status goes from 144 to 146, and it moves
    // from bar 2 to bar 4.
    paste.popChannel.ListIndex(3);
    paste.btnOK.Push();
    EXPECT_EQ(undoText(0), "Paste events");
    EXPECT_NE(events(0).find(std::to_string(barTick(4)) + " 146 62 100\n"), std::string::npos);

    // Two edits, two undos: the first takes back the paste, the second the cut.
    SmfUndo(0);
    SmfUndo(0);
    EXPECT_EQ(events(0), before);
}

TEST_F(BarDialogsTest, CopyRefusesBarZeroAndStaysOpen)
{
    // The answer is queued before OK is pushed, because the message comes up during that push.
    plat::DialogScript::expectMessage("OK");
    seqCopy& d = seqCopy::instance();
    d.Type = "copy";
    // An empty field is refused, unlike a last bar that is merely too small, which is raised to
    // the first bar.
    d.txtThru.Text("");
    d.btnOK.Push();
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_EQ(plat::DialogScript::shown()[0].text, "Bar from and bar thru must be specified");
    EXPECT_EQ(seqCopy::existing(), &d);
    // The clipboard id is still -1, so the refused copy stored nothing.
    EXPECT_EQ(GlobalStuff::ClipBoardId, -1);
}

TEST_F(BarDialogsTest, TransposeReportsNotesItCouldNotMove)
{
    // Row 24 is +12: 120 would become 132, above 127, and stays where it is, while 60 becomes 72.
    // One note that cannot move does not hold back the others.
    add(0, 144, 120, 100);
    add(0, 144, 60, 100);
    plat::DialogScript::expectMessage("OK");
    seqTranspose& d = seqTranspose::instance();
    d.popSemitones.ListIndex(24);
    d.btnOK.Push();
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_EQ(plat::DialogScript::shown()[0].text, "1 note was not transposed: it would leave the notes 0 to 127");
    EXPECT_EQ(events(0), "0 144 120 100\n0 144 72 100\n");
}

TEST_F(BarDialogsTest, AnEditStopsThePlayFirst)
{
    // Eight bars of notes keep the song playing long enough for OK to be pushed in the middle of
    // it.
    for (int bar = 1; bar <= 8; ++bar)
        add(barTick(bar), 144, 60, 100);
    SmfPlay(0, 0, 0, 1, 0, 0, 0);
    ASSERT_TRUE(waitFor([] { return IsPlaying() == 1; }, 60000));
    seqQuantize& d = seqQuantize::instance();
    d.popResolution.ListIndex(0);
    d.btnOK.Push();
    EXPECT_EQ(IsPlaying(), 0);
    // The play is stopped even though this quantize has nothing to change. It leaves no undo step,
    // so the description is still that of the last added note.
    EXPECT_EQ(undoText(0), "Add event") << "notes on the beat: quantize changes nothing";
    seqTranspose& t = seqTranspose::instance();
    SmfPlay(0, 0, 0, 1, 0, 0, 0);
    ASSERT_TRUE(waitFor([] { return IsPlaying() == 1; }, 60000));
    // Row 13 is +1, a transposition that does change the notes, so this time an undo step must
    // appear.
    t.popSemitones.ListIndex(13);
    t.btnOK.Push();
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_EQ(undoText(0), "Transpose");
}

class BarDialogsStyleTest : public BarDialogsTest
{
  protected:
    // Loads a style into slot 0 and makes the style editor the current view on its first variation.
    StyleEditor* openStyle()
    {
        const auto found = zeltest::findTestData("styles/LingusFunk.S066.sty");
        // A null result tells the test to skip itself, as the style file is not there.
        if (!found) return nullptr;
        const std::string path = *found;
        int32_t styleId = 0;
        GlobalStuff::LoadStyle(plat::FolderItem::FromPath(path), styleId, 0, 0, "");
        GlobalStuff::CurrentStyleId = 0;
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::StyleEditor);
        StyleEditor& e = StyleEditor::instance();
        e.ShowStyle();
        e.PopPart.ListIndex(0);
        // Counted from 0, so 9 is track 10; in the expected quantize call it sets the tenth
        // channel flag.
        e.TrackNr = 9;
        // Points to the editor's single instance; the caller does not own it.
        return &e;
    }
};

TEST_F(BarDialogsStyleTest, QuantizeInTheStyleEditorEditsTheSelectedTrackAsOneStep)
{
    StyleEditor* editor = openStyle();
    if (!editor) GTEST_SKIP() << "no style test data";
    int32_t part = 1, offset = 0, length = 0;
    // `part` goes in, while `offset` and `length` come back. The part fills bars offset + 1 to
    // offset + length: an offset of 4 and a length of 2 mean bars 5 and 6.
    StyleGetPartBars(0, &part, &offset, &length);
    seqQuantize& d = seqQuantize::instance();
    EXPECT_EQ(d.Height(), 109);
    EXPECT_FALSE(d.txtFrom.Visible());
    // Sequence 100 holds the events of style slot 0, and the bar range comes from the part, as the
    // fields for it are hidden.
    EXPECT_EQ(text(d.Call()), "SmfEditQuantize 100 " + std::to_string(offset + 1) + " " +
                                  std::to_string(offset + length) + " 0000000001000000 2");
    // Events and undo description are both kept, to show that a single undo returns to exactly
    // this state and leaves no second step behind.
    const std::string before = events(100);
    const std::string undoBefore = undoText(100);
    d.btnOK.Push();
    EXPECT_EQ(undoText(100), "Quantize (" + editor->PopPart.Text() + ",Track 10)");
    SmfUndo(100);
    EXPECT_EQ(events(100), before) << "one undo takes the quantize back";
    EXPECT_EQ(undoText(100), undoBefore);
}

// In the style editor the dialogs hide the rows the style's track fixes: no empty band is left where they were,
// in either form.
TEST_F(BarDialogsStyleTest, TheStyleFormsLeaveNoEmptyBandWhereTheirHiddenRowsWere)
{
    if (!openStyle()) GTEST_SKIP() << "no style test data";
    struct Case
    {
        const char* dialog;
        std::function<plat::Window&()> open;
    };
    // Each entry is a function, so a dialog is created only after the view has been set; its form
    // depends on the current window at that time.
    const std::vector<Case> cases = {
        {"cut",
         []() -> plat::Window& {
             seqCopy& d = seqCopy::instance();
             d.Type = "cut";
             return d;
         }},
        {"paste",
         []() -> plat::Window& {
             seqPaste& d = seqPaste::instance();
             d.Type = "paste";
             return d;
         }},
        {"quantize", []() -> plat::Window& { return seqQuantize::instance(); }},
    };
    for (const zel::WindowCode view : {zel::WindowCode::StyleEditor, zel::WindowCode::Sequencer}) {
        GlobalStuff::CurrentWindow = zel::codeOf(view);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.dialog) + (view == zel::WindowCode::StyleEditor ? " in the style editor" : ""));
            plat::Window& d = c.open();
            d.Show();
            // The layout is examined only after the window has painted; if it never does, the
            // assertion ends the test.
            ASSERT_TRUE(plat::WaitUntilPainted(d, 10000));
            for (const plat::LayoutFault& f : plat::LayoutFaults(d))
                ADD_FAILURE() << f.control << ": " << f.what;
            // Closed so that the next view gets a new dialog in its own form, not this one again.
            d.Close();
        }
    }
}

TEST_F(BarDialogsStyleTest, StylePasteTrimsOnlyThatPasteNotTheClipboard)
{
    StyleEditor* editor = openStyle();
    if (!editor) GTEST_SKIP() << "no style test data";
    int32_t part = 1, offset = 0, length = 0;
    StyleGetPartBars(0, &part, &offset, &length);
    ASSERT_GT(length, 0);
    // A song of length + 2 bars, one note on each bar's start, copied whole.
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
    // The song is two bars longer than the part, and each note has its own pitch. With a length of
    // 4 there are six notes, of which four fit and two must stay out.
    for (int bar = 1; bar <= length + 2; ++bar)
        add(barTick(bar), 144, 40 + bar, 100);
    seqCopy& copy = seqCopy::instance();
    copy.Type = "copy";
    // With the default range of 1 to 9999 the copy takes in every bar of the song.
    copy.btnOK.Push();
    ASSERT_EQ(GlobalStuff::ClipBoardId, 0);

    // In the style editor: pasted into track 10 of the variation, the notes past its length stay out.
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::StyleEditor);
    // The style already has events of its own, so the pastes are measured as a difference from
    // this count.
    const int styleEvents = countLines(events(100));
    seqPaste& paste = seqPaste::instance();
    paste.Type = "paste";
    // The bar shown counts from the start of the part, not of the sequence: bar 1 here is bar
    // offset + 1 of sequence 100.
    EXPECT_EQ(paste.txtBar.Text(), "1");
    EXPECT_FALSE(paste.popChannel.Visible());
    const std::string styleBefore = events(100);
    paste.btnOK.Push();
    EXPECT_EQ(undoText(100), "Paste Track (Variation " + editor->PopPart.Text() + ", Track 9)");
    EXPECT_EQ(countLines(events(100)) - styleEvents, length);
    SmfUndo(100);
    EXPECT_EQ(events(100), styleBefore) << "one undo takes the paste back";
    ASSERT_EQ(countLines(events(100)), styleEvents);
    // Goes to the engine directly, past the dialog and its trimming. All length + 2 notes arrive,
    // so the dialog's paste cannot have shortened the clipboard itself.
    SmfEditPaste(100, 0, offset + 1, 10, 1); // the clipboard is whole for the next paste
    EXPECT_EQ(countLines(events(100)) - styleEvents, length + 2);
    SmfUndo(100);

    // Back in the song the clipboard is whole.
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
    // Empties the song, so the count below is that of the paste alone. Clipboard 0 is separate
    // from sequence 0 and keeps its notes through this.
    SmfInit(0);
    seqPaste& again = seqPaste::instance();
    again.Type = "paste";
    again.txtBar.Text("1");
    again.btnOK.Push();
    EXPECT_EQ(countLines(events(0)), length + 2);
}

} // namespace
