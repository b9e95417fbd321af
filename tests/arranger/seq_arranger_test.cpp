// The arranger window: layout, flowing bar boxes, paging, the bar editor, Generate and the live display.

#include "playback/playback_test_support.h"

#include "arranger/SeqArranger.h"
#include "arranger/SeqArrangerEdit.h"
#include "documents/Documents.h"
#include "event_list/SeqEventList.h"
#include "piano_roll/SeqRoll.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"
#include "sequencer/Sequencer.h"
#include "staff/SeqStaff.h"
#include "support/ShownNotes.h"
#include "support/TestData.h"

#include "platform/Thread.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace {

// Drives the arranger window against the engine's song 0 and checks three things: what the engine
// stored, what the page's boxes hold, and which pixels were painted. A test writes song events
// through the Smf calls, lays the window out from bar 1, then presses a box to edit its bar or
// runs Generate. The modal parts are scripted: a timer acts inside the open bar editor, and dialog
// answers are queued before the step that asks for them. Bars count from 1, while page places and
// the channels in status bytes count from 0.
constexpr int32_t kArrTick = 1920; // one 4/4 bar at 480

class SeqArrangerTest : public playbacktest::PlaybackTest
{
  protected:
    // Also runs after an ASSERT has ended a test half way, so both windows may still be open or
    // already gone. The editor is closed first because it works on the arranger, and both go
    // before the base class takes its own set-up down.
    void TearDown() override
    {
        if (SeqArrangerEdit* e = SeqArrangerEdit::existing()) e->Close();
        if (SeqArranger* a = SeqArranger::existing()) a->Close();
        PlaybackTest::TearDown();
    }

    // The window shown and laid out for width × height, its page built from bar 1.
    SeqArranger& arranger(int width = 700, int height = 300)
    {
        // The stored size is set before the window is fetched because a newly made arranger opens
        // at it. Width and Height are set again below for a window that already existed. SetSize
        // then lays out the canvas, which has to have its final size before ArrangerPaint flows
        // the boxes over it.
        GlobalStuff::SeqArrangerWidth = width;
        GlobalStuff::SeqArrangerHeight = height;
        SeqArranger& a = SeqArranger::instance();
        a.Show();
        plat::DoEvents(20);
        a.Width(width);
        a.Height(height);
        a.SetSize();
        a.firstbar = 1;
        a.ArrangerPaint();
        return a;
    }

    // Reads bar n of song 0 back from the engine, independently of the window. The engine answers
    // with event ids, not values: the part's id is resolved to its text and the voice's to its
    // number, while the style is handed out as the bare id, so a caller tests it against 0 and
    // looks the path up itself.
    static std::string bar(int32_t n, std::string* part = nullptr, int32_t* voice = nullptr, int32_t* style = nullptr)
    {
        char chords[512] = {};
        int32_t ev = 0, s = 0, p = 0, v = 0;
        SmfGetArrangerBar(0, n, &ev, &s, &p, &v, chords);
        if (part) {
            char buf[1024] = {};
            int32_t id = p;
            *part = p > 0 ? (SmfGetEventValue1(0, &id, buf), std::string(buf)) : std::string();
        }
        if (voice) {
            // The lookup takes the id by pointer, so it gets a copy. A bar without a voice event
            // yields -9, which keeps "nothing written" apart from a voice number that was read.
            int32_t id = v, d2 = 0, d3 = 0;
            *voice = -9;
            if (v > 0) SmfGetEventDB(0, &id, voice, &d2, &d3);
        }
        if (style) *style = s;
        return chords;
    }

    // Presses the box of bar n and runs act once the editor is up.
    static void editBar(SeqArranger& a, int32_t n, const std::function<void(SeqArrangerEdit&)>& act)
    {
        // The page holds only the bars from firstbar on, so bar n must be on it: with firstbar 5,
        // bar 5 is element 0. A test that goes past the page has to turn it first.
        const CArrangerBar& box = *a.barElement[size_t(n - a.firstbar)];
        // Armed before the press because the press returns only once the editor has closed; the
        // timer fires while the editor is up. An ASSERT inside act leaves act alone, not the test.
        QTimer::singleShot(0, [act] {
            SeqArrangerEdit* e = SeqArrangerEdit::existing();
            ASSERT_NE(e, nullptr);
            act(*e);
            // Without this an act that neither accepts nor cancels, or that stops at a failed
            // ASSERT, would leave the press below waiting for the editor.
            if (SeqArrangerEdit* open = SeqArrangerEdit::existing()) open->Close();
        });
        EXPECT_TRUE(a.Arranger_MouseDown(box.left + 2, box.top + 2));
    }

    // The first row with exactly this text, or -1 if there is none. Tests look rows up by text so
    // that they do not depend on the order of the list.
    static int row(const plat::ListBox& list, const std::string& text)
    {
        for (int i = 0; i < list.ListCount(); ++i)
            if (list.List(i) == text) return i;
        return -1;
    }
    static int row(const PopUpMenuTq& pop, const std::string& text)
    {
        for (int i = 0; i < pop.ListCount(); ++i)
            if (pop.List(i) == text) return i;
        return -1;
    }

    // The fill colour of a box by its place on the page, so index 3 is bar 4 when the page starts
    // at bar 1. One pixel in from the left misses the dark border column, and 14 down is still
    // inside the 16 pixel height.
    static QColor inside(SeqArranger& a, int index)
    {
        const CArrangerBar& b = *a.barElement[size_t(index)];
        return surface(a.ArrangerCanvas).pixelColor(b.left + 1, b.top + 14);
    }

