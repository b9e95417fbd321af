/*
 * Draws the current sequence as music notation and lets the mouse change it. The engine holds both
 * the events and the layout: a paint measures texts, has the engine lay out the view, then reads
 * the placed objects one by one into a shared off-screen picture that is copied to the canvas.
 * Mouse handlers ask the engine what lies under the pointer, so they depend on the layout of the
 * last paint, and edits are followed by a repaint where the notation changes. The window's pop-ups
 * and scroll bars supply the layout's settings, and the paint writes scroll ranges back to them.
 * During playback, single objects are drawn in red over the finished picture until a page turn or
 * the end repaints it.
 */
#include "staff/SeqStaff.h"
#include "documents/Shots.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "core/NumberText.h"
#include "core/PlayStop.h"
#include "core/StyleTrackEdit.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "note_entry/NoteGlyphs.h"
#include "note_entry/StaffInsert.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/Keyboard.h"
#include "platform/System.h"
#include "playback/Playback.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace {

constexpr plat::Color kStaffBlack = plat::RGB(0, 0, 0);
constexpr plat::Color kStaffRed = plat::RGB(0xFF, 0, 0);
constexpr plat::Color kStaffNumber = plat::RGB(0xAA, 0x77, 0x33);
// Shown when the engine reports no first object, which DrawStaff sees as index -1.
constexpr const char* kStaffEmpty = "There are no notes in the sequence, select a channel to insert notes.";

// Holds the finished drawing and the rectangle that was last drawn over on the canvas. DragNote's
// marks go on the canvas and not into the picture, so copying that rectangle back from the picture
// removes them.
struct StaffPictureState
{
    std::shared_ptr<plat::Picture> buffer;
    // A width or height of 0 means that there is nothing to restore.
    int32_t prevLeft = 0, prevTop = 0, prevWidth = 0, prevHeight = 0;
};

// The state is a static made on first use and is shared by every Staff object, so releasing the
// picture releases it for all of them.
StaffPictureState& staffPictureState()
{
    static StaffPictureState state;
    return state;
}

// The leading whole number of a text; 0 when there is none.
int32_t staffLeadingNumber(const std::string& text)
{
    return zel::num::wholeOf(text, -1000000000, 1000000000);
}

// Turns a pop-up row into a note value: row 2 gives 16 for "1/16". Row -1, when nothing is
// selected, and rows past the end give 4.
int32_t staffNoteValueOfRow(int32_t row)
{
    static constexpr std::array<int32_t, 4> values{4, 8, 16, 32};
    return row >= 0 && row < 4 ? values[std::size_t(row)] : 4;
}

// 144 to 159 are the MIDI note-on statuses of the 16 channels. Program changes, 192 to 207, and
// the small codes for text, lyric and chord fall outside.
bool staffIsNote(int32_t status)
{
    return status >= 144 && status <= 159;
}

// PaintStaff measures with this text and DrawStaff draws with it, so both must convert the
// engine's bytes in the same way or the room reserved would not fit.
std::string staffText(const char* bytes)
{
    return GlobalStuff::Unicode ? std::string(bytes) : GlobalStuff::Encode(bytes).toUtf8();
}

// A lyric or text as shown under the staff: without the karaoke line and verse marks ("/", "\", CR, up to two)
// at its ends; blanks after a trailing mark stay.
std::string staffLyricShown(std::string text)
{
    const auto isMark = [](char c) { return c == '/' || c == '\\' || c == '\r'; };
    for (int look = 0; look < 2; ++look) {
        // Looks past trailing blanks for the mark and removes the mark alone: "la/" followed by CR
        // and a blank loses the CR first, then the slash, and ends as "la ".
        const std::size_t last = text.find_last_not_of(' ');
        if (last != std::string::npos && isMark(text[last])) text.erase(last, 1);
    }
    // At the front a mark counts only as the very first character, so a blank before it protects
    // it: " /la" stays as it is.
    for (int look = 0; look < 2; ++look)
        if (!text.empty() && isMark(text.front())) text.erase(0, 1);
    return text;
}

} // namespace

// ---- Staff: drawing -------------------------------------------------------------------------------------------

void Staff::Event_Paint(plat::Graphics& g)
{
    (void)g;
    // A paint asked for while another one runs is dropped, because both would work on the same
    // picture and the same engine layout.
    if (!IsActive || bPainting) return;
    bPainting = true;
    // The flag is cleared on every path: a failed paint never stops later ones.
    zel::guard("Staff.Paint", [this] {
        BottomMargin = TopMargin = LeftMargin = RightMargin = 0;
        // PaintStaff changes both values through references, so it gets local copies and the
        // scroll bars keep their positions.
        int32_t firstRow = Owner ? Owner->StaffYScrollBar.Value() : 0;
        int32_t firstBar = Owner ? Owner->StaffXScrollBar.Value() : 1;
        plat::Graphics& surface = Graphics();
        surface.ForeColor(plat::RGB(0xFF, 0xFF, 0xFF));
        surface.FillRect(0, 0, Width(), Height());
        PaintStaff(surface, 0, firstRow, firstBar, true);
        // The layout has moved firstBar on to the bar after those shown. The value -1 names no bar
        // and is stored as bar 1.
        if (Owner) Owner->StaffNextBar = firstBar == -1 ? 1 : firstBar;
    });
    bPainting = false;
}

// Lays out one page and, when draw is set, draws it. firstRow and firstBar go in as the first row
// and bar wanted and come back changed by the engine. The order is fixed: texts are measured
// before StaffCreate places them, and objects can be read only after it.
void Staff::PaintStaff(plat::Graphics& g, int32_t printFlag, int32_t& firstRow, int32_t& firstBar, bool draw)
{
    zel::guard("Staff.PaintStaff", [&] {
        g.ForeColor(kStaffBlack);
        SeqStaff* w = Owner;
        // Row 0, "All but 10", gives -2 and row 1, "All", gives -1. Row 2, channel 1, gives 0, and
        // row 17 gives 15, so channels count from 0 here. No selection would give -3 and is raised
        // to -2.
        const int32_t channel = w ? std::max(-2, w->popStaffChannel.ListIndex() - 2) : -2;
        const int32_t grid = w ? staffNoteValueOfRow(w->popStaffGrid.ListIndex()) : 4;
        const int32_t resolution = w ? staffNoteValueOfRow(w->popStaffResolution.ListIndex()) : 4;

        // The engine asks for the size of each text it places.
        std::array<char, 512> buf{};
        int32_t index = 0, kind = 0;
        // Starts an exchange: each call hands in the size of the text received before and brings
        // the next text with its index. An index of 0 or less ends it.
        SmfSetEventPixels(GlobalStuff::CurrentSeqId, &index, 0, 0, buf.data(), &kind);
        while (index > 0) {
            // Makes sure that the text ends inside the buffer even if the engine filled it to the
            // last byte.
            buf.back() = 0;
            std::string text = staffText(buf.data());
            if (kind == 2) {
                // For this kind the part after the first dash is measured: "1-Piano" is measured
                // as "Piano". A text without a dash is measured whole.
                const std::size_t dash = text.find('-');
                if (dash != std::string::npos) text = text.substr(dash + 1);
            } else if (kind == 3) {
                text = GlobalStuff::CleanFileName(text);
            } else {
                // DrawObject trims lyrics with the same function, so the width reported here is
                // that of the text that is drawn.
                text = staffLyricShown(text);
            }
            const int32_t width = int32_t(g.StringWidth(text));
            const int32_t height = std::max(1, g.TextHeight());
            buf.fill(0);
            SmfSetEventPixels(GlobalStuff::CurrentSeqId, &index, width, height, buf.data(), &kind);
        }

        // StaffCreate overwrites firstBar and firstRow, and the scroll ranges below need the
        // values from before the call.
        const int32_t barIn = firstBar;
        const int32_t rowIn = firstRow;
        const int32_t width = g.Width() - LeftMargin - RightMargin;
        const int32_t height = g.Height() - TopMargin - BottomMargin;
        int32_t rows = 0;
        StaffCreate(GlobalStuff::CurrentSeqId, channel, printFlag, &firstBar, width, height, grid, resolution,
                    StaffLineHeight, &firstRow, &rows);
        if (draw) DrawStaff(g, 0, 0, 0, 0);
        if (w) {
            w->StaffXScrollBar.Maximum(std::max(1, SmfGetLastBar(GlobalStuff::CurrentSeqId)));
            // Going in at bar 5 and coming back at 9 makes a page of 4 bars. When the value does
            // not advance, as with -1, the old step is kept.
            if (firstBar - barIn > 0) w->StaffXScrollBar.PageStep(firstBar - barIn);
            if (printFlag != 0) {
                w->StaffYScrollBar.Maximum(std::max(0, rows - 1));
            } else {
                // A page of rows at a time, and no further than the rows that fill the last page: the view never
                // scrolls on to the rows of one channel alone.
                const int32_t shown = firstRow > rowIn ? firstRow - rowIn : std::max(1, rows - rowIn);
                // With 20 rows of which 8 fit, row 0 comes back as 8, so the maximum is 20 - 8 =
                // 12. At row 12, if the engine advances no further, shown is 20 - 12 = 8 and the
                // maximum stays 12.
                const int32_t last =
                    firstRow > rowIn ? std::max(0, rows - shown) : std::clamp(rowIn, 0, std::max(0, rows - 1));
                w->StaffYScrollBar.Maximum(last);
                w->StaffYScrollBar.PageStep(std::max(1, shown));
            }
        }
    });
}

