// The staff view: the paint of the engine's notation, mouse editing through the engine with its undo, the insert
// dialog and the note-length picker, the hold keys, the live display of the playing note and printing to PDF.

#include "playback/playback_test_support.h"

#include "core/KeyPollTarget.h"
#include "core/ViewRegistry.h"
#include "live_keys/Chord.h"
#include "note_entry/NoteType.h"
#include "note_entry/StaffInsert.h"
#include "platform/Dialogs.h"
#include "platform/Keyboard.h"
#include "platform/Picture.h"
#include "platform/Printer.h"
#include "platform/System.h"
#include "platform/WindowGrab.h"
#include "staff/SeqStaff.h"

#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

using namespace playbacktest;

namespace {

class StaffTest : public PlaybackTest
{
  protected:
    // The window, current, on channel 1, with a canvas of 800 x 420 pixels.
    SeqStaff& openStaff()
    {
        SeqStaff& w = SeqStaff::instance();
        w.Show();
        GlobalStuff::SetWindow(zel::WindowCode::Staff);
        waitFor([&] { return w.IsActive(); }, 2000);
        plat::DoEvents(20);
        w.Width(826);
        w.Height(510);
        w.popStaffChannel.ListIndex(2);
        EXPECT_EQ(w.Staff.Width(), 800);
        return w;
    }
    struct Obj
    {
        int32_t index, type, x, y, w, h, number, eventId, tick;
        std::string text;
    };
    static std::vector<Obj> objects()
    {
        std::vector<Obj> out;
        for (int32_t i = 0;; ++i) {
            Obj o{};
            char text[512] = {};
            int32_t index = i, c = 0;
            StaffGetDrawObject(&index, &o.type, &o.x, &o.y, &o.w, &o.h, &o.number, text, &o.eventId, &o.tick, &c);
            if (index < 0) break;
            o.index = i;
            o.text = text;
            out.push_back(o);
        }
        return out;
    }
    static std::vector<Obj> heads()
    {
        std::vector<Obj> out;
        for (const Obj& o : objects())
            if (o.type >= 9 && o.type <= 13) out.push_back(o);
        return out;
    }
    static std::vector<int32_t> staffLines()
    {
        std::vector<int32_t> ys;
        for (const Obj& o : objects())
            if (o.type == 2 && o.x == 0 && ys.size() < 5) ys.push_back(o.y);
        return ys;
    }
    static std::string undoText()
    {
        char buf[512] = {};
        SmfGetUndoDescription(0, buf);
        return buf;
    }
    // Runs `act` once the modal window is up.
    template <class W> static void whenShown(std::function<void(W&)> act)
    {
        QTimer::singleShot(0, [act] {
            if (W* w = W::existing()) act(*w);
        });
    }
    // A click in Insert mode at the staff position under (x, y).
    static void insertClick(SeqStaff& w, int x, int y)
    {
        w.Staff.Event_MouseMove(x, y);
        if (w.Staff.Event_MouseDown(x, y)) w.Staff.Event_MouseUp(x, y);
    }
};

TEST_F(StaffTest, PaintDrawsTheNotationFromTheEnginesObjects)
{
    for (int i = 0; i < 4; ++i)
        add(i * 480, 0x90, 72 + i, 100);
    SeqStaff& w = openStaff();
    w.Staff.Refresh(true);
    const QImage& img = surface(w.Staff);
    const std::vector<int32_t> lines = staffLines();
    ASSERT_EQ(lines.size(), 5u);
    // Staff lines are black across the staff, the space between them white.
    EXPECT_EQ(img.pixelColor(300, lines[0]).rgb() & 0xFFFFFFu, 0x000000u);
    EXPECT_EQ(img.pixelColor(300, lines[4]).rgb() & 0xFFFFFFu, 0x000000u);
    EXPECT_EQ(img.pixelColor(300, lines[0] + 4).rgb() & 0xFFFFFFu, 0xFFFFFFu);
    // Each quarter head is a filled black oval at its place.
    const std::vector<Obj> h = heads();
    ASSERT_EQ(h.size(), 4u);
    for (const Obj& o : h)
        EXPECT_EQ(img.pixelColor(o.x + o.w / 2, o.y + o.h / 2).rgb() & 0xFFFFFFu, 0x000000u);
    // The clef is drawn left of the first head; the whole song fits: the next bar is 1 again.
    bool clefInk = false;
    for (int y = lines[0] - 8; y < lines[4] + 8 && !clefInk; ++y)
        for (int x = 4; x < 26; ++x)
            if ((img.pixelColor(x, y).rgb() & 0xFFFFFFu) == 0) clefInk = true;
    EXPECT_TRUE(clefInk);
    EXPECT_EQ(w.StaffNextBar, 1);
    EXPECT_FALSE(w.Staff.bPainting);
    EXPECT_EQ(w.StaffXScrollBar.Maximum(), 1);

    // Inactive, a paint leaves the canvas as it was; a layout without objects shows the message.
    w.Staff.IsActive = false;
    w.Staff.Refresh(true);
    w.Staff.IsActive = true;
    w.popStaffChannel.ListIndex(5); // channel 4: a staff of whole rests
    EXPECT_EQ(heads().size(), 0u);
    SmfInit(0);
    w.popStaffChannel.ListIndex(1); // all channels of an empty song: nothing at all
    EXPECT_TRUE(objects().empty());
    EXPECT_FALSE(surface(w.Staff).isNull());
    w.Close();
}

TEST_F(StaffTest, AClosedWindowGivesBackItsPictureAndDrawsTheSameWhenItOpensAgain)
{
    for (int i = 0; i < 4; ++i)
        add(i * 480, 0x90, 72 + i, 100);
    SeqStaff& w = openStaff();
    w.Staff.Refresh(true);
    const QImage before = surface(w.Staff).copy();
    EXPECT_TRUE(Staff::HoldsPicture());
    w.Close();
    EXPECT_FALSE(Staff::HoldsPicture());
    SeqStaff& again = openStaff();
    again.Staff.Refresh(true);
    EXPECT_TRUE(Staff::HoldsPicture());
    EXPECT_EQ(surface(again.Staff), before);
    again.Close();
}

TEST_F(StaffTest, GlyphsScaleWithTheLineHeightAndHighlightRed)
{
    SeqStaff& w = openStaff();
    // A quarter rest, drawn at line height 8 and 6: its ink stays inside 8 x 21 and 6 x 15.
    for (int32_t lh : {8, 6}) {
        plat::Picture pic(60, 60);
        w.Staff.StaffLineHeight = lh;
        w.Staff.DrawObject(pic.Graphics(), 5, 10, 10, 0, 0, 0, "", 0, 0, 0, true);
        int minX = 99, maxX = -1, maxY = -1;
        bool red = false;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                const uint32_t c = pic.Pixel(x, y).rgb() & 0xFFFFFFu;
                if (c == 0xFFFFFFu) continue;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
                if (c == 0xFF0000u) red = true;
            }
        EXPECT_TRUE(red);
        EXPECT_GE(minX, 10);
        EXPECT_LE(maxX, 10 + (lh == 8 ? 8 : 6));
        EXPECT_LE(maxY, 10 + (lh == 8 ? 21 : 16));
    }
    // A highlighted clef stays black; code 29 draws nothing.
    plat::Picture clef(40, 60), none(40, 40);
    w.Staff.DrawObject(clef.Graphics(), 1, 5, 5, 0, 0, 0, "", 0, 0, 0, true);
    bool black = false, red = false;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint32_t c = clef.Pixel(x, y).rgb() & 0xFFFFFFu;
            black = black || c == 0;
            red = red || c == 0xFF0000u;
        }
    EXPECT_TRUE(black);
    EXPECT_FALSE(red);
    w.Staff.DrawObject(none.Graphics(), 29, 5, 5, 10, 10, 0, "", 0, 0, 0, false);
    EXPECT_TRUE(none.IsUniform());
    w.Close();
}