    // Song 0: a style at bar 1, a part, chords in bars 1 to 3, a melody note in bar 6.
    static void fixtureSong()
    {
        // Negative statuses are the arranger's own events: -3 a style, -4 a part, -2 a chord. With
        // 480 ticks a beat, the G7 at 960 falls on beat 3 of bar 1 and reads back as "C,,G7"; the
        // Fmaj7/A, 480 into bar 3, falls on beat 2 and reads back as ",Fmaj7/A".
        ASSERT_GE(SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, "Styles:pop.sty"), 100);
        ASSERT_GE(SmfAddEventNoPointer(0, 0, -4, 0, 0, 0, "Main A"), 100);
        SmfAddEventNoPointer(0, 0, -2, 0, 0, 0, "C");
        SmfAddEventNoPointer(0, 960, -2, 0, 0, 0, "G7");
        SmfAddEventNoPointer(0, kArrTick, -2, 0, 0, 0, "Am7");
        SmfAddEventNoPointer(0, 2 * kArrTick + 480, -2, 0, 0, 0, "Fmaj7/A");
        add(5 * kArrTick, 0x90, 72, 100);
    }
};

// The expected sizes follow from one another: the canvas is 47 narrower than the window and a
// whole number of 16 pixel rows high (240 is 15 rows, 272 is 17). The unit divides the canvas
// width into a whole count, rounded down: 653 / 6 gives 108, 253 / 2 gives 126, 753 / 7 gives 107.
TEST_F(SeqArrangerTest, LaysCanvasAndScrollBarOutForTheWindowSize)
{
    struct Case
    {
        int width, height, windowWidth, windowHeight, canvasWidth, canvasHeight, unit;
    };
    // The second case asks for less than the window allows: 250 by 280 comes out as 300 by 300,
    // and the canvas is laid out for the enlarged size.
    for (const Case& c : {Case{700, 300, 700, 300, 653, 240, 108}, Case{250, 280, 300, 300, 253, 240, 126},
                          Case{800, 330, 800, 330, 753, 272, 107}}) {
        SCOPED_TRACE(c.width);
        SeqArranger& a = arranger(c.width, c.height);
        EXPECT_EQ(a.Width(), c.windowWidth);
        EXPECT_EQ(a.Height(), c.windowHeight);
        EXPECT_EQ(a.ArrangerCanvas.Width(), c.canvasWidth);
        EXPECT_EQ(a.ArrangerCanvas.Height(), c.canvasHeight);
        EXPECT_EQ(a.YScrollBar.Left(), 21 + c.canvasWidth);
        EXPECT_EQ(a.YScrollBar.Top(), 37);
        EXPECT_EQ(a.YScrollBar.Height(), c.canvasHeight);
        EXPECT_TRUE(a.ArrangerCanvas.Visible());
        EXPECT_FALSE(a.resizing) << "released after the layout";
        EXPECT_EQ(a.elementWidth, c.unit);
        // The corrected size is what gets stored, so after asking for 250 the stored width is 300.
        EXPECT_EQ(GlobalStuff::SeqArrangerWidth, c.windowWidth);
        // Closed so that the next case starts with a newly made window instead of the layout left
        // by this one.
        a.Close();
    }
}

TEST_F(SeqArrangerTest, BoxesFlowInRowsAndWrapAtTheCanvasWidth)
{
    fixtureSong();
    // Narrow on purpose: rows hold few boxes, so the page wraps often enough to check both the
    // joints within a row and the breaks between rows.
    SeqArranger& a = arranger(420, 300);
    const int32_t canvasWidth = a.ArrangerCanvas.Width();
    ASSERT_GT(a.numberOfBars, 10);
    const CArrangerBar& one = *a.barElement[0];
    EXPECT_EQ(one.bar, 1);
    EXPECT_EQ(one.left, 0);
    EXPECT_EQ(one.top, 0);
    // The box's texts end in a space, which the engine's own text does not have; each comma moves
    // the next chord on by one beat.
    EXPECT_EQ(one.chords, "C,,G7 ");
    EXPECT_EQ(one.style, "pop.sty ");
    EXPECT_EQ(one.part, "Main A ");
    EXPECT_EQ(a.barElement[1]->chords, "Am7 ");
    EXPECT_EQ(a.barElement[2]->chords, ",Fmaj7/A ");
    EXPECT_EQ(a.barElement[3]->chords, "");
    EXPECT_EQ(a.barElement[8]->chords + a.barElement[8]->style, "") << "past the song's end: label only";
    int rows = 1;
    for (int32_t i = 1; i < a.numberOfBars; ++i) {
        SCOPED_TRACE(i);
        const CArrangerBar& prev = *a.barElement[size_t(i - 1)];
        const CArrangerBar& box = *a.barElement[size_t(i)];
        EXPECT_EQ(box.bar, i + 1);
        EXPECT_EQ(box.height, 16);
        EXPECT_LE(box.left + box.width, canvasWidth);
        if (box.left == 0) {
            ++rows;
            EXPECT_EQ(box.top, prev.top + 16);
            EXPECT_EQ(prev.left + prev.width, canvasWidth) << "the row's last box reaches the edge";
        } else {
            EXPECT_EQ(box.top, prev.top);
            EXPECT_EQ(box.left, prev.left + prev.width) << "boxes of a row touch";
        }
        // A box followed by one at left 0 is the last of its row and was stretched to the canvas
        // edge, so its width need not be a multiple of the unit. The page's last box has no
        // follower to tell by and is left out too.
        if (i + 1 < a.numberOfBars && a.barElement[size_t(i + 1)]->left != 0) {
            EXPECT_EQ(box.width % a.elementWidth, 0) << "whole units";
        }
    }
    EXPECT_EQ(rows, a.ArrangerCanvas.Height() / 16) << "the canvas is filled to its last whole row";
    EXPECT_GT(a.barElement[0]->width, a.barElement[4]->width) << "a box with texts takes more units";
    EXPECT_EQ(inside(a, 3), QColor(255, 255, 255));
    const CArrangerBar& b = *a.barElement[3];
    EXPECT_EQ(surface(a.ArrangerCanvas).pixelColor(b.left, b.top + 5), QColor(0x3F, 0x3F, 0x3F));
    EXPECT_EQ(surface(a.ArrangerCanvas).pixelColor(b.left + b.width - 1, b.top + 5), QColor(0xBF, 0xBF, 0xBF));
}