// Replaces the whole state, so the remembered rectangle goes with the picture. The next DrawStaff
// makes a new one.
void Staff::ReleasePicture()
{
    staffPictureState() = StaffPictureState{};
}

bool Staff::HoldsPicture()
{
    return staffPictureState().buffer != nullptr;
}

// Has two modes, chosen by right. With 0 it redraws the picture from the engine's objects and
// copies it to g. With another value it copies back the rectangle remembered from the previous
// call and remembers the given one, for the marks that the caller draws next.
void Staff::DrawStaff(plat::Graphics& g, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    zel::guard("Staff.DrawStaff", [&] {
        StaffPictureState& st = staffPictureState();
        if (!st.buffer) {
            // Sized by the screen and not by the window, so resizing the window needs no new
            // picture. The lower limit of 1 avoids an empty picture when no screen size is known.
            st.buffer = std::make_shared<plat::Picture>(std::max(1, plat::MainScreenWidth()),
                                                        std::max(1, 2 * plat::MainScreenHeight()));
            // A new picture holds nothing yet that could be copied back.
            st.prevLeft = st.prevTop = st.prevWidth = st.prevHeight = 0;
        }
        plat::Picture& pic = *st.buffer;
        if (right != 0) {
            if (st.prevWidth > 0 && st.prevHeight > 0)
                g.DrawPicture(&pic, st.prevLeft, st.prevTop, st.prevWidth, st.prevHeight, st.prevLeft, st.prevTop,
                              st.prevWidth, st.prevHeight);
            // Remembered before the caller draws there, so the next call can clean this area.
            st.prevLeft = left;
            st.prevTop = top;
            st.prevWidth = right - left;
            st.prevHeight = bottom - top;
            return;
        }
        plat::Graphics& pg = pic.Graphics();
        {
            plat::Graphics::Hold hold(pg);
            pg.ForeColor(plat::RGB(0xFF, 0xFF, 0xFF));
            pg.FillRect(0, 0, 10000, 10000);
            std::array<char, 512> text{};
            int32_t index = 0, type = 0, x = 0, y = 0, w = 0, h = 0, number = 0, a = 0, b = 0, c = 0;
            StaffGetDrawObject(&index, &type, &x, &y, &w, &h, &number, text.data(), &a, &b, &c);
            // A negative index on the first call means that the layout is empty. The loop below is
            // then skipped and the hint alone is shown.
            if (index == -1) {
                pg.ForeColor(kStaffBlack);
                pg.TextSize(15);
                pg.Bold(false);
                pg.DrawString(kStaffEmpty, 0, 30, 0, false);
            }
            while (index >= 0) {
                text.back() = 0;
                DrawObject(pg, type, x + LeftMargin, y + TopMargin, w, h, number, staffText(text.data()), a, b, c,
                           false);
                // The index is moved on here, and the engine makes it negative once there is no
                // such object, which ends the loop.
                ++index;
                // Without this, an object that brings no text of its own could be drawn with the
                // text of the one before.
                text.fill(0);
                StaffGetDrawObject(&index, &type, &x, &y, &w, &h, &number, text.data(), &a, &b, &c);
            }
        }
        // Copies no more than both surfaces have, since the window and the picture differ in size.
        const int32_t cw = std::min(pic.Width(), std::max(0, g.Width()));
        const int32_t ch = std::min(pic.Height(), std::max(0, g.Height()));
        if (cw > 0 && ch > 0) g.DrawPicture(&pic, 0, 0, cw, ch, 0, 0, cw, ch);
    });
}

// Draws one object by its type code. Codes with a glyph are handled first, and the switch takes
// the others. For some codes width and height are not a size: see types 3 and 30. The live display
// calls this too, with highlighted set for the sounding object.
void Staff::DrawObject(plat::Graphics& g, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t number, const std::string& text, int32_t value1, int32_t value2, int32_t value3,
                       bool highlighted)
{
    (void)value1;
    (void)value2;
    (void)value3;
    zel::guard("Staff.DrawObject", [&] {
        const plat::Color colour = highlighted ? kStaffRed : kStaffBlack;
        const int32_t lh = StaffLineHeight;
        // A line height of 8 draws glyphs at full size, and the lowest height that the scale
        // buttons reach, 6, gives 0.75.
        const double scale = lh / 8.0;
        // Colour and pen are set again for each object, because types 19, 21 and 30 leave other
        // values behind.
        g.ForeColor(colour);
        g.PenWidth(1);
        g.PenHeight(1);
        // Types 34 and 35 use the karaoke editor's font when the text is not Unicode, unless that
        // font is Courier New. Everything else uses the system font.
        const bool editorFont =
            (type == 34 || type == 35) && !GlobalStuff::Unicode && GlobalStuff::KaraokeFontNameEditor != "Courier New";
        g.TextFont(editorFont ? GlobalStuff::KaraokeFontNameEditor : std::string("System"));
        // One and a half line heights, cut to a whole number: 8 gives 12 and 7 gives 10.
        const double smallText = int32_t(3.0 * lh / 2);
        int gw = 0, gh = 0;
        if (zel::notes::glyphSize(type, gw, gh)) {
            // Clefs keep their colour when highlighted.
            zel::notes::drawGlyph(g, type, x, y, scale, type == 1 || type == 31 ? kStaffBlack : colour);
            return;
        }
        switch (type) {
        case 2:
        case 20:
        case 28:
            g.DrawLine(x, y, x + width, y + height);
            break;
        case 3:
            g.Bold(true);
            g.TextSize(2 * lh);
            // Here width and height carry the two numbers to print, one above the other: 3 and 4
            // print a 3 with a 4 two line heights below it.
            g.DrawString(std::to_string(width), x, y, 0, false);
            g.DrawString(std::to_string(height), x, y + 2 * lh, 0, false);
            break;
        case 4:
            g.FillRect(x, y, width, height);
            break;
        case 14: {
            // Two fifths of the line height: 8 gives 3.2, cut to 3. The dot keeps at least one
            // pixel.
            const int32_t d = std::max(1, int32_t(2.0 * lh / 5));
            g.FillOval(x, y, d, d);
            break;
        }
        case 18:
            DrawBow(g, x, y, width);
            break;
        case 19:
            g.Bold(false);
            g.ForeColor(kStaffNumber);
            g.TextSize(smallText);
            g.DrawString(std::to_string(number), x, y + height, 0, false);
            break;
        case 21:
            // A thin line with a thick one 4 pixels to its right. The thick one ends 2 pixels
            // higher to allow for its pen of 3.
            g.DrawLine(x, y, x + width, y + height);
            g.PenWidth(3);
            g.PenHeight(3);
            g.DrawLine(x + 4, y, x + width + 4, y + height - 2);
            break;
        case 30:
            // For this type height is the thickness of a horizontal line and not its extent.
            g.PenWidth(std::max(1, height));
            g.PenHeight(std::max(1, height));
            g.DrawLine(x, y - height / 2, x + width, y - height / 2);
            break;
        case 32:
        case 36:
            g.Bold(false);
            g.TextSize(smallText);
            g.DrawString(text, x, y + height, 0, false);
            break;
        case 34:
        case 35:
            g.Bold(false);
            g.TextSize(smallText);
            g.DrawString(staffLyricShown(text), x, y + height, 0, false);
            break;
        case 33:
            g.Bold(false);
            g.TextSize(smallText);
            g.DrawString(std::to_string(number), x, y, 0, false);
            break;
        default:
            break; // 29 and unknown codes draw nothing
        }
    });
}