TEST_F(StaffTest, LyricsAndTextsAreDrawnWithoutTheirLineAndVerseMarks)
{
    SeqStaff& w = openStaff();
    const auto drawn = [&w](int32_t type, const std::string& text) {
        auto pic = std::make_shared<plat::Picture>(120, 40);
        w.Staff.DrawObject(pic->Graphics(), type, 5, 5, 0, 20, 0, text, 0, 0, 0, false);
        return pic;
    };
    const auto same = [](const plat::Picture& a, const plat::Picture& b) {
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.Pixel(x, y).rgb() != b.Pixel(x, y).rgb()) return false;
        return true;
    };
    struct Case
    {
        int32_t type;
        std::string text, shown;
    };
    for (const Case& c :
         {Case{34, "/A", "A"}, Case{34, "are./ ", "are. "}, Case{35, "ve,\\", "ve,"}, Case{34, "\rla//", "la"}}) {
        const auto marked = drawn(c.type, c.text);
        EXPECT_FALSE(marked->IsUniform()) << c.text;
        EXPECT_TRUE(same(*marked, *drawn(c.type, c.shown))) << c.text;
    }
    // A text of another kind keeps its slash.
    EXPECT_FALSE(same(*drawn(32, "/A"), *drawn(32, "A")));
    w.Close();
}