TEST_F(SeqArrangerTest, AThousandBoxesAllDrawAndTheScrollBarPagesFromBarOne)
{
    SeqArranger& a = arranger();
    // Sets the canvas far beyond what the window would give it: 75 rows of 16, with 18 units of
    // 108 in each, have room for 1350 boxes of one unit. The page therefore stops at its limit of
    // 1000 and not at the canvas's end.
    a.ArrangerCanvas.SetBounds(21, 37, 2000, 1200);
    a.ArrangerPaint();
    EXPECT_EQ(a.numberOfBars, 1000);
    EXPECT_EQ(inside(a, 999), QColor(255, 255, 255)) << "the last box is drawn too";
    EXPECT_EQ(a.YScrollBar.PageStep(), 1000);
    // The maximum is the first bar plus two pages, here 1 + 2 * 1000. It moves along with the
    // page, so there is room to scroll on wherever the page starts.
    EXPECT_EQ(a.YScrollBar.Maximum(), 2001);

    a.ArrangerCanvas.SetBounds(21, 37, 653, 240);
    // Setting the value is enough to rebuild the page: the canvas was made small again without a
    // paint, and the new bar count shows up only through this change.
    a.YScrollBar.Value(5);
    EXPECT_EQ(a.firstbar, 5);
    EXPECT_EQ(a.barElement[0]->bar, 5);
    EXPECT_EQ(a.YScrollBar.PageStep(), a.numberOfBars);
    EXPECT_EQ(a.YScrollBar.Maximum(), 5 + 2 * a.numberOfBars);
    a.DocumentLoaded(false); // a loader asks for 0
    EXPECT_EQ(a.firstbar, 1);
    EXPECT_EQ(a.barElement[0]->bar, 1);
}

TEST_F(SeqArrangerTest, TheEditorShowsTheBarAndWritesItBack)
{
    fixtureSong();
    // Named before the editor opens, since the editor's voice list is searched by this name below.
    SetVoiceName(7, "Strings Duo");
    SeqArranger& a = arranger();
    // Bar 2 of the fixture has a chord but no style, part or voice of its own, so the chord is
    // shown as text and the other three stand at "Unchanged". In the voice list the first two rows
    // are fixed, which is why a named voice is found at row 2 or later.
    editBar(a, 2, [&](SeqArrangerEdit& e) {
        EXPECT_EQ(e.Bar(), 2);
        EXPECT_EQ(e.txtChords.Text(), "Am7");
        EXPECT_EQ(e.btnStyle.Caption(), "Unchanged");
        EXPECT_EQ(e.Part.ListIndex(), 0);
        EXPECT_EQ(e.Part.ListCount(), 20);
        EXPECT_EQ(e.MultiVoice.List(0), "Unchanged");
        EXPECT_EQ(e.MultiVoice.List(1), "none");
        ASSERT_GE(row(e.MultiVoice, "Strings Duo"), 2);
        e.txtChords.Text("Dm7,G7");
        e.Part.ListIndex(row(e.Part, "Main B"));
        e.MultiVoice.ListIndex(row(e.MultiVoice, "Strings Duo"));
        e.btnOK_Action();
        EXPECT_EQ(SeqArrangerEdit::existing(), nullptr) << "OK closes the editor";
    });
    std::string part;
    int32_t voice = 0;
    EXPECT_EQ(bar(2, &part, &voice), "Dm7,G7");
    EXPECT_EQ(part, "Main B");
    EXPECT_EQ(voice, 7);
    EXPECT_EQ(a.barEdited, -1);
    // No paint is asked for here: OK itself has brought the shown box up to date.
    EXPECT_EQ(a.barElement[1]->chords, "Dm7,G7 ");
    EXPECT_EQ(a.barElement[1]->multivoice, "Strings Duo ");

    // Read again: the editor shows what was written; Cancel changes nothing.
    editBar(a, 2, [&](SeqArrangerEdit& e) {
        EXPECT_EQ(e.Part.List(e.Part.ListIndex()), "Main B");
        EXPECT_EQ(e.MultiVoice.List(e.MultiVoice.ListIndex()), "Strings Duo");
        e.txtChords.Text("E");
        e.btnCancel_Action();
    });
    EXPECT_EQ(bar(2), "Dm7,G7");

    // Chords that do not read: the engine's message, the bar untouched, the editor still open.
    plat::DialogScript::expectMessage("OK");
    editBar(a, 3, [&](SeqArrangerEdit& e) {
        // "Dm" alone would read; the one unreadable chord after it refuses the whole text, so bar
        // 3 keeps ",Fmaj7/A". The answer to the message was queued before the press because the
        // message comes up inside this act.
        e.txtChords.Text("Dm,Qx");
        e.Part.ListIndex(row(e.Part, "none"));
        e.btnOK_Action();
        EXPECT_NE(SeqArrangerEdit::existing(), nullptr);
    });
    std::string part3;
    EXPECT_EQ(bar(3, &part3), ",Fmaj7/A");
    SetVoiceName(7, "ZZZ");
}

TEST_F(SeqArrangerTest, TheEditorWritesTheBarItOpenedOnWhenThePageTurns)
{
    fixtureSong();
    SeqArranger& a = arranger();
    const int32_t pageStep = a.numberOfBars;
    // The editor keeps the number of the bar it was opened on, not the box's place. After the page
    // turn, element 1 stands for bar 2 + pageStep, so writing by place would put the Bb into that
    // bar instead of bar 2.
    editBar(a, 2, [&](SeqArrangerEdit& e) {
        a.YScrollBar.Value(a.YScrollBar.Value() + a.YScrollBar.PageStep()); // the live display pages on
        ASSERT_EQ(a.firstbar, 1 + pageStep);
        e.txtChords.Text("Bb");
        e.btnOK_Action();
    });
    EXPECT_EQ(bar(2), "Bb");
    EXPECT_EQ(bar(2 + pageStep), "");
    EXPECT_EQ(a.barElement[1]->bar, 2 + pageStep) << "the page shown is left as it is";
}