// Draws an oval whose upper half lies above the clip, so that just the lower curve shows. With a
// line height of 8 the oval is 12 high and starts at -6, which leaves 0 to 6 visible.
void Staff::DrawBow(plat::Graphics& g, int32_t x, int32_t y, int32_t width)
{
    zel::guard("Staff.DrawBow", [&] {
        const int32_t lh = StaffLineHeight;
        std::unique_ptr<plat::Graphics> clip = g.Clip(x, y, width, lh);
        if (!clip) return;
        clip->ForeColor(kStaffBlack);
        clip->PenWidth(1);
        clip->PenHeight(1);
        clip->DrawOval(0, -int32_t(3.0 * lh / 4), width, int32_t(3.0 * lh / 2));
    });
}

// Draws the engine's insertion marks straight onto g, dark red for mark 1 and grey otherwise.
// DragNote calls it after asking the engine about the pointer's position, and DrawStaff's
// remembered rectangle wipes the marks later.
void Staff::DrawInsert(plat::Graphics& g, int32_t mark)
{
    zel::guard("Staff.DrawInsert", [&] {
        const plat::Color colour = mark == 1 ? plat::RGB(0x80, 0, 0) : plat::RGB(0x80, 0x80, 0x80);
        const double scale = StaffLineHeight / 8.0;
        int32_t index = 0, type = 0, x = 0, y = 0, w = 0, h = 0;
        StaffGetDrawInsertObject(&index, &type, &x, &y, &w, &h);
        while (index >= 0) {
            g.ForeColor(colour);
            g.PenWidth(1);
            g.PenHeight(1);
            switch (type) {
            case 2:
                g.DrawLine(x, y, x + w, y + h);
                break;
            case 15:
                zel::notes::drawGlyph(g, zel::notes::GlyphMarkSharp, x, y, scale, colour);
                break;
            case 16:
                zel::notes::drawGlyph(g, zel::notes::GlyphMarkFlat, x, y, scale, colour);
                break;
            case 29:
                g.FillOval(x, y, w, h);
                break;
            default:
                break;
            }
            ++index;
            StaffGetDrawInsertObject(&index, &type, &x, &y, &w, &h);
        }
    });
}

// Forgets the drag and wipes its marks without changing the sequence. It also serves insert mode,
// where the marks follow the pointer with no button held.
void Staff::EndDrag()
{
    zel::guard("Staff.EndDrag", [this] {
        EventIdDragging = -1;
        DragTicks = -1;
        DragPitch = -1;
        DragType = 1; // a cancelled drag leaves no time-only feedback behind
        if (Owner) {
            for (plat::StaticText* t :
                 {&Owner->StaffNoteStart, &Owner->StaffNotePitch, &Owner->StaffNoteLength, &Owner->StaffNoteVelocity})
                t->Text("");
        }
        // A right of 1 selects the restoring mode. The rectangle handed in has size 0, so the next
        // call finds nothing to restore.
        DrawStaff(Graphics(), 1, 1, 1, 1);
        plat::SetMouseCursor(plat::AppCursor::Arrow);
    });
}

// Follows the pointer in a drag or in insert mode: the engine turns the position into ticks, pitch
// and channel, which are shown and kept for MouseUp or insertAt to use. The sequence itself does
// not change here.
void Staff::DragNote(int32_t x, int32_t y)
{
    zel::guard("Staff.DragNote", [&] {
        std::array<char, 512> start{}, pitchText{};
        int32_t mark = 0, ticks = -1, pitch = -1, channel = DragChannel, left = 0, right = 0, top = 0, bottom = 0;
        StaffGetTicksPitchChannelAt(x, y, start.data(), pitchText.data(), &mark, &ticks, &pitch, &channel, &left,
                                    &right, &top, &bottom);
        start.back() = pitchText.back() = 0;
        // Small moves that lead to the same ticks, pitch and channel need no redraw. This holds
        // for type 1 alone, as the box of type 2 follows the pointer itself.
        if (ticks == DragTicks && pitch == DragPitch && channel == DragChannel && DragType == 1) return;
        if (Owner) {
            Owner->lblStart.Text("Start:");
            Owner->StaffNoteStart.Text(start.data());
        }
        plat::Graphics& g = Graphics();
        if (DragType == 1) {
            if (Owner) {
                Owner->lblPitch.Text("Pitch:");
                Owner->StaffNotePitch.Text(pitchText.data());
            }
            // Must come before DrawInsert: it wipes the previous marks and remembers the area of
            // the new ones.
            DrawStaff(g, left, right, top, bottom);
            DrawInsert(g, mark);
        } else {
            // The restored area is the same 16 by 10 box that is drawn next, centred on the
            // pointer.
            DrawStaff(g, x - 8, x + 8, y - 5, y + 5);
            g.PenWidth(1);
            g.PenHeight(1);
            g.DrawRect(x - 8, y - 5, 16, 10);
        }
        DragTicks = ticks;
        DragPitch = pitch;
        DragChannel = channel;
        // Over a usable position the marks stand in for the cursor. Negative ticks bring the arrow
        // back.
        plat::SetMouseCursor(ticks >= 0 ? plat::AppCursor::Invisible : plat::AppCursor::Arrow);
    });
}

// ---- Staff: mouse editing -------------------------------------------------------------------------------------

namespace {
bool staffDraggedSincePress = false; // a release without a drag moves nothing
} // namespace

