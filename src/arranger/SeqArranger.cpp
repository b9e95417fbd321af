/*
 * Builds the page of bar boxes and answers the controls, the window's events and playback. A page
 * turn goes through the scroll bar: its handler sets firstbar, and ArrangerPaint rebuilds from
 * there. ArrangerPaint runs CreateElement bar by bar in ascending order, because each box is
 * placed after the one before it and the engine's position is carried along in eventId and eof.
 * Slots of barElement count from firstbar, so an index holds only for the page now built. While
 * resizing is set no page is built. The bar dialog shares barEdited, the style names and the event
 * ids kept here.
 */
#include "arranger/SeqArranger.h"
#include "documents/Shots.h"

#include "arranger/SeqArrangerEdit.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "core/PlayStop.h"
#include "core/ScopeGuard.h"
#include "core/ViewRegistry.h"
#include "playback/Playback.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "platform/Thread.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// Text of a bar's event for its box: "" for none, else the value with one trailing blank.
std::string arrangerEventText(int32_t id, bool fileNameOnly, const char* kind)
{
    if (id <= 0) return std::string();
    // The lookup works on a copy, which comes back as -1 when the id is not valid; that is logged
    // below, and the text is used as it came.
    int32_t copy = id;
    std::string text = GlobalStuff::GetEventValue1(GlobalStuff::CurrentSeqId, copy).toUtf8();
    if (copy == -1) GlobalStuff::LogLine(1, std::string("Invalid eventId in SeqArranger.CreateElement ") + kind);
    if (fileNameOnly) text = GlobalStuff::CleanFileName(text);
    // The blank keeps this piece apart from the next one when DrawElement strings them together.
    // An empty text gets none, so an absent event takes no width.
    if (!text.empty()) text += ' ';
    return text;
}

// The bar number a range field's text begins with; 0 when none.
int32_t arrangerBarOf(const plat::EditField& field)
{
    return zel::spin::wholeOf(field);
}

} // namespace