TEST_F(StaffTest, MouseInsertsMovesAndDeletesWithTheEnginesUndo)
{
    add(0, 0x90, 72, 100); // one quarter: the staff is laid out
    SeqStaff& w = openStaff();
    w.popStaffMode.ListIndex(1);
    w.popStaffLength.ListIndex(3); // 1/4 note: raises the resolution to 1/8
    EXPECT_EQ(w.popStaffResolution.ListIndex(), 1);
    w.Staff.Refresh(true);
    const std::vector<int32_t> lines = staffLines();
    ASSERT_EQ(lines.size(), 5u);
    const Obj first = heads().at(0);
    // Over the middle line, two quarters later: B4 at beat 3 (the grid is 1/16).
    GlobalStuff::PickedNoteLengthDots = 2; // left by an earlier dialog: a fixed length takes no dots
    w.StaffInsertVelocity.Text("500");     // typed, not confirmed: the insert takes 127
    const int x = 400;
    insertClick(w, x, lines[2]);
    ASSERT_GE(w.Staff.DragTicks, 0);
    EXPECT_EQ(w.Staff.DragPitch, 71);
    EXPECT_EQ(w.StaffNoteStart.Text().empty(), false);
    EXPECT_EQ(undoText(), "Insert note");
    std::vector<Obj> h = heads();
    ASSERT_EQ(h.size(), 2u);
    const int32_t id = h[1].eventId;
    int32_t d1 = 0, d2 = 0, d3 = 0, eid = id;
    SmfGetEventDB(0, &eid, &d1, &d2, &d3);
    EXPECT_EQ(d1, 71);
    EXPECT_EQ(d2, 127);
    char len[512] = {};
    SmfGetEventNoteLengthA(0, id, len);
    EXPECT_STREQ(len, "0:01:0000"); // one quarter
    EXPECT_EQ(first.eventId, h[0].eventId);

    // A 1/8 note while resolution and grid are 1/4: both are raised, each with its message.
    w.popStaffResolution.ListIndex(0);
    w.popStaffGrid.ListIndex(0);
    w.popStaffLength.SetIndexWithoutAction(4);
    w.popStaffResolution.ListIndex(0);
    plat::DialogScript::reset();
    plat::DialogScript::expectMessage("OK");
    plat::DialogScript::expectMessage("OK");
    insertClick(w, x + 120, lines[0]);
    EXPECT_EQ(w.popStaffResolution.ListIndex(), 1);
    EXPECT_EQ(w.popStaffGrid.ListIndex(), 1);
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Resolution has been adjusted to the inserted note length");
    EXPECT_EQ(shown[1].text, "Grid has been adjusted to the inserted note length");
    ASSERT_EQ(heads().size(), 3u);
    SmfUndo(0);
    w.Staff.Refresh(true);
    ASSERT_EQ(heads().size(), 2u);

    // Modify: press on the inserted note and drag it one line up; a press and release without a drag moves
    // nothing even with an old position kept.
    w.popStaffMode.ListIndex(0);
    const int32_t before = SmfGetEventTicks(0, id);
    h = heads();
    w.Staff.DragTicks = 0;
    w.Staff.DragPitch = 60;
    ASSERT_TRUE(w.Staff.Event_MouseDown(h[1].x + 3, h[1].y + 3));
    w.Staff.Event_MouseUp(h[1].x + 3, h[1].y + 3);
    EXPECT_EQ(SmfGetEventTicks(0, id), before);
    eid = id;
    SmfGetEventDB(0, &eid, &d1, &d2, &d3);
    EXPECT_EQ(d1, 71);
    ASSERT_TRUE(w.Staff.Event_MouseDown(h[1].x + 3, h[1].y + 3));
    EXPECT_EQ(w.Staff.EventIdDragging, id);
    w.Staff.Event_MouseDrag(h[1].x + 3, lines[1] + 4); // the space above the middle line: C5
    w.Staff.Event_MouseUp(h[1].x + 3, lines[1] + 4);
    eid = id;
    SmfGetEventDB(0, &eid, &d1, &d2, &d3);
    EXPECT_EQ(d1, 72);
    EXPECT_EQ(SmfGetEventTicks(0, id), before);
    EXPECT_EQ(w.Staff.EventIdDragging, -1);
    SmfUndo(0);
    eid = id;
    SmfGetEventDB(0, &eid, &d1, &d2, &d3);
    EXPECT_EQ(d1, 71);

    // A time-only drag cancelled by leaving the canvas moves nothing and leaves the note feedback.
    const int32_t lyric = SmfAddEventNoPointer(0, 960, 5, 0, 0, 0, "la");
    w.Staff.Refresh(true);
    Obj lyricObj{};
    for (const Obj& o : objects())
        if (o.eventId == lyric) lyricObj = o;
    ASSERT_EQ(lyricObj.type, 34);
    ASSERT_TRUE(w.Staff.Event_MouseDown(lyricObj.x + 2, lyricObj.y + lyricObj.h - 3));
    EXPECT_EQ(w.Staff.DragType, 2);
    w.Staff.Event_MouseDrag(lyricObj.x + 100, lyricObj.y + lyricObj.h - 3);
    w.Staff.Event_MouseExit();
    EXPECT_EQ(w.Staff.DragType, 1);
    w.Staff.Event_MouseUp(lyricObj.x + 100, lyricObj.y);
    EXPECT_EQ(SmfGetEventTicks(0, lyric), 960);

    // Delete takes whatever event is under the pointer.
    w.popStaffMode.ListIndex(2);
    h = heads();
    ASSERT_TRUE(w.Staff.Event_MouseDown(h[1].x + 3, h[1].y + 3));
    EXPECT_EQ(heads().size(), 1u);
    SmfUndo(0);
    w.Staff.Refresh(true);
    EXPECT_EQ(heads().size(), 2u);
    w.Close();
}