bool Staff::Event_MouseDown(int x, int y)
{
    if (!IsActive) return false;
    bool result = false;
    zel::guard("Staff.MouseDown", [&] {
        // Playback ends before the press is looked at, since an edit would change the sequence
        // while it plays.
        GlobalStuff::StopPlayingAndWait();
        result = true;
        staffDraggedSincePress = false;
        SeqStaff* w = Owner;
        const int32_t mode = w ? w->popStaffMode.ListIndex() : 0;
        const int32_t seq = GlobalStuff::CurrentSeqId;
        if (plat::IsContextualClick()) {
            int32_t object = -1;
            const int32_t id = StaffGetEventAt(x, y, &object);
            if (id >= 0) {
                const int32_t status = SmfGetEventStatus(seq, id);
                if (staffIsNote(status)) {
                    // A contextual click sounds the note while the button is held. The id is kept
                    // in a member so that MouseUp can silence the same note, and the engine sets
                    // it to -1 if it names no event.
                    EventIdStaffNotePlay = id;
                    int32_t d1 = 0, d2 = 0, d3 = 0;
                    SmfGetEventDB(seq, &EventIdStaffNotePlay, &d1, &d2, &d3);
                    if (EventIdStaffNotePlay == -1) GlobalStuff::LogLine(1, "Invalid eventId in Staff.MouseDown");
                    MidiPortSendShort(status, d1, d2);
                }
            }
        } else if (mode == 0) {
            int32_t object = -1;
            const int32_t id = StaffGetEventAt(x, y, &object);
            if (id < 0) {
                EventIdDragging = -1;
            } else {
                const int32_t status = SmfGetEventStatus(seq, id);
                if (staffIsNote(status)) {
                    EventIdDragging = id;
                    // Type 1 moves a note in time and pitch. Type 2 moves an event in time alone,
                    // and MouseUp then passes -1 for the pitch.
                    DragType = 1;
                } else if (status >= 192 && status <= 207) {
                    const int32_t t = SmfGetEventTicks(seq, id);
                    const int32_t start = SmfBarBeatTickToTicks(seq, w ? w->StaffXScrollBar.Value() : 1, 1, 0);
                    // A patch from before the first bar shown is not picked up for dragging: its
                    // own position lies outside the view.
                    if (t < start) {
                        DragType = 1;
                        EventIdDragging = -1;
                    } else {
                        DragType = 2;
                        EventIdDragging = id;
                    }
                } else {
                    DragType = 2;
                    EventIdDragging = id;
                }
            }
        } else if (mode == 1) {
            // The place comes from DragTicks and DragPitch, set by the last mouse move, and not
            // from this click's x and y.
            insertAt();
        } else if (mode == 2) {
            int32_t object = -1;
            int32_t id = StaffGetEventAt(x, y, &object);
            if (id >= 0) {
                SmfDeleteEvent(seq, &id);
                Refresh(true);
                GlobalStuff::SongEdited(Owner);
            }
        }
        if (w) w->SetFocus();
    });
    return result;
}

void Staff::insertAt()
{
    // Negative values mean that the pointer was last over no usable place, or that EndDrag has
    // cleared it.
    if (DragPitch < 0 || DragTicks < 0) return;
    // Copied because the dialog below can let other mouse events in, and EndDrag would reset the
    // members to -1.
    const int32_t ticks = DragTicks, pitch = DragPitch, channel = DragChannel;
    SeqStaff* w = Owner;
    // Clears what an earlier insertion picked, as the chain below takes the first value that is
    // set and would otherwise insert the old choice again.
    GlobalStuff::PickedNoteLength = -1;
    GlobalStuff::PickedPatch = -1;
    GlobalStuff::PickedChordNote = -1;
    GlobalStuff::PickedLyric = "";
    GlobalStuff::PickedText = "";
    const int32_t lengthRow = w ? w->popStaffLength.ListIndex() : 3;
    // Rows 1 to 6 are fixed lengths: row 4, "1/8 note", gives 8. Row 0, "Variable", opens the
    // dialog. Without a window row 3 applies, a quarter note.
    if (lengthRow >= 1 && lengthRow <= 6) {
        static constexpr std::array<int32_t, 6> lengths{1, 2, 4, 8, 16, 32};
        GlobalStuff::PickedNoteLength = lengths[std::size_t(lengthRow - 1)];
        GlobalStuff::PickedNoteLengthDots = 0; // a fixed length is never dotted by an earlier dialog choice
    } else {
        // Tells Event_Deactivate that the focus goes to this window's own dialog. While a style
        // track is edited, the window would otherwise close itself under the dialog.
        if (w) w->bInsertDialogShown = true;
        StaffInsert::instance().ShowModal();
        if (w) {
            w->bInsertDialogShown = false;
            w->SetFocus();
        }
    }
    const int32_t seq = GlobalStuff::CurrentSeqId;
    if (GlobalStuff::PickedNoteLength >= 0)
        noteInsert(ticks, pitch, channel);
    else if (GlobalStuff::PickedPatch >= 0)
        SmfAddEventNoPointer(seq, ticks, 192 + channel, GlobalStuff::PickedPatch, 0, 0, "");
    else if (GlobalStuff::PickedChordNote >= 0)
        SmfAddEventNoPointer(seq, ticks, -2, GlobalStuff::PickedChordNote, GlobalStuff::PickedChordType,
                             GlobalStuff::PickedChordBass, "");
    else if (!GlobalStuff::PickedLyric.empty())
        SmfAddEventNoPointer(seq, ticks, 5, 0, 0, 0, GlobalStuff::PickedLyric.c_str());
    else if (!GlobalStuff::PickedText.empty())
        SmfAddEventNoPointer(seq, ticks, 1, 0, 0, 0, GlobalStuff::PickedText.c_str());
    Refresh(true);
    GlobalStuff::SongEdited(Owner);
}

// Adds the picked note, first making resolution and grid fine enough for it. The velocity comes
// from the window, so without an owner nothing is inserted.
void Staff::noteInsert(int32_t ticks, int32_t pitch, int32_t channel)
{
    SeqStaff* w = Owner;
    const int32_t length = GlobalStuff::PickedNoteLength, dots = GlobalStuff::PickedNoteLengthDots;
    if (!w) return;
    // Values the engine cannot insert are refused here with a log line; nothing else happens.
    if ((length != 1 && length != 2 && length != 4 && length != 8 && length != 16 && length != 32) || dots < 0 ||
        dots > 2) {
        GlobalStuff::LogLine(1, "Staff insert: no note of length " + std::to_string(length) + " with " +
                                    std::to_string(dots) + " dots");
        return;
    }
    // A dot adds half the length, so it needs steps twice as fine: a dotted 4 needs 8 and a
    // double-dotted 4 needs 16.
    const int32_t finest = dots == 1 ? length * 2 : dots == 2 ? length * 4 : length;
    // Makes a pop-up finer but not coarser, and tells the user when it does. For a dotted eighth
    // finest is 16, so rows 0 and 1 become row 2, while row 3 stays and shows no message.
    auto raise = [&](PopUpMenuTq& pop, const char* message) {
        int32_t row = -1;
        if (finest >= 32 && pop.ListIndex() < 3)
            row = 3;
        else if (finest >= 16 && pop.ListIndex() < 2)
            row = 2;
        else if (finest >= 8 && pop.ListIndex() < 1)
            row = 1;
        if (row < 0) return;
        pop.ListIndex(row);
        plat::MsgBox(message);
    };
    raise(w->popStaffResolution, "Resolution has been adjusted to the inserted note length");
    raise(w->popStaffGrid, "Grid has been adjusted to the inserted note length");
    StaffInsertNote(ticks, pitch, length, dots, w->InsertVelocity(), channel);
}

void Staff::Event_MouseDrag(int x, int y)
{
    zel::guard("Staff.MouseDrag", [&] {
        // EventIdDragging is set by a press on an event in modify mode, so moves after a press on
        // empty staff do nothing.
        if (Owner && Owner->popStaffMode.ListIndex() == 0 && EventIdDragging >= 0) {
            staffDraggedSincePress = true;
            DragNote(x, y);
        }
    });
}

// Ends what MouseDown began: it silences a sounded note, or writes a drag into the sequence.
// Clicks that did neither pass through.
void Staff::Event_MouseUp(int x, int y)
{
    (void)x;
    (void)y;
    zel::guard("Staff.MouseUp", [&] {
        const int32_t seq = GlobalStuff::CurrentSeqId;
        if (EventIdStaffNotePlay >= 0) {
            const int32_t status = SmfGetEventStatus(seq, EventIdStaffNotePlay);
            int32_t d1 = 0, d2 = 0, d3 = 0;
            SmfGetEventDB(seq, &EventIdStaffNotePlay, &d1, &d2, &d3);
            if (EventIdStaffNotePlay == -1) GlobalStuff::LogLine(1, "Invalid eventId in Staff.MouseUp");
            // A note-on with velocity 0 is a note-off in MIDI, so the status can be sent as it is.
            MidiPortSendShort(status, d1, 0);
            EventIdStaffNotePlay = -1;
            return;
        }
        if (Owner && Owner->popStaffMode.ListIndex() == 0 && EventIdDragging >= 0) {
            // After a plain click DragTicks and DragPitch can still hold the place of an earlier
            // move, and using them would shift the event.
            if (staffDraggedSincePress) {
                // A pitch of -1 leaves the pitch as it is, for events that move in time alone.
                if (DragType != 1) DragPitch = -1;
                StaffEditNote(EventIdDragging, DragTicks, DragPitch, 0, 0);
                GlobalStuff::SongEdited(Owner);
            }
            staffDraggedSincePress = false;
            Refresh(true);
            EventIdDragging = -1;
            DragType = 1;
            plat::SetMouseCursor(plat::AppCursor::Arrow);
        }
    });
}