TEST_F(SeqArrangerTest, StyleChosenRemovedAndACancelledPickChangesNothing)
{
    const auto stylePath = zeltest::findTestData("styles/LingusFunk.S066.sty");
    if (!stylePath) GTEST_SKIP() << "test data missing";
    fixtureSong();
    SeqArranger& a = arranger();
    // The style button asks according to what is set. With no style it goes straight to the file
    // dialog. With one set it first asks whether to choose another: Yes leads to the file dialog,
    // No to a second question about removing the style. The scripted answers must follow that
    // order.
    editBar(a, 3, [&](SeqArrangerEdit& e) {
        plat::DialogScript::expectOpenFile(*stylePath);
        e.btnStyle_Action();
        EXPECT_EQ(e.btnStyle.Caption(), "LingusFunk.S066.sty");
        // A second pick, cancelled, keeps the first.
        plat::DialogScript::expectMessage("Yes");
        plat::DialogScript::expectCancel();
        e.btnStyle_Action();
        EXPECT_EQ(e.btnStyle.Caption(), "LingusFunk.S066.sty");
        e.btnOK_Action();
    });
    int32_t style = 0;
    bar(3, nullptr, nullptr, &style);
    ASSERT_GT(style, 0);
    char path[1024] = {};
    SmfGetEventValue1(0, &style, path);
    // The style event holds the whole path, while the button and the box show only the file name.
    // Both paths are normalised first, as the same file can be spelled in two ways.
    EXPECT_EQ(std::filesystem::weakly_canonical(path), std::filesystem::weakly_canonical(*stylePath));
    EXPECT_EQ(a.barElement[2]->style, "LingusFunk.S066.sty ");

    // Remove it again: No to another style, Yes to removing.
    editBar(a, 3, [&](SeqArrangerEdit& e) {
        EXPECT_EQ(e.btnStyle.Caption(), "LingusFunk.S066.sty");
        plat::DialogScript::expectMessage("No");
        plat::DialogScript::expectMessage("Yes");
        e.btnStyle_Action();
        EXPECT_EQ(e.btnStyle.Caption(), "Unchanged");
        e.btnOK_Action();
    });
    bar(3, nullptr, nullptr, &style);
    EXPECT_LE(style, 0);
    EXPECT_EQ(a.barElement[2]->style, "");
}

TEST_F(SeqArrangerTest, AStyleThatDoesNotLoadLeavesTheBarAsItWas)
{
    fixtureSong();
    SeqArranger& a = arranger();
    const std::string gone = homePath_ + "/gone.sty";
    // The file has to exist while it is picked and be gone by the time OK loads it, so that the
    // failure happens in the middle of writing the bar.
    std::ofstream(gone) << "x";
    editBar(a, 2, [&](SeqArrangerEdit& e) {
        plat::DialogScript::expectOpenFile(gone);
        e.btnStyle_Action();
        std::filesystem::remove(gone);
        e.txtChords.Text("E7");
        e.Part.ListIndex(row(e.Part, "Intro A"));
        plat::DialogScript::expectMessage("OK"); // "Unable to load style ..."
        e.btnOK_Action();
    });
    std::string part;
    int32_t style = 0;
    // The bar is written as a whole or not at all: the E7 and the Intro A were fine in themselves,
    // yet neither reaches the song when the style fails.
    EXPECT_EQ(bar(2, &part, nullptr, &style), "Am7");
    EXPECT_EQ(part, "");
    EXPECT_LE(style, 0);
    EXPECT_EQ(a.barElement[1]->chords, "Am7 ");
}

TEST_F(SeqArrangerTest, GenerateBuildsAndRemovesAccompanimentAndHarmony)
{
    const auto stylePath = zeltest::findTestData("styles/LingusFunk.S066.sty");
    if (!stylePath) GTEST_SKIP() << "test data missing";
    SmfAddEventNoPointer(0, 0, -4, 0, 0, 0, "Main A");
    // Four bars alternating C and F, each with a melody note on beats 1 and 3, give 4 * 2 = 8
    // notes on channel 0. That is the count of harmony notes expected below.
    for (int b = 0; b < 4; ++b) {
        SmfAddEventNoPointer(0, b * kArrTick, -2, 0, 0, 0, b % 2 ? "F" : "C");
        add(b * kArrTick, 0x90, 76, 100);
        add(b * kArrTick + 960, 0x90, 72, 100);
    }
    SeqArranger& a = arranger();
    editBar(a, 1, [&](SeqArrangerEdit& e) {
        plat::DialogScript::expectOpenFile(*stylePath);
        e.btnStyle_Action();
        e.btnOK_Action();
    });
    // Counts the note-ons of song 0 on the channels from low to high, both included and counted
    // from 0. The walk starts at id 0 and ends when the engine returns no further id.
    auto notesOn = [](int lowChannel, int highChannel) {
        int n = 0;
        for (int32_t id = SmfGetNextEventId(0, 0); id > 0; id = SmfGetNextEventId(0, id)) {
            const int32_t s = SmfGetEventStatus(0, id);
            n += (s & 0xF0) == 0x90 && (s & 0x0F) >= lowChannel && (s & 0x0F) <= highChannel;
        }
        return n;
    };
    // Only the melody's channel has notes so far, so whatever is counted on channels 1 to 15 later
    // was made by Generate.
    ASSERT_EQ(notesOn(1, 15), 0);
    a.btnGenerate_Action();
    EXPECT_GT(notesOn(8, 15), 0) << "accompaniment";
    EXPECT_EQ(notesOn(1, 1), 8) << "one harmony note under each melody note";
    const int accomp = notesOn(8, 15);

    // Made again: the old ones go first.
    a.btnGenerate_Action();
    EXPECT_EQ(notesOn(8, 15), accomp);
    EXPECT_EQ(notesOn(1, 1), 8);

    // Harmony only, with the chords gone: the harmony goes, the accompaniment stays.
    for (int b = 1; b <= 4; ++b) {
        int32_t style = 0;
        bar(b, nullptr, nullptr, &style);
        ASSERT_EQ(SmfSetArrangerBar(0, b, 0, &style, "", -2, ""), 0);
    }
    // With the accompaniment switched off, Generate replaces the harmony only. The old harmony is
    // still removed first, and without chords nothing takes its place, hence 0 notes, while the
    // accompaniment keeps its count.
    a.chkAccomp.Value(false);
    a.btnGenerate_Action();
    EXPECT_EQ(notesOn(1, 1), 0);
    EXPECT_EQ(notesOn(8, 15), accomp);
}