// Places the controls and wires their handlers. The canvas stays hidden, with a provisional size,
// until SetSize fits it to the window.
SeqArranger::SeqArranger()
    : btnPlay(this, "btnPlay"), StaticText2(this, "StaticText2"), txtFrom(this, "txtFrom"),
      StaticText1(this, "StaticText1"), txtThru(this, "txtThru"), SpinWheel1(this, "SpinWheel1"),
      chkLoop(this, "chkLoop"), btnGenerate(this, "btnGenerate"), chkAccomp(this, "chkAccomp"),
      chkHarmony(this, "chkHarmony"), ArrangerCanvas(this, "ArrangerCanvas"), YScrollBar(this, "YScrollBar"),
      VoiceList(this, "VoiceList")
{
    Name = "SeqArranger";
    MenuBar(&MenuBar1());
    Title("Arranger");
    Frame(FrameKind::Document);
    Resizable(true);
    LiveResize(true);
    MinWidth(64);
    MinHeight(64);
    MaxWidth(32000);
    MaxHeight(32000);
    BackColor(plat::RGB(0xE6, 0xE6, 0xE6));
    SetBounds(GlobalStuff::SeqArrangerLeft, GlobalStuff::SeqArrangerTop, 694, 310);

    btnPlay.SetBounds(21, 4, 53, 21);
    btnPlay.Caption("Play");
    btnPlay.HelpTag("Start playing the MIDI file or stop when it is already playing");
    StaticText2.SetBounds(86, 6, 38, 20);
    StaticText2.Text("from:");
    txtFrom.SetBounds(123, 5, 36, 22);
    txtFrom.TextSize(13);
    txtFrom.Alignment(2);
    txtFrom.HelpTag("Specify at which measure to start playing.");
    StaticText1.SetBounds(171, 6, 38, 20);
    StaticText1.Text("thru:");
    StaticText1.Visible(false);
    txtThru.SetBounds(205, 5, 36, 22);
    txtThru.TextSize(13);
    txtThru.Alignment(2);
    txtThru.HelpTag("Specify at which measure to stop playing. Empty plays thru end.");
    // One wheel serves both bar fields. It stays hidden until txtField_GotFocus moves it to the
    // right edge of the field that got the focus.
    SpinWheel1.SetBounds(217, -29, 32, 32);
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
    SpinWheel1.Serve(txtFrom);
    SpinWheel1.Serve(txtThru);
    chkLoop.SetBounds(257, 6, 55, 20);
    chkLoop.Caption("Loop");
    chkLoop.HelpTag("Check for continuous play of selected range.");
    btnGenerate.SetBounds(358, 4, 77, 21);
    btnGenerate.Caption("Generate");
    btnGenerate.HelpTag("Create accompaniment and/or harmony");
    chkAccomp.SetBounds(447, 4, 113, 20);
    chkAccomp.Caption("Auto Accomp");
    chkAccomp.Value(true);
    chkAccomp.HelpTag("Create accompaniment in channels 9-16 based on the chords, styles and parts.");
    chkHarmony.SetBounds(563, 4, 118, 20);
    chkHarmony.Caption("Auto Harmony");
    chkHarmony.Value(true);
    chkHarmony.HelpTag("Create melody harmony in channel 1-4 using  the melody in channel 1, the multivoice "
                       "directives and the chords.");
    ArrangerCanvas.SetBounds(21, 37, 632, 253);
    ArrangerCanvas.Visible(false);
    ArrangerCanvas.AcceptFocus(false);
    YScrollBar.SetBounds(658, 37, 16, 253);
    YScrollBar.Minimum(1);
    YScrollBar.Maximum(1000);
    YScrollBar.Value(1);
    YScrollBar.LineStep(1);
    YScrollBar.PageStep(20);
    // This hidden list is the sorter in which SeqArrangerEdit::MultiVoice_Open orders the voice
    // names.
    VoiceList.SetBounds(180, 158, 73, 12);
    VoiceList.Visible(false);
    VoiceList.ColumnCount(1);

    // The handlers are assigned after the starting values, so setting those values cannot run a
    // page build from within the constructor.
    YScrollBar.ValueChanged = [this] { YScrollBar_ValueChanged(); };
    ArrangerCanvas.MouseDown = [this](int x, int y) { return Arranger_MouseDown(x, y); };
    ArrangerCanvas.Paint = [this](plat::Graphics&) { Arranger_Paint(); };
    btnPlay.Action = [this] { btnPlay_Action(); };
    btnGenerate.Action = [this] { btnGenerate_Action(); };
    StaticText1.MouseDown = [this](int, int) {
        SetFocus();
        return false;
    };
    StaticText2.MouseDown = [this](int, int) {
        SetFocus();
        return false;
    };
    txtFrom.GotFocus = [this] { txtField_GotFocus(txtFrom, "SeqArranger.txtFrom.GotFocus"); };
    txtFrom.LostFocus = [this] { txtField_LostFocus(txtFrom, "SeqArranger.txtFrom.LostFocus"); };
    txtFrom.KeyDown = [this](const std::string& key) { return txtField_KeyDown(key, "SeqArranger.txtFrom.KeyDown"); };
    txtThru.GotFocus = [this] { txtField_GotFocus(txtThru, "SeqArranger.txtThru.GotFocus"); };
    txtThru.LostFocus = [this] { txtField_LostFocus(txtThru, "SeqArranger.txtThru.LostFocus"); };
    txtThru.KeyDown = [this](const std::string& key) { return txtField_KeyDown(key, "SeqArranger.txtThru.KeyDown"); };
    chkLoop.Action = [this] { SetFocus(); };
    chkLoop.MouseDown = [this](int, int) {
        chkLoop.Refresh();
        return false;
    };
    chkAccomp.Action = [this] { SetFocus(); };
    chkHarmony.Action = [this] { SetFocus(); };
}

// ---- Boxes --------------------------------------------------------------------------------------------------