// In insert mode the marks follow the pointer. Otherwise the fields at the top describe what lies
// under it, and they rest while an event is being dragged.
void Staff::Event_MouseMove(int x, int y)
{
    if (!IsActive) return;
    zel::guard("Staff.MouseMove", [&] {
        SeqStaff* w = Owner;
        if (!w) return;
        const int32_t mode = w->popStaffMode.ListIndex();
        if (mode == 1) {
            DragNote(x, y);
            return;
        }
        if (mode == 0 && EventIdDragging != -1) return;
        int32_t object = -1;
        int32_t id = StaffGetEventAt(x, y, &object);
        const int32_t seq = GlobalStuff::CurrentSeqId;
        std::array<char, 1024> buf{};
        if (id >= 0) {
            const int32_t status = SmfGetEventStatus(seq, id);
            const char* pitchCaption = nullptr;
            const char* logLine = nullptr;
            if (staffIsNote(status)) {
                pitchCaption = "Pitch:";
                logLine = "Invalid eventId in Staff.MouseMove note";
            } else if (status >= 192 && status <= 207) {
                pitchCaption = "Patch:";
                logLine = "Invalid eventId in Staff.MouseMove patch";
            } else if (status == 1) {
                pitchCaption = "Text:";
                logLine = "Invalid eventId in Staff.MouseMove text";
            } else if (status == 5) {
                pitchCaption = "Lyric:";
                logLine = "Invalid eventId in Staff.MouseMove lyric";
            } else if (status == -2) {
                pitchCaption = "Chord:";
                logLine = "Invalid eventId in Staff.MouseMove chord";
            } else {
                // Events of other kinds have no caption here, so the fields keep what they showed
                // before.
                return;
            }
            const bool note = staffIsNote(status);
            w->lblStart.Text("Start:");
            w->lblPitch.Text(pitchCaption);
            w->lblLength.Text(note ? "Length:" : "");
            w->lblVelocity.Text(note ? "Velocity:" : "");
            SmfGetEventTimeA(seq, id, buf.data());
            w->StaffNoteStart.Text(buf.data());
            const plat::EncodedString value = GlobalStuff::GetEventValue1(seq, id);
            w->StaffNotePitch.Text(value.toUtf8());
            if (id == -1) GlobalStuff::LogLine(1, logLine);
            if (note) {
                buf.fill(0);
                SmfGetEventNoteLengthA(seq, id, buf.data());
                w->StaffNoteLength.Text(buf.data());
                buf.fill(0);
                SmfGetEventValue2(seq, id, buf.data());
                w->StaffNoteVelocity.Text(buf.data());
            } else {
                w->StaffNoteLength.Text("");
                w->StaffNoteVelocity.Text("");
            }
        } else if (object >= 0) {
            // No event here, but an object of the drawing. Its text, if it has one, is shown as a
            // patch name.
            int32_t index = object, type = 0, ox = 0, oy = 0, ow = 0, oh = 0, number = 0, a = 0, b = 0, c = 0;
            std::array<char, 512> text{};
            StaffGetDrawObject(&index, &type, &ox, &oy, &ow, &oh, &number, text.data(), &a, &b, &c);
            text.back() = 0;
            const std::string t = staffText(text.data());
            w->StaffNoteStart.Text(t);
            if (t.empty()) {
                w->lblStart.Text("");
            } else {
                w->lblStart.Text("Patch:");
                // From x 642 a width of 150 reaches to 792, over the Pitch label at 738 and the
                // Velocity label at 730. The loop below empties them.
                w->StaffNoteStart.Width(150);
            }
            for (plat::StaticText* s : {&w->StaffNotePitch, &w->lblPitch, &w->lblLength, &w->lblVelocity,
                                        &w->StaffNoteLength, &w->StaffNoteVelocity})
                s->Text("");
        }
    });
}

// Changes the note under the pointer while the V or L key is held, and V wins if both are. The
// size of the wheel movement does not count: a delta of 3 is one step, like a delta of 1.
bool Staff::Event_MouseWheel(int x, int y, int deltaX, int deltaY)
{
    (void)deltaX;
    zel::guard("Staff.MouseWheel", [&] {
        const int32_t step = deltaY > 0 ? 1 : deltaY < 0 ? -1 : 0;
        int32_t object = -1;
        const int32_t id = StaffGetEventAt(x, y, &object);
        const int32_t seq = GlobalStuff::CurrentSeqId;
        if (id < 0 || !staffIsNote(SmfGetEventStatus(seq, id))) return;
        if (VelocityWheel) {
            StaffEditNote(id, -1, -1, 0, step);
        } else if (LengthWheel) {
            StaffEditNote(id, -1, -1, step, 0);
            // A new length changes the notation, so the staff is drawn again. The velocity branch
            // changes a number in the window and does without it.
            Refresh(true);
        }
        if (VelocityWheel || LengthWheel) GlobalStuff::SongEdited(Owner);
        if (!Owner) return;
        std::array<char, 1024> buf{};
        SmfGetEventValue2(seq, id, buf.data());
        Owner->StaffNoteVelocity.Text(buf.data());
        buf.fill(0);
        SmfGetEventNoteLengthA(seq, id, buf.data());
        Owner->StaffNoteLength.Text(buf.data());
    });
    return false;
}

void Staff::Event_MouseExit()
{
    zel::guard("Staff.MouseExit", [this] {
        if (!Owner) return;
        // Leaving the canvas cancels a drag without moving the event. In insert mode it removes
        // the marks that would otherwise stay where the pointer left.
        if (EventIdDragging >= 0 || Owner->popStaffMode.ListIndex() == 1) EndDrag();
        staffDraggedSincePress = false;
        for (plat::StaticText* t :
             {&Owner->lblStart, &Owner->lblPitch, &Owner->lblLength, &Owner->lblVelocity, &Owner->StaffNoteStart,
              &Owner->StaffNotePitch, &Owner->StaffNoteLength, &Owner->StaffNoteVelocity})
            t->Text("");
    });
}

// ---- SeqStaff -------------------------------------------------------------------------------------------------