TEST_F(StaffTest, TheInsertDialogPicksALyricAChordOrADottedNote)
{
    add(0, 0x90, 72, 100);
    SeqStaff& w = openStaff();
    w.popStaffMode.ListIndex(1);
    w.popStaffLength.ListIndex(0); // Variable
    w.Staff.Refresh(true);
    const std::vector<int32_t> lines = staffLines();
    // A lyric: the field's focus selects its option, OK hands the text over.
    whenShown<StaffInsert>([](StaffInsert& d) {
        EXPECT_EQ(d.lstPatch.ListCount(), 128);
        EXPECT_EQ(GlobalStuff::PickedPatch, -1);
        // The patch row is not offered: the buttons stand where it would be, no empty band above them.
        for (const plat::LayoutFault& f : plat::LayoutFaults(d))
            ADD_FAILURE() << f.control << ": " << f.what;
        d.txtLyric.GotFocus();
        EXPECT_TRUE(d.optLyric.Value());
        d.txtLyric.Text("Should");
        d.txtText.Text("ignored");
        d.btnOK_Action();
    });
    insertClick(w, 300, lines[2]);
    bool lyric = false;
    for (const Obj& o : objects())
        lyric = lyric || (o.type == 34 && o.text == "Should");
    EXPECT_TRUE(lyric);
    EXPECT_EQ(undoText().empty(), false);

    // A chord typed into its field.
    whenShown<StaffInsert>([](StaffInsert& d) {
        d.txtChord.GotFocus();
        d.txtChord.Text("G7");
        d.btnOK_Action();
    });
    insertClick(w, 420, lines[2]);
    bool chord = false;
    for (const Obj& o : objects())
        chord = chord || (o.type == 35 && o.text.rfind("G", 0) == 0);
    EXPECT_TRUE(chord);

    // A chord from the chooser: it starts on the typed chord and writes its choice into the field.
    std::string chosen;
    whenShown<StaffInsert>([&chosen](StaffInsert& d) {
        d.txtChord.Text("D");
        whenShown<Chord>([](Chord& c) {
            c.Event_Activate();
            EXPECT_EQ(c.PopRoot.ListIndex(), 2 + 1);
            c.PopRoot.ListIndex(9 + 1);
            c.PopType.ListIndex(3);
            c.PopBass.ListIndex(4 + 1);
            c.btnOK_Action();
        });
        d.btnChordSelect.Push();
        chosen = d.txtChord.Text();
        EXPECT_TRUE(d.optChord.Value());
        d.btnOK_Action();
    });
    insertClick(w, 480, lines[2]);
    int32_t root = -1, type = -1, bass = -1;
    EXPECT_EQ(ChordTextToNumbers(chosen.c_str(), &root, &type, &bass), 0) << chosen;
    EXPECT_EQ(std::vector<int32_t>({root, type, bass}), std::vector<int32_t>({9, 3, 4})) << chosen;
    chord = false;
    for (const Obj& o : objects())
        chord = chord || (o.type == 35 && o.text == chosen);
    EXPECT_TRUE(chord) << chosen;

    // A dotted eighth from the length buttons raises resolution and grid to 1/16.
    w.popStaffResolution.ListIndex(0);
    w.popStaffGrid.ListIndex(0);
    plat::DialogScript::expectMessage("OK");
    plat::DialogScript::expectMessage("OK");
    const size_t headsBefore = heads().size();
    whenShown<StaffInsert>([](StaffInsert& d) {
        EXPECT_EQ(GlobalStuff::PickedNoteLengthDots, 0);
        d.Buttons.button(8, 1).Action();
    });
    insertClick(w, 540, lines[2]);
    EXPECT_EQ(w.popStaffResolution.ListIndex(), 2);
    EXPECT_EQ(w.popStaffGrid.ListIndex(), 2);
    EXPECT_EQ(heads().size(), headsBefore + 1);

    // Cancel inserts nothing.
    const std::string lastStep = undoText();
    const size_t objectCount = objects().size();
    whenShown<StaffInsert>([](StaffInsert& d) {
        d.txtText.GotFocus();
        d.txtText.Text("x");
        d.btnCancel.Action();
    });
    insertClick(w, 660, lines[2]);
    EXPECT_EQ(undoText(), lastStep);
    EXPECT_EQ(objects().size(), objectCount);
    w.Close();
}