void SeqArranger::CreateElement(int32_t bar)
{
    zel::guard("SeqArranger.CreateElement", [this, bar] {
        // Slot 0 belongs to firstbar: with firstbar 41, bar 45 goes to slot 4. A bar before the
        // page or past the last slot is refused.
        const int32_t s = bar - firstbar;
        if (s < 0 || s >= kSlots) throw zel::OutOfBoundsException();
        std::unique_ptr<CArrangerBar>& slot = barElement[size_t(s)];
        // A box object is made once per slot and reused by later pages, so each of its fields has
        // to be set anew below, whichever branch is taken.
        if (!slot) slot = std::make_unique<CArrangerBar>();
        CArrangerBar& box = *slot;
        box.bar = bar;
        // Past the end the boxes carry only their bar number, and the engine is not asked again
        // for the rest of the page.
        if (eof) {
            box.style.clear();
            box.part.clear();
            box.multivoice.clear();
            box.chords.clear();
        } else {
            char chords[512] = {};
            int32_t style = 0, part = 0, multivoice = 0;
            // eventId goes in by address and is kept from bar to bar, so the bars of a page must
            // be asked for in order, starting from 0.
            SmfGetArrangerBar(GlobalStuff::CurrentSeqId, bar, &eventId, &style, &part, &multivoice, chords);
            chords[sizeof chords - 1] = 0;
            // An id below 100 marks the end. The texts of this bar are still taken over; only the
            // bars after it are left empty.
            if (eventId < 100) eof = true;
            box.style = arrangerEventText(style, true, "style");
            box.part = arrangerEventText(part, false, "part");
            box.multivoice = arrangerEventText(multivoice, false, "multivoice");
            box.chords = chords;
            if (!box.chords.empty()) box.chords += ' ';
        }
        plat::Graphics& g = ArrangerCanvas.Graphics();
        // These are the pieces DrawElement draws, plus 3 pixels at either end. A piece added there
        // has to be measured here too, or it runs out of its box.
        const double sum = g.StringWidth(std::to_string(bar) + ": ") + 3 + g.StringWidth(box.chords) +
                           g.StringWidth(box.style) + g.StringWidth(box.part) + g.StringWidth(box.multivoice) + 3;
        int32_t width = int32_t(sum);
        const int32_t unit = elementWidth > 0 ? elementWidth : 100;
        // Rounds the width up to whole units, so that boxes line up in columns. With unit 107, a
        // sum of 107 gives 1 element, 108 gives 2, and 230 gives 3, that is 321 pixels.
        numberOfElements = int32_t((width - 1) / double(unit) + 1);
        width = numberOfElements * unit;
        // Boxes wrap at the canvas's width, the width they are drawn on.
        const int32_t canvasWidth = ArrangerCanvas.Width();
        // A bar with very long texts takes one full row at most; a wider box would not fit in a
        // row of its own either.
        if (canvasWidth < width) width = canvasWidth;
        box.width = width;
        box.height = kRowHeight;
        if (firstbar < bar) {
            // The box before must already exist and be placed, which is the second reason for
            // building in ascending order.
            CArrangerBar& previous = zel::deref(barElement[size_t(s - 1)].get(), "previous bar box");
            box.left = previous.left + previous.width;
            box.top = previous.top;
            // A box that would cross the right edge starts a new row, and the one before it is
            // stretched to fill the gap. On a 647 pixel canvas, after a box at 428 that is 107
            // wide, a box of 214 would end at 749: the earlier box becomes 219 wide and the new
            // one goes to left 0, 16 pixels lower.
            if (canvasWidth < box.left + box.width) {
                previous.width = canvasWidth - previous.left;
                box.left = 0;
                box.top = previous.top + kRowHeight;
            }
        } else {
            box.left = 0;
            box.top = 0;
        }
        g.ForeColor(plat::RGB(0, 0, 0));
    });
}

// ---- Painting and paging ------------------------------------------------------------------------------------