SeqStaff::SeqStaff()
    : StaffXScrollBar(this, "StaffXScrollBar"), btnStaffScalePlus(this, "btnStaffScalePlus"),
      btnStaffScaleMin(this, "btnStaffScaleMin"), Staff(this, "Staff"), StaffYScrollBar(this, "StaffYScrollBar"),
      StaffNoteStart(this, "StaffNoteStart"), lblVelocity(this, "lblVelocity"),
      StaffNoteLength(this, "StaffNoteLength"), lblLength(this, "lblLength"), lblStart(this, "lblStart"),
      StaticText1(this, "StaticText1"), popStaffResolution(this, "popStaffResolution"),
      StaticText2(this, "StaticText2"), popStaffGrid(this, "popStaffGrid"), StaticText3(this, "StaticText3"),
      StaffInsertVelocity(this, "StaffInsertVelocity"), StaticText4(this, "StaticText4"),
      popStaffLength(this, "popStaffLength"), StaticText5(this, "StaticText5"), popStaffMode(this, "popStaffMode"),
      lblChannel(this, "lblChannel"), popStaffChannel(this, "popStaffChannel"), StaffNotePitch(this, "StaffNotePitch"),
      SpinWheel1(this, "SpinWheel1"), lblPitch(this, "lblPitch"), StaffNoteVelocity(this, "StaffNoteVelocity"),
      btnPlay(this, "btnPlay")
{
    Name = "SeqStaff";
    MenuBar(&MenuBar1());
    Title("Staff");
    SetBounds(200, 250, 861, 528);
    BackColor(plat::RGB(0xFF, 0xFF, 0xFF));
    Resizable(true);
    LiveResize(true);
    MinWidth(64);
    MinHeight(64);
    Staff.Owner = this;
    Staff.IsActive = false; // no paint while the controls are made

    StaffXScrollBar.SetBounds(0, 358, 377, 16);
    StaffXScrollBar.Minimum(1);
    StaffXScrollBar.Value(1);
    StaffXScrollBar.Maximum(100);
    StaffXScrollBar.LineStep(1);
    StaffXScrollBar.PageStep(20);
    StaffXScrollBar.ValueChanged = [this] { Staff.Refresh(true); };
    btnStaffScalePlus.SetBounds(374, 358, 16, 16);
    btnStaffScalePlus.Caption("+");
    btnStaffScalePlus.HelpTag("Increase scale");
    btnStaffScalePlus.AcceptFocus(false);
    btnStaffScalePlus.Action = [this] {
        zel::guard("SeqStaff.btnStaffScalePlus.Action", [this] {
            // The line height stays between 6 and 8, the limit of the other button being 6.
            Staff.StaffLineHeight = std::min(8, Staff.StaffLineHeight + 1);
            Staff.Refresh(true);
        });
    };
    btnStaffScaleMin.SetBounds(389, 358, 16, 16);
    btnStaffScaleMin.Caption("-");
    btnStaffScaleMin.HelpTag("Decrease scale");
    btnStaffScaleMin.AcceptFocus(false);
    btnStaffScaleMin.Action = [this] {
        zel::guard("SeqStaff.btnScaleMin.Action", [this] {
            if (!Staff.IsActive) return;
            Staff.StaffLineHeight = std::max(6, Staff.StaffLineHeight - 1);
            Staff.Refresh(true);
        });
    };
    Staff.SetBounds(10, 60, 396, 298);
    Staff.AcceptFocus(false);
    StaffYScrollBar.SetBounds(411, 60, 16, 298);
    StaffYScrollBar.Minimum(0);
    StaffYScrollBar.Value(0);
    StaffYScrollBar.Maximum(14);
    StaffYScrollBar.LineStep(1);
    StaffYScrollBar.PageStep(20);
    StaffYScrollBar.ValueChanged = [this] { Staff.Refresh(true); };

    // One row for each label, so position, text and alignment are set in a single loop below.
    struct Text
    {
        plat::StaticText& label;
        int x, y, w;
        const char* text;
        bool centred;
    };
    for (const Text& t :
         {Text{StaffNoteStart, 642, 13, 90, "", false}, Text{lblVelocity, 730, 32, 59, "Velocity:", false},
          Text{StaffNoteLength, 661, 32, 53, "", false}, Text{lblLength, 606, 32, 50, "Length:", false},
          Text{lblStart, 606, 13, 35, "Start:", false}, Text{StaticText1, 524, 34, 70, "Resolution", true},
          Text{StaticText2, 442, 34, 70, "Grid", true}, Text{StaticText3, 373, 34, 57, "Velocity", true},
          Text{StaticText4, 280, 32, 90, "Insert", true}, Text{StaticText5, 183, 32, 90, "Mode", true},
          Text{lblChannel, 74, 34, 102, "Channel", true}, Text{StaffNotePitch, 794, 13, 200, "", false},
          Text{lblPitch, 738, 13, 35, "Pitch:", false}, Text{StaffNoteVelocity, 794, 32, 59, "", false}}) {
        t.label.SetBounds(t.x, t.y, t.w, 20);
        t.label.Text(t.text);
        if (t.centred) t.label.TextAlign(1);
    }

    // Fills a pop-up and selects its first choice without running the Change handler, which would
    // repaint a window that is still being built. The place is the name passed to the guard.
    auto fill = [](PopUpMenuTq& pop, std::initializer_list<const char*> rows, int32_t initial, const char* place) {
        zel::guard(place, [&] {
            for (const char* row : rows)
                pop.AddRow(row);
            pop.SetIndexWithoutAction(initial);
        });
    };
    popStaffResolution.SetBounds(524, 10, 70, 20);
    popStaffResolution.HelpTag("Notelength resolution for display. A larger value gives a cleaner image but shows "
                               "less detail about the note lengths.");
    fill(popStaffResolution, {"1/4", "1/8", "1/16", "1/32"}, 0, "SeqStaff.popStaffResolution.Open");
    popStaffResolution.Change = [this] {
        zel::guard("SeqStaff.popStaffResolution.Change", [this] {
            // NoAction above 0 marks a change made by the program, for which the handler does not
            // repaint.
            if (popStaffResolution.NoAction == 0) Staff.Refresh(true);
            SetFocus();
        });
    };
    popStaffGrid.SetBounds(442, 10, 70, 20);
    popStaffGrid.HelpTag("Snap notes to the specified interval size. For display, insert and edit.");
    fill(popStaffGrid, {"1/4", "1/8", "1/16", "1/32"}, 2, "SeqStaff.popStaffGrid.Open");
    popStaffGrid.Change = [this] {
        zel::guard("SeqStaff.popStaffGrid.Change", [this] {
            if (popStaffGrid.NoAction == 0) Staff.Refresh(true);
            SetFocus();
        });
    };
    StaffInsertVelocity.SetBounds(379, 10, 45, 23);
    StaffInsertVelocity.Text("100");
    StaffInsertVelocity.Alignment(2);
    StaffInsertVelocity.HelpTag("Velocity of inserted notes.");
    StaffInsertVelocity.GotFocus = [this] {
        zel::guard("SeqStaff.popStaffInsertVelocity.GotFocus", [this] {
            TextControlActive = true;
            StaffInsertVelocity.SelectAll();
        });
    };
    StaffInsertVelocity.LostFocus = [this] {
        zel::guard("SeqStaff.popStaffInsertVelocity.LostFocus", [this] {
            // The text is corrected on leaving the field, not while typing: an empty field reads
            // as 0 and becomes "1", and "300" becomes "127".
            const int32_t v = staffLeadingNumber(StaffInsertVelocity.Text());
            if (v < 1)
                StaffInsertVelocity.Text("1");
            else if (v > 127)
                StaffInsertVelocity.Text("127");
            StaffInsertVelocity.SelLength(0);
            TextControlActive = false;
        });
    };
    StaffInsertVelocity.KeyDown = [this](const std::string& key) {
        bool handled = false;
        zel::guard("SeqStaff.popStaffInsertVelocity.KeyDown", [&] {
            // Character 13 is the Return key. Giving the focus to the window takes it from the
            // field, whose LostFocus handler then corrects the text.
            if (key.size() == 1 && key[0] == 13) {
                SetFocus();
                handled = true;
            }
        });
        return handled;
    };
    popStaffLength.SetBounds(280, 8, 90, 20);
    popStaffLength.HelpTag(
        "Length of inserted notes. Select Variable to insert notes, chords, patches, lyrics and text.");
    fill(popStaffLength, {"Variable", "Full note", "Half note", "1/4 note", "1/8 note", "1/16 note", "1/32 note"}, 0,
         "SeqStaff.popStaffLength.Open");
    popStaffLength.Change = [this] {
        zel::guard("SeqStaff.popStaffLength.Change", [this] {
            // Asks for a resolution one step finer than the note, as far as the list goes: "1/8
            // note" is row 4 and gives row 2, "1/16", while "1/32 note" would give 4 and is held
            // at 3. A finer resolution already chosen stays.
            const int32_t target = std::min(3, popStaffLength.ListIndex() - 2);
            if (target >= 0 && popStaffResolution.ListIndex() < target) popStaffResolution.ListIndex(target);
            SetFocus();
        });
    };
    popStaffMode.SetBounds(183, 9, 89, 20);
    popStaffMode.HelpTag("Modify, insert or delete notes.");
    popStaffMode.Change = [this] {
        zel::guard("SeqStaff.popStaffMode.Change", [this] {
            // A new mode must not inherit a half-finished drag or insertion marks from the old
            // one.
            Staff.EndDrag();
            SetFocus();
        });
    };
    fill(popStaffMode, {"Modify", "Insert", "Delete"}, 0, "SeqStaff.popStaffMode.Open");
    popStaffChannel.SetBounds(74, 10, 102, 20);
    popStaffChannel.HelpTag("Select channel.");
    popStaffChannel.Change = [this] {
        zel::guard("SeqStaff.popStaffChannel.Change", [this] {
            // Rows 0 and 1 show several channels and can need vertical scrolling. A single channel
            // hides the bar.
            StaffYScrollBar.Visible(popStaffChannel.ListIndex() < 2);
            if (popStaffChannel.NoAction == 0) Staff.Refresh(true);
            SetFocus();
        });
    };
    // Raised while rows are added, so a Change during the filling does not repaint. It must be
    // lowered again afterwards, or later choices would not redraw the staff.
    ++popStaffChannel.NoAction;
    zel::guard("SeqStaff.popStaffChannel.Open", [this] {
        popStaffChannel.AddRow("All but 10");
        popStaffChannel.AddRow("All");
        for (int channel = 1; channel <= 16; ++channel)
            popStaffChannel.AddRow(std::to_string(channel));
    });
    --popStaffChannel.NoAction;
    popStaffChannel.SetIndexWithoutAction(0);
    SpinWheel1.SetBounds(426, 12, 12, 21);
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
    SpinWheel1.Serve(StaffInsertVelocity);
    StaffNoteVelocity.MouseDown = [this](int, int) {
        SetFocus();
        return false;
    };
    btnPlay.SetBounds(9, 11, 53, 21);
    btnPlay.Caption("Play");
    btnPlay.HelpTag("Start playing the MIDI file or stop when it is already playing");
    btnPlay.MouseDown = [this](int, int) {
        btnPlay.Refresh();
        return false;
    };
    btnPlay.Action = [this] {
        if (GlobalStuff::PlayClickTooSoon()) return;
        zel::guard("SeqStaff.btnPlay.Action", [this] {
            // Play starts at the first bar shown, and at bar 1 at the earliest.
            GlobalStuff::PlayButtonAction(btnPlay, std::max(1, StaffXScrollBar.Value()), 0, false, false);
            SetFocus();
        });
    };
    Staff.IsActive = true;
    zel::setKeyPollTarget(int32_t(zel::WindowCode::Staff), &KeyPollTarget);
}