namespace {

// The channel events of a sequence by channel, each as "tick status value value length", sorted.
using ChannelEvents = std::array<std::vector<std::string>, 16>;

// Leaves the event ids out, so two sequences, or one song before and after saving, can be compared
// by content. The lists are sorted as text, not by time ("1920" comes before "480"); that is all
// that equality, std::includes and std::set_difference need, as long as both sides come from here.
ChannelEvents channelEvents(int32_t seq)
{
    ChannelEvents out;
    for (int32_t id = SmfGetNextEventId(seq, 0); id > 0; id = SmfGetNextEventId(seq, id)) {
        const int32_t status = SmfGetEventStatus(seq, id);
        // Keeps the channel messages, 0x80 to 0xEF. Only for these do the low four bits name a
        // channel, and the arranger's negative statuses drop out here too.
        if (status < 128 || status > 239) continue;
        // The value lookup gets its own copy of the id through the pointer, so the loop goes on
        // from the one it read.
        int32_t probe = id, d1 = 0, d2 = 0, d3 = 0;
        SmfGetEventDB(seq, &probe, &d1, &d2, &d3);
        char length[512] = {};
        if ((status & 0xF0) == 0x90) SmfGetEventNoteLengthA(seq, id, length);
        out[size_t(status & 15)].push_back(std::to_string(SmfGetEventTicks(seq, id)) + " " + std::to_string(status) +
                                           " " + std::to_string(d1) + " " + std::to_string(d2) + " " + length);
    }
    for (auto& channel : out)
        std::sort(channel.begin(), channel.end());
    return out;
}

// The status is the second field: in "0 144 60 100 240" the text after the first space starts with
// 144, stoi stops at the next space, and 144 is 0x90, a note.
int notesIn(const std::vector<std::string>& channel)
{
    return int(std::count_if(channel.begin(), channel.end(), [](const std::string& e) {
        const int status = std::stoi(e.substr(e.find(' ') + 1));
        return (status & 0xF0) == 0x90;
    }));
}

} // namespace

TEST_F(SeqArrangerTest, GenerateIntoARealSongLeavesTheSongsChannelsWholeAndIsOneUndoStep)
{
    ZEL_TESTDATA_OR_SKIP(songPath, "midi/Schubert_Standchen.mid"); // flute on 1, guitars on 2 and 3
    ZEL_TESTDATA_OR_SKIP(stylePath, "styles/JazzWaltzMed.S351.sst");
    // The song is worked on in sequence 0 and later read back into sequence 1, so the undo history
    // of sequence 0 is still there for the last step of the test.
    ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(songPath), 0));
    const ChannelEvents original = channelEvents(0);
    SeqArranger& a = arranger();
    const char* const chords[] = {"C", "F", "G7"};
    for (int b = 1; b <= 3; ++b)
        editBar(a, b, [&](SeqArrangerEdit& e) {
            if (b == 1) {
                plat::DialogScript::expectOpenFile(stylePath);
                e.btnStyle_Action();
            }
            e.txtChords.Text(chords[b - 1]);
            e.btnOK_Action();
        });
    // The same chords on to the song's end, as the bar editor writes them: the harmony plays under the chords only.
    for (int32_t b = 4; b <= SmfGetLastBar(0); ++b) {
        int32_t style = 0;
        // Continues the cycle begun in the editor: bars 1 to 3 have C, F, G7, so bar 4 gets index
        // 3 % 3 = 0, the C again. The style is passed as 0 because bar 1 alone sets one.
        ASSERT_EQ(SmfSetArrangerBar(0, b, 0, &style, "", -2, chords[(b - 1) % 3]), 0);
    }
    char undo[512] = {};
    SmfGetUndoDescription(0, undo);
    const std::string undoBefore = undo;
    // Pins the starting point: any difference in channel events found later comes from Generate
    // and not from typing the chords.
    ASSERT_EQ(channelEvents(0), original) << "the bar editor writes no channel event";

    // Sent to the button's widget as a mouse click rather than by calling the action, so the way
    // from the click to the handler is covered as well.
    QWidget* button = a.btnGenerate.widget();
    playbacktest::sendClick(button, button->rect().center());
    SmfGetUndoDescription(0, undo);
    EXPECT_STREQ(undo, "Generate");

    // Saved and read again, as the musician finds the song.
    const std::string saved = homePath_ + "/generated.mid";
    ASSERT_TRUE(GlobalStuff::SaveMidiFile(plat::FolderItem::FromPath(saved), 0));
    ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(saved), 1));
    const ChannelEvents after = channelEvents(1);
    // The melody and the second guitar: exactly as they were.
    EXPECT_EQ(after[0], original[0]);
    EXPECT_EQ(after[2], original[2]);
    // The harmony channel: the guitar's own events all still there, each note at its length.
    EXPECT_GT(notesIn(after[1]), notesIn(original[1])) << "harmony made";
    // Both lists are sorted the same way, which std::includes requires. It also respects repeats:
    // an event the guitar had twice must still be there twice, and a note whose length changed
    // counts as missing.
    EXPECT_TRUE(std::includes(after[1].begin(), after[1].end(), original[1].begin(), original[1].end()));
    // The channels below the accompaniment's: nothing. The accompaniment's (9 to 16): those that play get their
    // set-up.
    for (int ch = 3; ch < 8; ++ch)
        EXPECT_EQ(after[size_t(ch)], original[size_t(ch)]) << "channel " << ch + 1;
    int playing = 0;
    for (int ch = 8; ch < 16; ++ch) {
        if (notesIn(after[size_t(ch)]) == 0) continue;
        ++playing;
        // Looks for a program change at tick 0. The prefix "0 " matches tick 0 only, since tick 10
        // starts with "1"; in "0 200 5" the rest reads as 200, which is 0xC8, a program change on
        // channel 9.
        const auto program = std::find_if(after[size_t(ch)].begin(), after[size_t(ch)].end(), [](const std::string& e) {
            return e.rfind("0 ", 0) == 0 && (std::stoi(e.substr(2)) & 0xF0) == 0xC0;
        });
        EXPECT_NE(program, after[size_t(ch)].end()) << "a program at the start of channel " << ch + 1;
    }
    EXPECT_GE(playing, 3);
    EXPECT_GT(notesIn(after[9]), 0) << "drums on channel 10";

    // One Undo takes the whole Generate back.
    SmfUndo(0);
    // Together with the description below this proves a single step: one Undo restores the events,
    // and the next entry in line is again the one from before Generate.
    EXPECT_EQ(channelEvents(0), original);
    SmfGetUndoDescription(0, undo);
    EXPECT_EQ(undo, undoBefore);
}