TEST_F(StaffTest, TheNoteLengthPickerSetsLengthAndDots)
{
    GlobalStuff::PickedNoteLength = 4;
    GlobalStuff::PickedNoteLengthDots = 2;
    struct Case
    {
        int32_t length, dots;
    };
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{32, 2}, Case{16, 0}}) {
        whenShown<NoteType>([c](NoteType& d) {
            EXPECT_EQ(GlobalStuff::PickedNoteLengthDots, 0); // reset when it opens
            d.Buttons.button(c.length, c.dots).Action();
        });
        NoteType::instance().ShowModal();
        EXPECT_EQ(GlobalStuff::PickedNoteLength, c.length);
        EXPECT_EQ(GlobalStuff::PickedNoteLengthDots, c.dots);
    }
    whenShown<NoteType>([](NoteType& d) { d.Close(); });
    NoteType::instance().ShowModal();
    EXPECT_EQ(GlobalStuff::PickedNoteLength, 16);
    EXPECT_EQ(NoteType::instance().Buttons.button(4, 1).HelpTag(), "1/4 + 50%");
    NoteType::instance().Close();
}

TEST_F(StaffTest, HoldKeysSetTheModeAndTheWheelsStepTheNote)
{
    const int32_t id = add(0, 0x90, 72, 100);
    SeqStaff& w = openStaff();
    w.Staff.Refresh(true);
    CKeyboardPollTarget* target = zel::keyPollTarget(7);
    ASSERT_EQ(target, &w.KeyPollTarget);
    target->SetEditMode(1);
    EXPECT_EQ(w.popStaffMode.ListIndex(), 1);
    EXPECT_EQ(target->EditMode(), 1);
    target->SetEditMode(0);
    target->SetWheelKey(plat::Keyboard::VKeyCode, true);
    const Obj h = heads().at(0);
    w.Staff.Event_MouseWheel(h.x + 3, h.y + 3, 0, 1);
    w.Staff.Event_MouseWheel(h.x + 3, h.y + 3, 0, 1);
    char buf[512] = {};
    SmfGetEventValue2(0, id, buf);
    EXPECT_STREQ(buf, "102");
    EXPECT_EQ(w.StaffNoteVelocity.Text(), "102");
    target->SetWheelKey(plat::Keyboard::VKeyCode, false);
    target->SetWheelKey(plat::Keyboard::LKeyCode, true);
    EXPECT_TRUE(w.Staff.LengthWheel);
    w.Staff.Event_MouseWheel(h.x + 3, h.y + 3, 0, 1);
    char len[512] = {};
    SmfGetEventNoteLengthA(0, id, len);
    EXPECT_STREQ(len, "0:01:0120"); // one sixteenth longer on the 1/16 grid
    target->SetWheelKey(plat::Keyboard::LKeyCode, false);
    w.StaffInsertVelocity.GotFocus();
    EXPECT_TRUE(target->TextControlActive());
    w.StaffInsertVelocity.Text("0");
    w.StaffInsertVelocity.LostFocus();
    EXPECT_EQ(w.StaffInsertVelocity.Text(), "1");
    EXPECT_FALSE(target->TextControlActive());
    w.Close();
    EXPECT_EQ(zel::keyPollTarget(7), nullptr);
    EXPECT_FALSE(GlobalStuff::OpenWindowStaff);
}