SeqStaff::~SeqStaff()
{
    // Compared first, because another window may have registered its own target meanwhile, and
    // that one must stay.
    if (zel::keyPollTarget(int32_t(zel::WindowCode::Staff)) == &KeyPollTarget)
        zel::setKeyPollTarget(int32_t(zel::WindowCode::Staff), nullptr);
}

bool SeqStaff::KeyTarget::IsFrontmost()
{
    return plat::Window::front() == &window_;
}

void SeqStaff::KeyTarget::SetEditMode(int32_t index)
{
    window_.popStaffMode.ListIndex(index);
}

// Keeps the state of the two keys for the wheel handlers: the canvas then edits notes, and the
// window stops scrolling.
void SeqStaff::KeyTarget::SetWheelKey(int32_t keyCode, bool held)
{
    if (keyCode == plat::Keyboard::VKeyCode) window_.Staff.VelocityWheel = held;
    if (keyCode == plat::Keyboard::LKeyCode) window_.Staff.LengthWheel = held;
}

// Clamped here too, because the field can be read while it still has the focus and its text has
// not been corrected yet.
int32_t SeqStaff::InsertVelocity()
{
    return std::clamp(staffLeadingNumber(StaffInsertVelocity.Text()), 1, 127);
}

void SeqStaff::SetSize()
{
    // Changing sizes below can lead back here, and Event_Open sets the same flag to hold this
    // method off while it places the window.
    if (bResizeStaff) return;
    bResizeStaff = true;
    zel::guard("SeqStaff.SetSize", [this] {
        const int w = Width(), h = Height();
        const bool yBar = StaffYScrollBar.Visible();
        // The canvas comes first, then the buttons from its edges, then the bars from the buttons.
        // At width 861 with the vertical bar shown, the canvas takes 861 - 10 - 16 = 835, the
        // minus button starts at 845, the plus button at 829, and the horizontal bar gets 819.
        Staff.Width(std::max(1, w - Staff.Left() - (yBar ? StaffYScrollBar.Width() : 0)));
        Staff.Height(std::max(1, h - StaffXScrollBar.Height() - 65));
        btnStaffScaleMin.Top(Staff.Top() + Staff.Height());
        btnStaffScaleMin.Left(yBar ? Staff.Left() + Staff.Width()
                                   : Staff.Left() + Staff.Width() - btnStaffScaleMin.Width());
        btnStaffScalePlus.Top(btnStaffScaleMin.Top());
        btnStaffScalePlus.Left(btnStaffScaleMin.Left() - btnStaffScalePlus.Width());
        StaffXScrollBar.Left(Staff.Left());
        StaffXScrollBar.Top(btnStaffScaleMin.Top());
        StaffXScrollBar.Width(std::max(1, btnStaffScalePlus.Left() - Staff.Left()));
        StaffYScrollBar.Left(btnStaffScaleMin.Left());
        StaffYScrollBar.Height(std::max(1, btnStaffScaleMin.Top() - StaffYScrollBar.Top()));
    });
    bResizeStaff = false;
    // A full-screen or nearly screen-sized window is not remembered, so the next opening returns
    // to the last ordinary size.
    if (Width() < plat::MainScreenWidth() && Height() < plat::MainScreenHeight() - 50 && !FullScreen()) {
        GlobalStuff::seqStaffWidth = Width();
        GlobalStuff::seqStaffHeight = Height();
    }
    StaffYScrollBar.Refresh();
}

void SeqStaff::Event_Open()
{
    const bool opened = zel::guard("SeqStaff.Open", [this] {
        // While the flag is set, SetSize returns at once. Otherwise it would store the present
        // height over the remembered one, which is applied three steps later.
        bResizeStaff = true;
        SetBounds(GlobalStuff::seqStaffLeft, GlobalStuff::seqStaffTop, GlobalStuff::seqStaffWidth, Height());
        GlobalStuff::CorrectBorders(this);
        bResizeStaff = false;
        Height(GlobalStuff::seqStaffHeight);
        SetSize();
        GlobalStuff::WindowsOpen(1);
        if (IsPlaying() == 1) btnPlay.Caption("Stop");
        // Set last: the playback thread draws on the canvas only once everything above exists.
        GlobalStuff::OpenWindowStaff = true;
    });
    if (!opened) {
        GlobalStuff::OpenWindowStaff = false;
        // A failure can come while the flag is set, and if it stayed set SetSize would do nothing
        // from then on.
        bResizeStaff = false;
    }
}

void SeqStaff::Event_Close()
{
    zel::guard("SeqStaff.Close", [this] {
        // Cleared before the rest is taken down, so that playback stops using the canvas before
        // its picture is released.
        GlobalStuff::OpenWindowStaff = false;
        if (zel::keyPollTarget(int32_t(zel::WindowCode::Staff)) == &KeyPollTarget)
            zel::setKeyPollTarget(int32_t(zel::WindowCode::Staff), nullptr);
        GlobalStuff::bActivatedFromStyleEditor = false;
        zel::finishStyleTrackEdit();
        GlobalStuff::seqStaffTop = Top();
        GlobalStuff::seqStaffLeft = Left();
        // Balances the 1 that Event_Open added.
        GlobalStuff::WindowsOpen(-1);
        Staff::ReleasePicture(); // a screen-sized picture: the window draws it afresh when it opens again
    });
}