void SeqArranger::DrawElementBorder(plat::Graphics& g, int32_t index)
{
    // The frame takes the outermost pixels of the box and DrawElement fills only what lies inside,
    // so a highlight can change without the frame being drawn again.
    zel::guard("SeqArranger.DrawElementBorder", [&] {
        if (index < 0) return;
        if (index >= kSlots) throw zel::OutOfBoundsException();
        const CArrangerBar* box = barElement[size_t(index)].get();
        if (!box) return;
        g.ForeColor(plat::RGB(0x3F, 0x3F, 0x3F));
        g.DrawLine(box->left, box->top, box->left + box->width - 2, box->top);
        g.DrawLine(box->left, box->top, box->left, box->top + 15);
        g.ForeColor(plat::RGB(0xBF, 0xBF, 0xBF));
        g.DrawLine(box->left, box->top + 15, box->left + box->width - 2, box->top + 15);
        g.DrawLine(box->left + box->width - 1, box->top, box->left + box->width - 1, box->top + 15);
    });
}

void SeqArranger::DrawElement(plat::Graphics& g, int32_t index, bool selected)
{
    zel::guard("SeqArranger.DrawElement", [&] {
        if (index < 0) return;
        if (index >= kSlots) throw zel::OutOfBoundsException();
        const CArrangerBar* box = barElement[size_t(index)].get();
        if (!box) return;
        g.Bold(true);
        g.ForeColor(selected ? plat::RGB(0xBB, 0xBB, 0xFF) : plat::RGB(0xFF, 0xFF, 0xFF));
        g.FillRect(box->left + 1, box->top + 1, box->width - 2, box->height - 2);
        const int32_t y = box->top + 12;
        double x = box->left + 3;
        const auto piece = [&](const std::string& text, plat::Color color) {
            if (text.empty()) return;
            g.ForeColor(color);
            g.DrawString(text, x, y);
            // The position is cut to a whole pixel after each piece: from 3, a text 20.6 wide puts
            // the next one at 23.
            x = double(int32_t(x + g.StringWidth(text)));
        };
        piece(std::to_string(box->bar) + ": ", plat::RGB(0, 0, 0xA0));
        piece(box->chords, plat::RGB(0x9D, 0, 0));
        piece(box->style, plat::RGB(0, 0, 0));
        piece(box->part, plat::RGB(0, 0, 0));
        piece(box->multivoice, plat::RGB(0, 0x71, 0));
    });
}

void SeqArranger::ArrangerPaint()
{
    // The number is taken before anything else, so that an older build waiting in its yield sees
    // on its return that it has been overtaken.
    const uint64_t build = ++pageBuild_;
    zel::guard("SeqArranger.ArrangerPaint", [this, build] {
        plat::Graphics& g = ArrangerCanvas.Graphics();
        // Sizes change in several steps while resizing is set, and a page built in between would
        // fit none of them. SetSize refreshes the canvas once the flag is cleared.
        if (resizing) return;
        const int32_t first = std::max<int32_t>(1, firstbar);
        firstbar = first;
        eventId = 0;
        elementWidth = 100;
        const int32_t canvasWidth = ArrangerCanvas.Width();
        // Fits as many columns of at least 100 pixels as the canvas holds, then widens the unit to
        // share out the rest: 647 pixels give 6 columns and a unit of 107. A canvas narrower than
        // 100 still gets one column.
        const int32_t columns = std::max<int32_t>(1, int32_t(canvasWidth / double(elementWidth)));
        elementWidth = std::max<int32_t>(1, int32_t(canvasWidth / double(columns)));
        eof = false;
        std::optional<plat::Graphics::Hold> hold(std::in_place, g);
        double lastYield = plat::Microseconds();
        int32_t i = first;
        bool pageFull = false;
        for (; i <= first + 999; ++i) {
            CreateElement(i);
            // Box i - 1 is drawn only now, because placing box i may have stretched it to the
            // right edge.
            if (i > first) {
                DrawElement(g, i - first - 1, false);
                DrawElementBorder(g, i - first - 1);
            }
            const CArrangerBar* box = barElement[size_t(i - first)].get();
            // The first box that does not fit below ends the page. It has been built in its slot
            // but is neither drawn nor counted in numberOfBars.
            if (!box || ArrangerCanvas.Height() < box->top + kRowHeight) {
                pageFull = true;
                break;
            }
            // The playback display may highlight a box or turn the page between two boxes. On the UI thread
            // outside a cooperative thread the page yields at most every 2 ms, and not inside the canvas's own
            // paint event.
            if (plat::isInCooperativeThread() || (!inCanvasPaint_ && plat::Microseconds() - lastYield > 2000)) {
                // The hold on the graphics is given up before other threads run and taken again
                // afterwards, so it does not span what they draw.
                hold.reset();
                plat::Thread::YieldToNext();
                lastYield = plat::Microseconds();
                // A page turned (or repainted) meanwhile was built in full by the newer build.
                if (pageBuild_ != build || firstbar != first) return;
                hold.emplace(g);
            }
        }
        if (!pageFull) {
            // All 1000 boxes fit: the last one is drawn too.
            DrawElement(g, 999, false);
            DrawElementBorder(g, 999);
        }
        hold.reset();
        // With first 41 and box 81 the first that does not fit, the page has 40 bars, the page
        // step becomes 40 and the maximum 121. The range thus reaches two pages past the first bar
        // and moves on with the page; the song's length plays no part in it.
        numberOfBars = i - first;
        YScrollBar.PageStep(std::max<int32_t>(1, numberOfBars));
        YScrollBar.Maximum(first + 2 * numberOfBars);
    });
}