namespace {

// The pitch classes of the chords the harmony tests type.
std::vector<int> chordTones(const std::string& name)
{
    // Pitch classes count semitones from C as 0, so Dm is D 2, F 5 and A 9. A note's pitch % 12 is
    // looked up among them, whatever its octave.
    if (name == "Dm") return {2, 5, 9};
    if (name == "A7") return {9, 1, 4, 7};
    if (name == "Gm") return {7, 10, 2};
    if (name == "F") return {5, 9, 0};
    if (name == "C7") return {0, 4, 7, 10};
    if (name == "Bb") return {10, 2, 5};
    // A chord missing from this table fails the test by name; the empty list would otherwise only
    // show up as notes off the chord.
    ADD_FAILURE() << "no tones for " << name;
    return {};
}

// The chords typed into bars 1 to 16 of the serenade (in D minor; bar 16 ends on F major).
const std::array<const char*, 16> kSerenadeChords = {"Dm", "Dm", "A7", "Dm", "Dm", "Gm", "A7", "Dm",
                                                     "F",  "C7", "F",  "C7", "F",  "Bb", "C7", "F"};

} // namespace

class SeqArrangerGenerate : public SeqArrangerTest
{
  protected:
    // The serenade (flute on 1, guitars on 2 and 3, in 3/4) with a style in bar 1 and the chords typed in the bar
    // editor for bars 1 to 16 only, as a musician does it.
    bool serenadeWithChords()
    {
        // False means missing test data and nothing else, so the callers can skip on it. Faults in
        // loading or typing are reported as failures instead.
        const auto song = zeltest::findTestData("midi/Schubert_Standchen.mid");
        const auto style = zeltest::findTestData("styles/JazzWaltzMed.S351.sst");
        if (!song || !style) return false;
        EXPECT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(*song), 0));
        // Taken before the first edit, as the baseline from which the tests work out what Generate
        // added.
        original_ = channelEvents(0);
        SeqArranger& a = arranger(700, 600);
        for (int b = 1; b <= 16; ++b) {
            // Turns the page when bar b lies past its last box: on a page of 12 bars from bar 1,
            // bar 13 gives 12 >= 12. The turn makes b the first bar, so editBar finds it at
            // element 0.
            if (b - a.firstbar >= a.numberOfBars) {
                a.YScrollBar.Value(b);
                a.ArrangerPaint();
            }
            editBar(a, b, [&](SeqArrangerEdit& e) {
                if (b == 1) {
                    plat::DialogScript::expectOpenFile(*style);
                    e.btnStyle_Action();
                }
                e.txtChords.Text(kSerenadeChords[size_t(b - 1)]);
                e.btnOK_Action();
            });
        }
        for (int b = 1; b <= 16; ++b)
            EXPECT_EQ(bar(b), kSerenadeChords[size_t(b - 1)]) << "bar " << b;
        // Nothing is typed after bar 16. The checks that harmony and accompaniment stop there rest
        // on this.
        EXPECT_EQ(bar(17), "");
        return true;
    }

    static void clickGenerate(SeqArranger& a)
    {
        QWidget* button = a.btnGenerate.widget();
        playbacktest::sendClick(button, button->rect().center());
    }

    ChannelEvents original_;
};