TEST_F(StaffTest, ThePlayingNoteTurnsRedAndThePageTurns)
{
    for (int32_t beat = 0; beat < 160; ++beat)
        add(beat * 480, 0x90, 60 + beat % 12, 100);
    SeqStaff& w = openStaff();
    w.Staff.Refresh(true);
    ASSERT_TRUE(GlobalStuff::OpenWindowStaff);
    const int32_t firstBar = w.StaffXScrollBar.Value();
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    zel::PlayStep step;
    bool red = false;
    const bool turned = waitFor(
        [&] {
            w.LiveDisplayStep(step);
            if (w.StaffXScrollBar.Value() == firstBar)
                for (const Obj& o : heads())
                    if ((surface(w.Staff).pixelColor(o.x + o.w / 2, o.y + o.h / 2).rgb() & 0xFFFFFFu) == 0xFF0000u)
                        red = true;
            return w.StaffXScrollBar.Value() > firstBar;
        },
        20000);
    StopPlaying();
    EXPECT_TRUE(red);
    ASSERT_TRUE(turned);
    w.Close();
}

TEST_F(StaffTest, PrintingWritesTitledNumberedPagesToPdf)
{
    EXPECT_EQ(zel::staff::printTitle(""), "Untitled");
    EXPECT_EQ(zel::staff::printTitle("Mr. Sandman.mid"), "Mr. Sandman");
    EXPECT_EQ(zel::staff::printTitle("song"), "song");
    EXPECT_EQ(zel::staff::printTitle("a.b.c.kar"), "a.b.c");

    for (int32_t bar = 0; bar < 120; ++bar)
        for (int32_t beat = 0; beat < 4; ++beat)
            add(bar * 1920 + beat * 480, 0x90, 60 + (bar + beat) % 15, 100);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zel-staff-print-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto pagesOf = [](const std::filesystem::path& pdf) {
        std::ifstream in(pdf, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::regex page("/Type\\s*/Page[^s]");
        return std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator());
    };
    struct Case
    {
        int first, last, copies;
    };
    std::vector<long> counts;
    for (const Case c : {Case{1, 0, 1}, Case{2, 3, 1}, Case{1, 0, 2}}) {
        const std::filesystem::path pdf = dir / ("staff-" + std::to_string(c.first) + "-" + std::to_string(c.last) +
                                                 "-" + std::to_string(c.copies) + ".pdf");
        plat::Printer::setDialogAnswer([&] {
            plat::Printer::Choice choice;
            choice.pdfPath = pdf.string();
            choice.firstPage = c.first;
            choice.lastPage = c.last;
            choice.copies = c.copies;
            return choice;
        });
        // Printing stops the playback first.
        SmfPlay(0, 1, 0, 0, 0, 0, 0);
        EXPECT_TRUE(zel::staff::printStaff());
        EXPECT_EQ(IsPlaying(), 0);
        counts.push_back(pagesOf(pdf));
    }
    plat::Printer::setDialogAnswer({});
    ASSERT_GT(counts[0], 2);
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(counts[2], 2 * counts[0]);
    // The staff window shows the screen again afterwards, without margins.
    SeqStaff& w = SeqStaff::instance();
    EXPECT_EQ(w.Staff.TopMargin, 0);
    EXPECT_EQ(w.Staff.LeftMargin, 0);
    // A cancelled dialog prints nothing and is no failure.
    plat::Printer::setDialogAnswer([] {
        plat::Printer::Choice choice;
        choice.accepted = false;
        return choice;
    });
    EXPECT_TRUE(zel::staff::printStaff());
    plat::Printer::setDialogAnswer({});
    w.Close();
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// Only the user's resizing stops playback; the Play button's click reaches its action through its press; a key
// that no control takes gives the window the focus and goes on.
TEST_F(StaffTest, TheUsersResizingStopsPlaybackAndKeysGoOn)
{
    add(barTick(60), 0x90, 60, 100);
    SeqStaff& w = openStaff();
    while (GlobalStuff::PlayClickTooSoon())
        plat::DoEvents(10);
    sendClick(w.btnPlay.widget(), QPoint(5, 5));
    ASSERT_EQ(IsPlaying(), 1);
    EXPECT_EQ(w.btnPlay.Caption(), "Stop");
    w.Width(w.Width() + 10);
    QApplication::processEvents();
    EXPECT_EQ(IsPlaying(), 1) << "a size the window sets itself";
    userResize(w.widget()->window(), 30, 0);
    EXPECT_NE(IsPlaying(), 1);

    w.StaffInsertVelocity.SetFocus();
    ASSERT_TRUE(w.TextControlActive);
    EXPECT_FALSE(w.Event_KeyDown("x"));
    EXPECT_FALSE(w.TextControlActive) << "the window took the focus from the field";
}

} // namespace