void SeqArranger::SetSize()
{
    // Setting Width or Height below can lead back here through a resize event; the flag turns that
    // nested call away.
    if (resizing) return;
    // Tells the error report in the catch block which step the layout had reached.
    int32_t mark = 0;
    try {
        resizing = true;
        mark = 1;
        if (Width() < 300) Width(300);
        mark = 2;
        if (Height() < 300) Height(300);
        mark = 3;
        ArrangerCanvas.Height(Height() - ArrangerCanvas.Top() - 10);
        mark = 4;
        // The height is cut to whole rows, so no box is shown in part: a window 310 high leaves
        // 310 - 37 - 10 = 263 pixels, which is 16 rows or 256 pixels.
        const int32_t rows = std::max<int32_t>(1, int32_t(ArrangerCanvas.Height() / double(kRowHeight)));
        mark = 5;
        ArrangerCanvas.Height(rows * kRowHeight);
        mark = 6;
        ArrangerCanvas.Width(Width() - ArrangerCanvas.Left() - YScrollBar.Width() - 10);
        mark = 7;
        YScrollBar.Top(ArrangerCanvas.Top());
        mark = 8;
        YScrollBar.Height(rows * kRowHeight);
        mark = 9;
        YScrollBar.Left(ArrangerCanvas.Left() + ArrangerCanvas.Width());
        mark = 10;
        ArrangerCanvas.Visible(true);
        mark = 11;
        // Must be cleared before the refreshes below, since ArrangerPaint returns at once while it
        // is set.
        resizing = false;
        mark = 12;
        // Event_Open compares this count to learn whether its height change already caused a
        // layout; Event_Resizing compares the two sizes.
        ++layouts_;
        laidOutWidth_ = Width();
        laidOutHeight_ = Height();
        Refresh(true);
        ArrangerCanvas.Refresh(true);
        mark = 13;
        // A size that fills the screen is not remembered, so the window next opens with its last
        // ordinary size.
        if (Width() < plat::MainScreenWidth() && Height() < plat::MainScreenHeight() - 50 && !FullScreen()) {
            mark = 14;
            GlobalStuff::SeqArrangerWidth = Width();
            mark = 15;
            GlobalStuff::SeqArrangerHeight = Height();
            mark = 16;
        }
        mark = 17;
        YScrollBar.Refresh();
        mark = 18;
    } catch (const std::exception&) {
        // A failed layout does not leave the window without layouts for good.
        resizing = false;
        zel::reportError(zel::errorKindOf(std::current_exception()),
                         "SeqArranger.SetSize stap: " + std::to_string(mark),
                         zel::errorReason(std::current_exception()));
    }
}

// ---- Handlers -----------------------------------------------------------------------------------------------