void SeqStaff::Event_Activate()
{
    // The calls below can activate the window again, and this stops them from running in a circle.
    if (bActivating) return;
    bActivating = true;
    zel::guard("SeqStaff.Activate", [this] {
        GlobalStuff::ActivateWindow(zel::WindowCode::Staff);
        GlobalStuff::DisplaySequencerWindow(this);
        SetForeGroundWindow(zel::WindowCode::Staff);
    });
    bActivating = false;
}

void SeqStaff::Event_Deactivate()
{
    zel::leaveForeGround(zel::WindowCode::Staff);
    if (GlobalStuff::bEditStyleTrack && !bInsertDialogShown) Close();
}

bool SeqStaff::Event_MouseWheel(int x, int y, int deltaX, int deltaY)
{
    (void)x;
    (void)y;
    (void)deltaX;
    bool handled = false;
    zel::guard("SeqStaff.MouseWheel", [&] {
        // With V or L held the wheel belongs to the note under the pointer, so the view must not
        // scroll as well.
        if (deltaY == 0 || Staff.VelocityWheel || Staff.LengthWheel) return;
        // Scrolls rows when the vertical bar is shown and has somewhere to go, and bars of music
        // otherwise.
        const bool rows = StaffYScrollBar.Visible() && StaffYScrollBar.Maximum() > 0;
        CScrollBar& bar = rows ? StaffYScrollBar : StaffXScrollBar;
        const int32_t v = std::clamp(bar.Value() + deltaY, bar.Minimum(), bar.Maximum());
        // Setting a value can repaint the staff through ValueChanged, so at either end of the bar
        // nothing is set.
        if (v != bar.Value()) bar.Value(v);
        handled = true;
    });
    return handled;
}

void SeqStaff::Event_Resized()
{
    zel::guard("SeqStaff.Resized", [this] {
        SetSize();
        Staff.Refresh(true);
    });
}

void SeqStaff::Event_Resizing()
{
    // The live display draws at positions of the present layout, which the new size will replace.
    GlobalStuff::StopPlayingAndWait();
}

bool SeqStaff::Event_KeyDown(const std::string& key)
{
    (void)key;
    SetFocus();
    return false;
}

void zel::registerStaffView()
{
    using namespace GlobalStuff;
    ViewKind kind = viewKindOf<SeqStaff>(WindowCode::Staff);
    kind.openFlag = &OpenWindowStaff;
    kind.windowItems = {{"WindowSeqStaff", allEditions()}};
    kind.menus = [] {
        showSequenceViewMenus();
        showMenuItems({"FilePrint"});
    };
    // Pointers to the same variables that Event_Open reads and Event_Close and SetSize write, in
    // the order top, left, width, height.
    kind.geometry = {4, &seqStaffTop, &seqStaffLeft, &seqStaffWidth, &seqStaffHeight};
    kind.addShots = [](std::vector<shots::Shot>& list) {
        const auto staff = [] {
            return shots::withSong(shots::view("SeqStaff", "WindowSeqStaff", WindowCode::Staff), shots::kSong);
        };
        list.push_back(staff());
        // A song of the bundle as notation, from its start.
        shots::Shot song = shots::withBundleSong(shots::view("SeqStaff-Song", "WindowSeqStaff", WindowCode::Staff));
        // The capture copies the earlier show function before the assignment replaces it, so the
        // new one can call it first and then set channel and bar.
        song.show = [show = song.show]() -> plat::Window* {
            plat::Window* w = show();
            // Nothing is changed unless the window shown really is the existing staff window.
            if (SeqStaff* s = SeqStaff::existing(); s && w == s) {
                s->popStaffChannel.ListIndex(0);
                s->StaffXScrollBar.Value(1);
            }
            return w;
        };
        list.push_back(song);
        list.push_back(shots::overView("StaffInsert", staff(), [](plat::Window&) -> plat::Window* {
            StaffInsert& w = StaffInsert::instance();
            w.Show();
            w.Event_Activate();
            return &w;
        }));
    };
    registerViewKind(std::move(kind));
}

void SeqStaff::Redisplay(const std::string& fileSuffix)
{
    Title("Sequencer Staff View" + fileSuffix);
    Staff.Refresh(true);
}

void SeqStaff::SpinWheelStep()
{
    zel::spin::clampedStep(StaffInsertVelocity, 1, 127);
}

void SeqStaff::DocumentLoaded(bool)
{
    StaffXScrollBar.Value(1);
}

void SeqStaff::ShowPlayButton(bool playing)
{
    btnPlay.Caption(playing ? "Stop" : "Play");
}

// Asks the engine what the present moment needs. Kind 3 turns the page to a bar, kind 1 marks an
// object, and other kinds do nothing. The marks go on the canvas and not into the picture, so a
// repaint removes them.
void SeqStaff::LiveDisplayStep(zel::PlayStep& step)
{
    (void)step;
    livePageTurned_ = false;
    zel::guard("CSequencerPlay.StaffLiveDisplay", [this] {
        int32_t kind = 0, objectIndex = -1, bar = 0;
        StaffGetLiveDisplay(&kind, &objectIndex, &bar);
        if (kind == 3) {
            // The new page gets a new layout, in which the old index could name a different
            // object.
            liveObject_ = -1;
            livePageTurned_ = true;
            StaffXScrollBar.Value(std::max(1, bar));
            Staff.Refresh(true);
            return;
        }
        // The object already marked is not drawn again.
        if (kind != 1 || objectIndex == liveObject_) return;
        std::array<char, 512> text{};
        int32_t index = objectIndex, type = 0, x = 0, y = 0, w = 0, h = 0, number = 0, a = 0, b = 0, c = 0;
        StaffGetDrawObject(&index, &type, &x, &y, &w, &h, &number, text.data(), &a, &b, &c);
        if (index < 0) return;
        text.back() = 0;
        // The note marked before gets its black back.
        if (liveObject_ >= 0) {
            // The engine can change the index it is given, so it works on a copy and liveObject_
            // stays as it was.
            int32_t prev = liveObject_, pt = 0, px = 0, py = 0, pw = 0, ph = 0, pn = 0, pa = 0, pb = 0, pc = 0;
            std::array<char, 512> ptext{};
            StaffGetDrawObject(&prev, &pt, &px, &py, &pw, &ph, &pn, ptext.data(), &pa, &pb, &pc);
            if (prev >= 0)
                Staff.DrawObject(Staff.Graphics(), pt, px + Staff.LeftMargin, py + Staff.TopMargin, pw, ph, pn,
                                 staffText(ptext.data()), pa, pb, pc, false);
        }
        Staff.DrawObject(Staff.Graphics(), type, x + Staff.LeftMargin, y + Staff.TopMargin, w, h, number,
                         staffText(text.data()), a, b, c, true);
        liveObject_ = objectIndex;
    });
}

// Relies on LiveDisplayStep having run for this step, since that sets livePageTurned_. No tick is
// given after a page turn, nor when the engine reports a negative one.
std::optional<int32_t> SeqStaff::NextLiveDisplayTick(const zel::PlayStep& step)
{
    (void)step;
    const int32_t tick = StaffGetNextLiveTick();
    if (livePageTurned_ || tick < 0) return std::nullopt;
    return tick;
}

void SeqStaff::EndOfPlaybackReset(bool recordingEnded)
{
    (void)recordingEnded;
    // Forgotten even when the window is closed, so that the next playback does not try to restore
    // an object from an old layout.
    liveObject_ = -1;
    if (!GlobalStuff::OpenWindowStaff) return;
    Staff.Refresh(true);
    btnPlay.Caption("Play");
}