TEST_F(SeqArrangerGenerate, TheHarmonyPlaysOnlyUnderTheTypedChordsEachNoteATone)
{
    if (!serenadeWithChords()) GTEST_SKIP() << "test data missing";
    clickGenerate(*SeqArranger::existing());
    int32_t numerator = 0, denominator = 0, division = 0;
    SmfGetTimesig(0, &numerator, &denominator, &division);
    ASSERT_EQ(numerator, 3);
    // Measured from the engine as the distance from bar 1 to bar 2, then checked against three
    // beats. With a division of 480 a bar is 1440 ticks and the chords end at 16 * 1440 = 23040.
    const int32_t barTicks = SmfBarBeatTickToTicks(0, 2, 1, 0) - SmfBarBeatTickToTicks(0, 1, 1, 0);
    ASSERT_EQ(barTicks, 3 * division);
    const int32_t chordsEnd = 16 * barTicks;
    // The song must run far past the chords; otherwise finding no harmony after them would prove
    // nothing.
    ASSERT_GT(SmfGetLastTick(0), 4 * chordsEnd) << "the melody goes on long after the chords";

    // The harmony: the notes of channels 2 to 4 the song did not have.
    const ChannelEvents after = channelEvents(0);
    int harmony = 0, afterTheChords = 0, offTheChord = 0;
    for (int ch = 1; ch <= 3; ++ch) {
        std::vector<std::string> added;
        // What remains after taking the song's own events away was added by Generate. A song event
        // that had been altered would remain as well, and the status check below lets through
        // notes only.
        std::set_difference(after[size_t(ch)].begin(), after[size_t(ch)].end(), original_[size_t(ch)].begin(),
                            original_[size_t(ch)].end(), std::back_inserter(added));
        for (const std::string& e : added) {
            std::istringstream in(e);
            int32_t tick = 0, status = 0, pitch = 0;
            in >> tick >> status >> pitch;
            ASSERT_EQ(status & 0xF0, 0x90) << "only notes are added: " << e;
            ++harmony;
            if (tick >= chordsEnd) {
                ++afterTheChords;
                continue;
            }
            // The division gives the bar counted from 0, the same count as the chord table: a tick
            // of 2 * barTicks is bar 3, an A7. The check above keeps the index at 15 or below.
            const std::vector<int> tones = chordTones(kSerenadeChords[size_t(tick / barTicks)]);
            offTheChord += std::find(tones.begin(), tones.end(), pitch % 12) == tones.end();
        }
    }
    // More than 16 notes over 16 bars, so the two checks for 0 below cannot pass merely because no
    // harmony was made.
    EXPECT_GT(harmony - afterTheChords, 16) << "the melody of bars 1 to 16 is harmonised";
    EXPECT_EQ(afterTheChords, 0) << "harmony notes after the last chord's bar, of " << harmony;
    EXPECT_EQ(offTheChord, 0) << "harmony notes that are no tone of their bar's chord";

    // Where the accompaniment ends too.
    for (int32_t id = SmfGetNextEventId(0, 0); id > 0; id = SmfGetNextEventId(0, id)) {
        const int32_t status = SmfGetEventStatus(0, id);
        if ((status & 0xF0) == 0x90 && (status & 15) >= 8)
            EXPECT_LT(SmfGetEventTicks(0, id), chordsEnd) << "the accompaniment ends with the chords";
    }

    // The accompaniment channels' set-up: each event once.
    for (int ch = 8; ch < 16; ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch + 1));
        EXPECT_TRUE(original_[size_t(ch)].empty());
        std::map<std::string, int> setUp;
        for (const std::string& e : after[size_t(ch)]) {
            std::istringstream in(e);
            int32_t tick = 0, status = 0, d1 = 0;
            in >> tick >> status >> d1;
            if (tick != 0 || (status & 0xF0) == 0x90) continue;
            // Control changes are told apart by controller number, other events by status alone,
            // and the value is left out of the key. Two settings of one controller at tick 0
            // therefore count as 2 even if their values differ, while two different controllers
            // count 1 each.
            ++setUp[std::to_string(status) + " " + std::to_string((status & 0xF0) == 0xB0 ? d1 : 0)];
        }
        for (const auto& [event, count] : setUp)
            EXPECT_EQ(count, 1) << event;
    }
}

// The open views show what Generate made without another step of the user: the sequencer's channel grid, the
// event list, the piano roll and the staff, each on a channel only the accompaniment plays.
TEST_F(SeqArrangerGenerate, EveryOpenViewShowsTheNewChannelsAtOnce)
{
    if (!serenadeWithChords()) GTEST_SKIP() << "test data missing";
    constexpr int kDrums = 9, kChords = 12; // channels 10 and 13
    Sequencer& sequencer = Sequencer::instance();
    sequencer.Show();
    SeqEventList& list = SeqEventList::instance();
    list.Show();
    // The three popups place the channels differently: channel 10 is row 9 + 1 in the event list
    // but row 9 in the piano roll, and channel 13 is row 12 + 2 in the staff.
    list.popIncludeTypes.ListIndex(0);
    list.popIncludeChannels.ListIndex(kDrums + 1);
    SeqRoll& roll = SeqRoll::instance();
    roll.Show();
    roll.popRollChannel.ListIndex(kDrums);
    SeqStaff& staff = SeqStaff::instance();
    staff.Show();
    staff.popStaffChannel.ListIndex(kChords + 2);
    GlobalStuff::DisplaySequencerWindow(nullptr);
    SeqArranger& a = *SeqArranger::existing();
    a.Show();
    // The sequencer's events cell of a channel: what its last paint wrote there.
    const auto eventsCell = [&](int channel) { return sequencer.SeqView.Element(11 * (channel + 1) + 5)->caption; };
    const auto rollNotes = [] { return testsupport::rollNotesShown(); };
    const auto staffHeads = [] { return testsupport::staffHeadsShown().size(); };
    // The views must be seen empty first, so that what appears later is Generate's. For channel 10
    // the cell is 11 * (9 + 1) + 5 = 115: eleven cells to a row, with one row ahead of the
    // channels. It is polled because the grid paints in its own time.
    ASSERT_TRUE(waitFor([&] { return eventsCell(kDrums) == "0"; }, 2000)) << eventsCell(kDrums);
    ASSERT_EQ(list.EventList.EventCount, 0);
    ASSERT_EQ(rollNotes(), 0u);
    ASSERT_EQ(staffHeads(), 0u);

    clickGenerate(a);
    // Two counts, as the views differ: the grid and the event list show all channel events of the
    // drums, set-up included, while drumNotes only makes sure that there is something for the
    // piano roll to draw.
    int drums = 0, drumNotes = 0;
    for (int32_t id = SmfGetNextEventId(0, 0); id > 0; id = SmfGetNextEventId(0, id)) {
        const int32_t status = SmfGetEventStatus(0, id);
        drums += status >= 128 && status < 240 && (status & 15) == kDrums;
        drumNotes += (status & 0xF0) == 0x90 && (status & 15) == kDrums;
    }
    ASSERT_GT(drumNotes, 0) << "the style plays drums on channel 10";
    // The test asks no view to refresh between the click and these waits; each has to pick the
    // change up by itself within two seconds.
    EXPECT_TRUE(waitFor([&] { return eventsCell(kDrums) == std::to_string(drums); }, 2000))
        << "the channel grid shows " << eventsCell(kDrums) << " events of " << drums;
    EXPECT_TRUE(waitFor([&] { return list.EventList.EventCount == drums; }, 2000))
        << "the event list lists " << list.EventList.EventCount << " of " << drums;
    EXPECT_TRUE(waitFor([&] { return rollNotes() > 0; }, 2000)) << "the piano roll shows no drum";
    EXPECT_TRUE(waitFor([&] { return staffHeads() > 0; }, 2000)) << "the staff shows no chord note";
    // The fixture's own TearDown looks after the arranger and its editor only, so the other
    // windows opened here are closed here.
    for (plat::Window* w : std::vector<plat::Window*>{&sequencer, &list, &roll, &staff})
        w->Close();
}