void SeqArranger::YScrollBar_ValueChanged()
{
    // A NoAction count above 0 mutes the handler, so the value can then change without a page
    // being built.
    if (YScrollBar.NoAction > 0) return;
    // Bars count from 1: a value below the minimum (a loader's 0) shows bar 1.
    firstbar = std::max<int32_t>(1, YScrollBar.Value());
    ArrangerPaint();
}

bool SeqArranger::Arranger_MouseDown(int x, int y)
{
    bool handled = false;
    zel::guard("SeqArranger.Arranger.MouseDown", [&] {
        // The member itself is the loop counter: when a box is hit it holds that box's slot, from
        // which the dialog works out its bar as it opens.
        for (barEdited = 0; barEdited < numberOfBars && barEdited < kSlots; ++barEdited) {
            const CArrangerBar* box = barElement[size_t(barEdited)].get();
            if (!box) continue;
            if (box->left <= x && x < box->left + box->width && box->top <= y && y < box->top + box->height) {
                SeqArrangerEdit::EditBar(*this, box->bar);
                break;
            }
        }
        // A click beside the boxes counts as handled too; false remains only when the search or
        // the dialog throws.
        handled = true;
    });
    return handled;
}

void SeqArranger::Arranger_Paint()
{
    // Only the outermost paint clears the flag, so a nested paint event cannot allow yielding
    // while the outer one is still running.
    const bool outer = !inCanvasPaint_;
    inCanvasPaint_ = true;
    struct Release
    {
        bool& flag;
        bool outer;
        ~Release()
        {
            if (outer) flag = false;
        }
    } release{inCanvasPaint_, outer};
    ArrangerPaint();
}

void SeqArranger::btnPlay_Action()
{
    if (GlobalStuff::PlayClickTooSoon()) return;
    GlobalStuff::PlayButtonAction(btnPlay, arrangerBarOf(txtFrom), arrangerBarOf(txtThru), chkLoop.Value(), false);
    SetFocus();
}

void SeqArranger::btnGenerate_Action()
{
    zel::guard("SeqArranger.btnGenerate.Action", [this] {
        // Playback has to be over before its accompaniment and harmony are deleted and built
        // again.
        GlobalStuff::StopPlayingAndWait();
        const int32_t seq = GlobalStuff::CurrentSeqId;
        SmfSaveBatchMut(seq, "Generate");
        {
            // The removals and creations below are the one undo step "Generate".
            SmfBatchMut(seq, "Generate");
            // The same call with the same name opens and closes the step. As a scope exit it also
            // closes the step when one of the engine calls throws.
            const zel::ScopeExit closeStep([seq] { SmfBatchMut(seq, "Generate"); });
            // Both deletions come before the first creation. A kind whose box is unchecked is
            // neither deleted nor created, so what the song has of it stays.
            if (chkAccomp.Value()) AccompDeleteSequence(seq);
            if (chkHarmony.Value()) HarmonyDeleteSequence(seq);
            if (chkAccomp.Value()) AccompCreateSequence(seq);
            if (chkHarmony.Value()) HarmonyCreateSequence(seq);
        }
        GlobalStuff::DisplaySequencerWindow(this);
        // The other open views show the new channels at once too.
        GlobalStuff::SongEdited(this);
    });
}

void SeqArranger::txtField_GotFocus(plat::EditField& field, const char* where)
{
    zel::guard(where, [this, &field] {
        SpinWheel1.Top(field.Top());
        SpinWheel1.Left(field.Left() + field.Width());
        SpinWheel1.Visible(true);
        TextControlActive = true;
        // The whole text is selected, so typing replaces the old bar number.
        field.SelStart(0);
        field.SelLength(int(field.Text().size()));
    });
}

void SeqArranger::txtField_LostFocus(plat::EditField& field, const char* where)
{
    zel::guard(where, [this, &field] {
        SpinWheel1.Visible(false);
        TextControlActive = false;
        field.SelLength(0);
    });
}