TEST_F(StaffTest, ATroughClickScrollsThePageOfRowsAndTheLastPageStaysFull)
{
    // Six channels with notes: six staff rows in "All"; a short window holds only some of them.
    for (int c = 0; c < 6; ++c)
        for (int b = 1; b <= 8; ++b)
            add(barTick(b), 0x90 + c, 60 + c, 100);
    SeqStaff& w = openStaff();
    w.Height(450);
    w.popStaffChannel.ListIndex(1);
    w.StaffYScrollBar.Value(0);
    w.Staff.Refresh(true);
    plat::DoEvents(20);
    ASSERT_TRUE(w.StaffYScrollBar.Visible());
    const int perPage = w.StaffYScrollBar.PageStep();
    ASSERT_GE(perPage, 2) << "the window holds at least two rows";
    ASSERT_LT(perPage, 6) << "the window holds fewer than all rows";
    EXPECT_EQ(w.StaffYScrollBar.Maximum(), 6 - perPage);

    // A click in the trough below the thumb, as the user gives it.
    QWidget* bar = w.StaffYScrollBar.widget();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 20));
    plat::DoEvents(20);
    EXPECT_EQ(w.StaffYScrollBar.Value(), std::min(perPage, 6 - perPage));
    for (int i = 0; i < 6; ++i)
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 20));
    plat::DoEvents(20);
    EXPECT_EQ(w.StaffYScrollBar.Value(), 6 - perPage) << "the last page shows the last rows together";
    w.Close();
}