TEST_F(SeqArrangerTest, LivePagingHighlightsAndTurnsPagesAlsoDuringAPaint)
{
    SeqArranger& a = arranger();
    GlobalStuff::OpenWindowArranger = true;
    const int32_t page = a.numberOfBars;
    auto liveBar = [&a](int32_t b) {
        zel::PlayStep step;
        step.bar = b;
        a.LiveDisplayBar(step);
    };
    // The lit box is found by bar - firstbar, so bar 2 on a page from bar 1 is element 1. The next
    // step must also turn the previous box white again.
    liveBar(2);
    EXPECT_EQ(inside(a, 1), QColor(0xBB, 0xBB, 0xFF));
    liveBar(3);
    EXPECT_EQ(inside(a, 1), QColor(255, 255, 255));
    EXPECT_EQ(inside(a, 2), QColor(0xBB, 0xBB, 0xFF));
    // Bars 1 to page are shown, so 1 + page is the first bar outside. The page turns so that the
    // playing bar comes first.
    liveBar(1 + page);
    EXPECT_EQ(a.firstbar, 1 + page);
    EXPECT_EQ(inside(a, 0), QColor(0xBB, 0xBB, 0xFF));
    liveBar(1 + 5 * page); // a jump ahead
    EXPECT_EQ(a.firstbar, 1 + 5 * page);
    // Going back follows the same rule as going forward: the page starts at the playing bar
    // itself, so firstbar becomes 2 and not 1.
    liveBar(2); // a loop back
    EXPECT_EQ(a.firstbar, 2);
    EXPECT_EQ(inside(a, 0), QColor(0xBB, 0xBB, 0xFF));

    // A page turn while a page is being built: the interrupted build gives way to the new page.
    struct Painter : plat::Thread
    {
        std::function<void()> body;
        bool done = false;
        void Event_Run() override
        {
            body();
            done = true;
        }
        // Stops the thread while body still exists, since members are destroyed only after the
        // destructor's own code. This matters when the wait below fails and the test ends early.
        ~Painter() override { Kill(); }
    };
    // Back to bar 1 first, so that the turner's step to 1 + page is a real change of page.
    a.YScrollBar.Value(1);
    Painter builder, turner;
    builder.body = [&a] { a.ArrangerPaint(); };
    turner.body = [&a, page] { a.YScrollBar.Value(1 + page); };
    // The builder starts first, so the turn can come while its page is under way. Both rebuild the
    // same page state, and the checks below want the turner's page whole, with no boxes or count
    // left from the builder's.
    builder.Run();
    turner.Run();
    ASSERT_TRUE(waitFor([&] { return builder.done && turner.done; }, 60000));
    EXPECT_EQ(a.firstbar, 1 + page);
    EXPECT_EQ(a.barElement[0]->bar, 1 + page);
    EXPECT_EQ(a.numberOfBars, page);
    // First bar plus two pages again: (1 + page) + 2 * page = 1 + 3 * page.
    EXPECT_EQ(a.YScrollBar.Maximum(), 1 + 3 * page);
    EXPECT_FALSE(a.resizing);
}

} // namespace

TEST_F(SeqArrangerTest, TheBarFieldsReadHugeAndNonNumbersWithinRange)
{
    SeqArranger& a = arranger();
    // The fields are checked through the program in force where playing starts. Status 0xC2 is a
    // program change on channel 2 counted from 0: one at the song's start, one at bar 3, and the
    // note in bar 4 carries the song past both.
    const int32_t early = add(0, 0xC2, 3);
    const int32_t late = add(barTick(3), 0xC2, 9);
    add(barTick(4), 0x92, 60, 100);
    struct Case
    {
        const char* from;
        const char* thru;
        int32_t patchEvent;
    };
    // Numbers beyond the song are pulled to its last bar, after the change at bar 3, so the late
    // event is expected. A value below the range or no number at all counts as the first bar,
    // where only the early one applies.
    for (const Case& c :
         {Case{"99", "", late}, Case{"1e20", "1e20", late}, Case{"nan", "nan", early}, Case{"-1e20", "-1e20", early}}) {
        SCOPED_TRACE(c.from);
        a.txtFrom.Text(c.from);
        a.txtThru.Text(c.thru);
        // Cleared for each case; otherwise the late event found by the first case would let the
        // second pass without playing having set anything.
        GlobalStuff::SeqChannel[2]->PatchEventId = 0;
        // A Play click too soon after the last one does not count, so the loop waits, with events
        // running, until the next one will be taken.
        while (GlobalStuff::PlayClickTooSoon())
            plat::DoEvents(10);
        a.btnPlay_Action();
        EXPECT_EQ(GlobalStuff::SeqChannel[2]->PatchEventId, c.patchEvent);
        GlobalStuff::StopPlayingAndWait();
        a.btnPlay.Caption("Play");
    }
}