bool SeqArranger::txtField_KeyDown(const std::string& key, const char* where)
{
    bool consumed = false;
    zel::guard(where, [this, &key, &consumed] {
        // Character 13 is Return: the focus goes to the window, and the field's LostFocus then
        // hides the wheel. The key counts as consumed.
        if (key.size() == 1 && key[0] == 13) {
            SetFocus();
            consumed = true;
        }
    });
    return consumed;
}

// ---- Window events ------------------------------------------------------------------------------------------

void SeqArranger::Event_Open()
{
    int32_t step = 8;
    // Stays set until the function is left by whatever path, so the size changes made here do not
    // stop playback in Event_Resizing.
    opening_ = true;
    struct OpeningDone
    {
        bool& flag;
        ~OpeningDone() { flag = false; }
    } openingDone{opening_};
    try {
        // Position and width go in without a layout. The flag is cleared before the height is set,
        // so that one layout serves the complete size.
        resizing = true;
        step = 9;
        Left(GlobalStuff::SeqArrangerLeft);
        step = 10;
        Top(GlobalStuff::SeqArrangerTop);
        step = 11;
        Width(GlobalStuff::SeqArrangerWidth);
        step = 12;
        resizing = false;
        const int32_t layoutsBefore = layouts_;
        Height(GlobalStuff::SeqArrangerHeight);
        // Laid out for the stored size also when the height was already right (no resize event then).
        if (layouts_ == layoutsBefore) SetSize();
        step = 13;
        GlobalStuff::CorrectBorders(this);
        GlobalStuff::OpenWindowArranger = true;
        step = 14;
        // The window can be opened while a song is playing; the button must then offer Stop from
        // the start.
        if (IsPlaying() == 1) btnPlay.Caption("Stop");
        GlobalStuff::WindowsOpen(1);
    } catch (const std::exception&) {
        resizing = false;
        zel::reportError(zel::errorKindOf(std::current_exception()),
                         "SeqArranger.Open stap: " + std::to_string(step) + " i: 0",
                         zel::errorReason(std::current_exception()));
    }
}

bool SeqArranger::Event_MouseDown(int, int)
{
    SetFocus();
    return false;
}

void SeqArranger::Event_Close()
{
    zel::guard("SeqArranger.Close", [this] {
        GlobalStuff::OpenWindowArranger = false;
        // Only the position is stored here; SetSize has stored the size at each layout. The -1
        // below balances the count of 1 from Event_Open.
        GlobalStuff::SeqArrangerTop = Top();
        GlobalStuff::SeqArrangerLeft = Left();
        GlobalStuff::WindowsOpen(-1);
    });
}

void SeqArranger::Event_Activate()
{
    // Activating can lead to another activate event before this one is done; the flag ends that
    // recursion.
    if (bActivating) return;
    bActivating = true;
    GlobalStuff::ActivateWindow(zel::WindowCode::Arranger);
    GlobalStuff::DisplaySequencerWindow(this);
    bActivating = false;
}

void SeqArranger::Event_Resized()
{
    zel::guard("SeqArranger.resized", [this] { SetSize(); });
}

void SeqArranger::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}

void SeqArranger::Event_Resizing()
{
    // Only the user's resizing stops playback, not the window's own size changes while it opens or lays out
    // (their notices may come late, with the size the layout was made for).
    if (resizing || opening_ || (Width() == laidOutWidth_ && Height() == laidOutHeight_)) return;
    GlobalStuff::StopPlayingAndWait();
}

void zel::registerArrangerView()
{
    using namespace GlobalStuff;
    ViewKind kind = viewKindOf<SeqArranger>(WindowCode::Arranger);
    kind.openFlag = &OpenWindowArranger;
    kind.windowItems = {{"WindowSeqArranger", {Edition::Arranger}}};
    kind.menus = showSequenceViewMenus;
    kind.geometry = {1, &SeqArrangerTop, &SeqArrangerLeft, &SeqArrangerWidth, &SeqArrangerHeight};
    kind.addShots = [](std::vector<shots::Shot>& list) {
        const auto arranger = [] {
            return shots::withSong(shots::view("SeqArranger", "WindowSeqArranger", WindowCode::Arranger), shots::kSong);
        };
        list.push_back(arranger());
        const auto barEditor = [](plat::Window&) -> plat::Window* {
            SeqArranger* a = SeqArranger::existing();
            if (!a) return nullptr;
            // The dialog takes its bar from barEdited + firstbar when it opens, so this has to be
            // set before Show and match the title.
            a->barEdited = 0;
            SeqArrangerEdit& w = SeqArrangerEdit::instance();
            w.Title("Bar " + std::to_string(a->firstbar));
            // Shown without ShowModal, so that the function goes on and can return the window.
            w.Show();
            return &w;
        };
        list.push_back(shots::overView("SeqArrangerEdit", arranger(), barEditor));
        // A style chosen with the Style button: a file name longer than the button.
        list.push_back(shots::overView("SeqArrangerEdit-Style", arranger(), [barEditor](plat::Window& v) {
            plat::Window* w = barEditor(v);
            const std::string style = shots::dataFile("styles/JazzWaltzMed.S351.sst");
            if (w && !style.empty()) {
                // The answer to the file dialog has to be in place before the push, which is what
                // opens that dialog.
                plat::DialogScript::expectOpenFile(style);
                SeqArrangerEdit::instance().btnStyle.Push();
            }
            return w;
        }));
    };
    registerViewKind(std::move(kind));
}

// ---- What the rest of the program asks of the view ----------------------------------------------------------

void SeqArranger::Redisplay(const std::string& fileSuffix)
{
    Title("Sequencer Arranger View" + fileSuffix);
    ArrangerPaint();
}

void SeqArranger::SpinWheelStep()
{
    // The focused control's name decides which field is stepped; with the focus elsewhere neither
    // field changes.
    const std::string& f = zel::spin::focusName(*this);
    if (f == "txtFrom")
        zel::spin::barStep(txtFrom);
    else if (f == "txtThru")
        zel::spin::barStep(txtThru);
}

void SeqArranger::DocumentLoaded(bool)
{
    // YScrollBar_ValueChanged raises the 0 to 1, so a newly loaded song starts at its first bar.
    YScrollBar.Value(0);
}

void SeqArranger::ShowPlayButton(bool playing)
{
    btnPlay.Caption(playing ? "Stop" : "Play");
}

void SeqArranger::LiveDisplayBar(const zel::PlayStep& step)
{
    zel::guard("CSequencerPlay.ArrangerLiveDisplay", [this, bar = step.bar] {
        // The bar highlighted before is drawn plain again, if it is still on the page.
        if (liveBar_ - firstbar >= 0 && liveBar_ - firstbar < numberOfBars)
            DrawElement(ArrangerCanvas.Graphics(), liveBar_ - firstbar, false);
        liveBar_ = bar;
        if (bar < 1) return;
        if (numberOfBars > 0 && bar >= firstbar + numberOfBars) {
            // Page on; a bar more than a page ahead (a jump) gets the page that starts with it.
            if (bar < firstbar + 2 * numberOfBars)
                YScrollBar.Value(YScrollBar.Value() + YScrollBar.PageStep());
            else {
                // With firstbar 1 and 40 bars the maximum is 81. Bar 41 turns one page, while bar
                // 90 lies beyond that, so the maximum is first raised to 90 for the value to be in
                // range.
                YScrollBar.Maximum(std::max(YScrollBar.Maximum(), bar));
                YScrollBar.Value(bar);
            }
        } else if (bar < firstbar) {
            // A loop back to a bar before the page.
            YScrollBar.Value(bar);
        }
        // firstbar and numberOfBars are read afresh, as the page may have turned above.
        // DrawElement ignores a negative index.
        if (bar - firstbar < numberOfBars) DrawElement(ArrangerCanvas.Graphics(), bar - firstbar, true);
    });
}

void SeqArranger::EndOfPlaybackReset(bool recordingEnded)
{
    (void)recordingEnded;
    // With the window open, the refreshes draw all boxes plain again, which removes the last
    // highlight.
    if (!GlobalStuff::OpenWindowArranger) return;
    Refresh(true);
    ArrangerCanvas.Refresh(true);
    btnPlay.Caption("Play");
}
