/*
 * Draws a song as a piano roll and lets the user edit its notes with the mouse, while the layout
 * itself lives in the engine. RollDisplayNotes is the centre: it clamps the scroll position, has
 * the engine lay out notes and beats through RollPrepare, then places labels, sets the scroll bars
 * and refreshes the canvas. Painting, dragging and the live display read that layout back by index
 * until the engine returns a negative one, so an index holds just until the next RollPrepare.
 * Roll.IsActive serves as the lock: while it is false, painting and nested updates return at once,
 * and a horizontal scroll is remembered and shown afterwards. The playback thread also draws on
 * the canvas, so opening, closing and resizing depend on the order of their steps.
 */
#include "piano_roll/SeqRoll.h"
#include "documents/Shots.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "core/NumberText.h"
#include "core/StyleTrackEdit.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "note_entry/NoteType.h"
#include "platform/Graphics.h"
#include "platform/Keyboard.h"
#include "platform/System.h"
#include "playback/Playback.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace {

constexpr plat::Color kRollBorder = plat::RGB(0x00, 0x33, 0x77);
constexpr plat::Color kRollNoteFill = plat::RGB(0x00, 0x33, 0x77);
constexpr plat::Color kRollBlack = plat::RGB(0, 0, 0);

// One off-screen picture, shared by all canvases of this kind. It is returned by reference so that
// Event_Paint can replace it with a larger one and ReleasePaintBuffer can drop it; the next paint
// then creates it again.
std::shared_ptr<plat::Picture>& rollBufferSlot()
{
    static std::shared_ptr<plat::Picture> buffer;
    return buffer;
}

// Parses a whole decimal number (an optional fraction is dropped); false for no number.
bool rollParseNumber(const std::string& text, int32_t& value)
{
    // The value is limited to plus or minus 1000000000, which fits int32_t, so a very long number
    // cannot overflow. On failure the caller's value is left untouched, which InsertVelocity
    // relies on to keep the last good one.
    const auto v = zel::num::exact(text);
    if (!v) return false;
    value = zel::num::whole(*v, -1000000000, 1000000000);
    return true;
}

// One note as the engine laid it out: a rectangle in canvas pixels, the event behind it, and its
// drag state. A nonzero drag keeps the note out of the normal paint.
struct RollNoteRect
{
    int32_t x = 0, y = 0, width = 0, height = 0, eventId = -1, velocity = 0, drag = 0;
};

// Index is both input and output: the engine makes it negative when there is no such note, and
// that is how the loops over the notes end. Callers pass a copy of their loop counter because the
// call may change it.
bool rollNoteAt(int32_t& index, RollNoteRect& n)
{
    int32_t u1 = 0, u2 = 0, u3 = 0, u4 = 0;
    RollGetNote(&index, &n.x, &n.y, &n.width, &n.height, &n.eventId, &u1, &u2, &u3, &u4, &n.velocity, &n.drag);
    return index >= 0;
}

void rollDrawNote(plat::Graphics& g, const RollNoteRect& n, plat::Color fill)
{
    g.ForeColor(fill);
    g.FillRect(n.x, n.y, n.width, n.height);
    g.ForeColor(kRollBlack);
    g.DrawRect(n.x, n.y, n.width, n.height);
}

} // namespace

// ---- PianoRoll -----------------------------------------------------------------------------------------------

void PianoRoll::ReleasePaintBuffer()
{
    rollBufferSlot().reset();
}

plat::Picture* PianoRoll::PaintBuffer()
{
    return rollBufferSlot().get();
}

// These starting scales match the line step of 16 that SeqRoll::Event_Open sets. The horizontal
// zoom doubles or halves both in opposite directions, so their product stays 320.
void PianoRoll::Event_Open()
{
    BeatLength = 20;
    NoteHeight = 5;
    CCanvasWithLock::Event_Open();
}

// Paints the whole picture back to front: pitch rows, beat lines, side borders, then notes. Rows
// are drawn as single horizontal lines, each coloured by the pitch it falls on, so any note height
// works without separate row geometry. The loop runs to y == h inclusive, which is why the buffer
// must be at least h + 1 high.
void PianoRoll::paintInto(plat::Graphics& g, int w, int h)
{
    g.PenWidth(1);
    g.PenHeight(1);
    const int32_t n = std::max(1, NoteHeight);
    for (int y = 0; y <= h; ++y) {
        // Height in pixels above the bottom of note 0. With BottomOffset 24, note height 5 and h
        // 100, y 99 gives 120: note 24, remainder 0, so it is the separator line of a C. One line
        // higher gives 121, remainder 1, the white body of the same note.
        const int32_t p = BottomOffset * n + (h - 1 - y);
        // Floor division, since C++ division rounds towards zero. At BottomOffset 0 and y == h, p
        // is -1, and with height 5 this gives note -1 rather than 0. The next two lines wrap their
        // remainders to non-negative values for the same reason.
        const int32_t note = p >= 0 ? p / n : -((-p + n - 1) / n);
        const int32_t pitchClass = ((note % 12) + 12) % 12;
        const int32_t r = ((p % n) + n) % n;
        plat::Color c;
        if (r != 0) {
            const bool black =
                pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
            c = black ? plat::RGB(0xCC, 0xCC, 0xCC) : plat::RGB(0xFF, 0xFF, 0xFF);
        } else {
            c = pitchClass == 0 ? plat::RGB(0x44, 0x77, 0xAA) : plat::RGB(0x88, 0xBB, 0xEE);
        }
        if (y == 0 || y == h - 1) c = kRollBorder;
        g.ForeColor(c);
        g.DrawLine(0, y, w, y);
    }
    // The engine is asked for beat after beat until it answers with a negative index. Beat 1
    // starts a bar and gets its own colour.
    for (int32_t i = 0;; ++i) {
        int32_t index = i, bar = 0, beat = 0, x = 0;
        RollGetBeat(&index, &bar, &beat, &x);
        if (index < 0) break;
        g.ForeColor(beat == 1 ? plat::RGB(0x33, 0x66, 0x99) : plat::RGB(0xCC, 0x99, 0x66));
        g.DrawLine(x, 0, x, h);
    }
    g.ForeColor(kRollBorder);
    g.DrawLine(0, 0, 0, h);
    g.DrawLine(w - 1, 0, w - 1, h);
    for (int32_t i = 0;; ++i) {
        int32_t index = i;
        RollNoteRect note;
        if (!rollNoteAt(index, note)) break;
        // A note being dragged is left out here. Roll_MouseDrag paints it on top after the
        // refresh, so its old position does not remain on the canvas.
        if (note.drag == 0) rollDrawNote(g, note, kRollNoteFill);
    }
}

void PianoRoll::Event_Paint(plat::Graphics& g)
{
    // IsActive is false while RollDisplayNotes is rebuilding the layout, when the note list must
    // not be read. bPainting stops a paint that is triggered from within a paint.
    if (!IsActive || bPainting) return;
    bPainting = true;
    zel::guard("PianoRoll.Paint", [&] {
        const int w = Width(), h = Height();
        if (w <= 0 || h <= 0) return;
        // The buffer starts at the main screen's size and grows for a larger canvas (another monitor).
        std::shared_ptr<plat::Picture>& buffer = rollBufferSlot();
        // The extra row is the y == h line of paintInto. Taking the old size into each maximum
        // keeps a buffer that grows in one direction from shrinking in the other and being
        // reallocated on the next paint.
        if (!buffer || buffer->Width() < w || buffer->Height() < h + 1) {
            const int bw = std::max({w, plat::MainScreenWidth(), buffer ? buffer->Width() : 0});
            const int bh = std::max({h + 1, plat::MainScreenHeight(), buffer ? buffer->Height() : 0});
            buffer = std::make_shared<plat::Picture>(bw, bh);
        }
        paintInto(buffer->Graphics(), w, h);
        g.DrawPicture(buffer.get(), 0, 0, w, h, 0, 0, w, h);
    });
    // The returns inside the lambda leave just the lambda, so this line is still reached for an
    // empty canvas and the next paint is not blocked.
    bPainting = false;
}

// Turns one wheel event into one step, using the sign of deltaY and ignoring its size. With
// VelocityWheel set, the step changes the velocity of the note under the mouse; otherwise it
// scrolls the pitches.
bool PianoRoll::Event_MouseWheel(int x, int y, int deltaX, int deltaY)
{
    (void)deltaX;
    zel::guard("PianoRoll.MouseWheel", [&] {
        const int32_t step = deltaY > 0 ? 1 : deltaY < 0 ? -1 : 0;
        if (VelocityWheel) {
            if (step == 0) return;
            const int32_t n = RollNotePointed(x, y, nullptr);
            if (n < 0) return;
            int32_t index = n;
            RollNoteRect note;
            if (!rollNoteAt(index, note)) return;
            // Zero is excluded because a MIDI note-on with velocity 0 means note-off. A note at
            // 127 stays at 127 on a further step up.
            const int32_t v = std::max(1, std::min(127, note.velocity + step));
            SmfSetEventValue2(GlobalStuff::CurrentSeqId, note.eventId, std::to_string(v).c_str());
            GlobalStuff::SongEdited(Owner);
            if (!Owner) return;
            // The layout takes the new velocity (so the next notch steps from it); the canvas is not repainted.
            Owner->PrepareLayout();
            Owner->RollDisplayNoteValues(n);
            return;
        }
        if (step == 0) return;
        // Four notes per step. The result may leave the valid range here; RollDisplayNotes brings
        // it back, so 2 - 4 = -2 becomes 0.
        BottomOffset -= 4 * step;
        if (Owner) Owner->RollDisplayNotes(0);
    });
    return false;
}

// ---- SeqRoll ------------------------------------------------------------------------------------------------

SeqRoll::SeqRoll()
    : TimeLabel(this, "TimeLabel"), OctaveLabel(this, "OctaveLabel"), XScrollBar(this, "XScrollBar"),
      btnRollVerticalScaleMin(this, "btnRollVerticalScaleMin"),
      btnRollHorizontalScaleMin(this, "btnRollHorizontalScaleMin"),
      btnRollHorizontalScalePlus(this, "btnRollHorizontalScalePlus"), YScrollBar(this, "YScrollBar"),
      Roll(this, "Roll"), btnRollVerticalScalePlus(this, "btnRollVerticalScalePlus"),
      RollNoteVelocity(this, "RollNoteVelocity"), RollNotePitch(this, "RollNotePitch"),
      RollNoteLength(this, "RollNoteLength"), RollNoteStart(this, "RollNoteStart"), StaticText1(this, "StaticText1"),
      StaticText2(this, "StaticText2"), StaticText3(this, "StaticText3"), StaticText4(this, "StaticText4"),
      StaticText5(this, "StaticText5"), StaticText6(this, "StaticText6"), StaticText7(this, "StaticText7"),
      StaticText8(this, "StaticText8"), lblChannel(this, "lblChannel"), popRollGrid(this, "popRollGrid"),
      RollInsertVelocity(this, "RollInsertVelocity"), popRollLength(this, "popRollLength"),
      popRollMode(this, "popRollMode"), popRollChannel(this, "popRollChannel"), SpinWheel1(this, "SpinWheel1"),
      btnPlay(this, "btnPlay")
{
    Name = "SeqRoll";
    MenuBar(&MenuBar1());
    Title("Piano Roll");
    SetBounds(200, 250, 795, 534);
    BackColor(plat::RGB(0xEF, 0xD3, 0xAD));
    Resizable(true);
    LiveResize(true);
    MinWidth(64);
    MinHeight(64);

    // The first element of each label array stays hidden until RollDisplayNotes needs it. That
    // method adds further elements on demand and sets their text and position.
    TimeLabel->SetBounds(7, 52, 46, 14);
    TimeLabel->Text("1:01");
    TimeLabel->TextAlign(2);
    TimeLabel->Visible(false);
    OctaveLabel->SetBounds(2, 505, 25, 14);
    OctaveLabel->Text("C0");
    OctaveLabel->TextAlign(1);
    OctaveLabel->Visible(false);

    XScrollBar.SetBounds(28, 518, 720, 16);
    XScrollBar.Minimum(0);
    XScrollBar.Maximum(100);
    XScrollBar.LineStep(1);
    XScrollBar.PageStep(20);
    XScrollBar.ValueChanged = [this] { XScrollBar_ValueChanged(); };
    // The song's range from the start, so that a position set before the window opens is kept.
    XScrollBar.Maximum(std::max(
        100, int32_t((double(SmfGetLastTick(GlobalStuff::CurrentSeqId)) + 4.0 * GlobalStuff::TicksPerQuarterNote) /
                     RollXScrollScale())));
    struct Zoom
    {
        plat::BevelButton& button;
        int x, y;
        const char* caption;
        const char* tag;
    };
    for (const Zoom& z : {Zoom{btnRollVerticalScaleMin, 779, 503, "-", "Decrease vertical scale"},
                          Zoom{btnRollHorizontalScaleMin, 763, 518, "-", "Decrease horizontal scale"},
                          Zoom{btnRollHorizontalScalePlus, 748, 518, "+", "Increase horizontal scale"},
                          Zoom{btnRollVerticalScalePlus, 779, 488, "+", "Increase vertical scale"}}) {
        z.button.SetBounds(z.x, z.y, 16, 16);
        z.button.Caption(z.caption);
        z.button.HelpTag(z.tag);
    }
    // Doubling the line step while halving the beat length keeps one scroll click at about the
    // same distance in pixels. The page step must be worked out again, because more ticks now fit
    // in the width.
    btnRollHorizontalScaleMin.Action = [this] {
        zel::guard("seqRoll.btnRollHorizontalScaleMin.Action", [this] {
            if (Roll.BeatLength <= 10) return;
            Roll.BeatLength /= 2;
            XScrollBar.LineStep(XScrollBar.LineStep() * 2);
            SetPageStep();
            RollDisplayNotes(2);
        });
    };
    // From the opening values 20 and 16 the steps are 40/8, 80/4, 160/2 and 320/1. The limit of
    // 320 therefore also stops the integer halving before the line step would reach 0.
    btnRollHorizontalScalePlus.Action = [this] {
        zel::guard("SeqRoll.btnRollHorizontalScalePlus.Action", [this] {
            if (Roll.BeatLength >= 320) return;
            Roll.BeatLength *= 2;
            XScrollBar.LineStep(XScrollBar.LineStep() / 2);
            SetPageStep();
            RollDisplayNotes(2);
        });
    };
    btnRollVerticalScaleMin.Action = [this] {
        zel::guard("SeqRoll.btnRollVerticalScaleMin.Action", [this] {
            Roll.NoteHeight = std::max(4, Roll.NoteHeight - 1);
            RollDisplayNotes(0);
        });
    };
    btnRollVerticalScalePlus.Action = [this] {
        zel::guard("SeqRoll.btnRollVerticalScalePlus.Action", [this] {
            Roll.NoteHeight = std::min(20, Roll.NoteHeight + 1);
            RollDisplayNotes(0);
        });
    };
    // This bar runs against the pitch: value 0 shows the highest notes and the maximum shows note
    // 0 at the bottom. RollDisplayNotes and YScrollBar_ValueChanged both convert with maximum
    // minus value.
    YScrollBar.SetBounds(779, 69, 16, 419);
    YScrollBar.Minimum(0);
    YScrollBar.Maximum(100);
    YScrollBar.LineStep(1);
    YScrollBar.PageStep(20);
    YScrollBar.ValueChanged = [this] { YScrollBar_ValueChanged(); };

    Roll.SetBounds(28, 69, 751, 450);
    // The canvas reaches back through Owner for a new layout, the value display and scrolling when
    // the mouse wheel turns.
    Roll.Owner = this;
    Roll.MouseDown = [this](int x, int y) { return Roll_MouseDown(x, y); };
    Roll.MouseDrag = [this](int x, int y) { Roll_MouseDrag(x, y); };
    Roll.MouseMove = [this](int x, int y) { Roll_MouseMove(x, y); };
    Roll.MouseUp = [this](int x, int y) { Roll_MouseUp(x, y); };
    Roll.MouseExit = [this] { Roll_MouseExit(); };

    struct Text
    {
        plat::StaticText& label;
        int x, y, w;
        const char* text;
        bool centred;
    };
    for (const Text& t :
         {Text{RollNoteVelocity, 752, 24, 36, "", false}, Text{RollNotePitch, 752, 5, 36, "", false},
          Text{RollNoteLength, 644, 26, 53, "", false}, Text{RollNoteStart, 627, 7, 87, "", false},
          Text{StaticText1, 694, 25, 57, "Velocity:", false}, Text{StaticText2, 712, 6, 35, "Pitch:", false},
          Text{StaticText3, 590, 26, 50, "Length:", false}, Text{StaticText4, 590, 7, 35, "Start:", false},
          Text{StaticText5, 430, 28, 144, "Grid", true}, Text{StaticText6, 349, 28, 61, "Velocity", true},
          Text{StaticText7, 257, 28, 90, "Length", true}, Text{StaticText8, 161, 28, 84, "Mode", true},
          Text{lblChannel, 91, 28, 58, "Channel", true}}) {
        t.label.SetBounds(t.x, t.y, t.w, 20);
        t.label.Text(t.text);
        if (t.centred) t.label.TextAlign(1);
    }

    popRollGrid.SetBounds(434, 4, 144, 20);
    popRollGrid.HelpTag("Snap inserted and edited notes to the specified interval.");
    // The selected index goes to RollMouseDown as a plain number, so changing the order of the
    // rows changes which number each name sends.
    zel::guard("SeqRoll.popRollGrid.Open", [this] {
        for (const char* row : {"None", "Quarter", "Quarter Triplet", "Eighth", "Eighth Triplet", "Sixteenth",
                                "Sixteenth Triplet", "32nd", "32nd Triplet"})
            popRollGrid.AddRow(row);
        popRollGrid.ListIndex(0);
    });
    // Focus goes back to the window after a choice, as it does for the other menus here.
    popRollGrid.Change = [this] { SetFocus(); };
    RollInsertVelocity.SetBounds(357, 4, 45, 23);
    RollInsertVelocity.Text("100");
    RollInsertVelocity.TextSize(13);
    RollInsertVelocity.Alignment(2);
    RollInsertVelocity.HelpTag("Velocity of inserted notes.");
    // The spin wheel (served below) shows itself beside the field and hides when it leaves.
    RollInsertVelocity.GotFocus = [this] {
        zel::guard("SeqRoll.RollInsertVelocity.GotFocus", [this] {
            TextControlActive = true;
            RollInsertVelocity.SelectAll();
        });
    };
    RollInsertVelocity.LostFocus = [this] {
        zel::guard("SeqRoll.RollInserVelocity.LostFocus", [this] { RollInsertVelocity_LostFocus(); });
    };
    // Return (character 13) moves the focus to the window. The clamping of the typed value is left
    // to the LostFocus handler, so both ways of leaving the field share one path.
    RollInsertVelocity.KeyDown = [this](const std::string& key) {
        bool handled = false;
        zel::guard("SeqRoll.RollInsertVelocity.KeyDown", [&] {
            if (key.size() == 1 && key[0] == 13) {
                SetFocus();
                handled = true;
            }
        });
        return handled;
    };
    popRollLength.SetBounds(257, 4, 90, 20);
    popRollLength.HelpTag("Length of inserted notes.");
    ++popRollLength.NoAction;
    // InsertLength switches on these row positions, so the two must change together. Row 0 has no
    // fixed length: in Insert mode it opens the note-length dialog on each click.
    zel::guard("SeqRoll.popRiollLength.Open", [this] {
        for (const char* row : {"Variable", "Full", "Half", "1/4", "1/8", "1/16", "1/32"})
            popRollLength.AddRow(row);
        popRollLength.ListIndex(0);
    });
    --popRollLength.NoAction;
    popRollLength.Change = [this] { SetFocus(); };
    popRollMode.SetBounds(161, 4, 84, 20);
    popRollMode.HelpTag("Modify, insert or delete notes.");
    // The positions are used as numbers elsewhere: 0 selects modify behaviour while dragging and
    // moving, 1 makes a click insert, and KeyTarget::SetEditMode sets the row by index.
    zel::guard("SeqRoll.popRollMode.Open", [this] {
        for (const char* row : {"Modify", "Insert", "Delete"})
            popRollMode.AddRow(row);
        popRollMode.ListIndex(0);
    });
    popRollMode.Change = [this] { SetFocus(); };
    popRollChannel.SetBounds(91, 4, 58, 20);
    popRollChannel.HelpTag("Select which channels to include.");
    // While this is false RollDisplayNotes returns at once, so filling the channel list cannot
    // start a layout. The Change handler is attached after the first row has been selected, for
    // the same effect.
    Roll.IsActive = false;
    zel::guard("SeqRoll.PopRollChannel.Open", [this] {
        for (int channel = 1; channel <= 16; ++channel)
            popRollChannel.AddRow(std::to_string(channel));
        popRollChannel.ListIndex(0);
    });
    Roll.IsActive = true;
    popRollChannel.Change = [this] {
        zel::guard("SeqRoll.popRollChannel.Change", [this] {
            RollDisplayNotes(2);
            SetFocus();
        });
    };
    SpinWheel1.SetBounds(401, 4, 21, 32);
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
    SpinWheel1.Serve(RollInsertVelocity);
    btnPlay.SetBounds(21, 4, 53, 21);
    btnPlay.Caption("Play");
    btnPlay.TextSize(12);
    btnPlay.HelpTag("Start playing the MIDI file or stop when it is already playing");
    btnPlay.MouseDown = [this](int, int) {
        btnPlay.Refresh();
        return false;
    };
    btnPlay.Action = [this] {
        if (GlobalStuff::PlayClickTooSoon()) return;
        zel::guard("SeqRoll.btnPlay.Action", [this] {
            // Playback starts at the bar at the left edge of the view: the scroll value times the
            // scale gives its tick. A result of 0 or less falls back to bar 1.
            const int32_t bar = SmfTicksToBars(GlobalStuff::CurrentSeqId, XScrollBar.Value() * RollXScrollScale());
            GlobalStuff::PlayButtonAction(btnPlay, bar > 0 ? bar : 1, 0, false, false);
            SetFocus();
        });
    };
    zel::setKeyPollTarget(int32_t(zel::WindowCode::PianoRoll), &KeyPollTarget);
}

SeqRoll::~SeqRoll()
{
    // The registration is cleared just when it still points to this object. Another window of this
    // kind may have registered itself in the meantime, and its target must survive.
    if (zel::keyPollTarget(int32_t(zel::WindowCode::PianoRoll)) == &KeyPollTarget)
        zel::setKeyPollTarget(int32_t(zel::WindowCode::PianoRoll), nullptr);
}

bool SeqRoll::KeyTarget::IsFrontmost()
{
    return plat::Window::front() == &window_;
}

void SeqRoll::KeyTarget::SetEditMode(int32_t index)
{
    window_.popRollMode.ListIndex(index);
}

// Holding the key switches the wheel from scrolling to changing velocity, and letting go switches
// it back; other key codes are ignored.
void SeqRoll::KeyTarget::SetWheelKey(int32_t keyCode, bool held)
{
    if (keyCode == plat::Keyboard::VKeyCode) window_.Roll.VelocityWheel = held;
}

// Ticks per scroll bar unit, a twelfth of a quarter note: 480 ticks per quarter give 40. Below 12
// ticks the integer division gives 0, so the result is held at 1 or more, since callers divide by
// it.
int32_t SeqRoll::RollXScrollScale()
{
    int32_t scale = 1;
    zel::guard("SeqRoll.RollXScrollScale", [&] { scale = std::max(1, GlobalStuff::TicksPerQuarterNote / 12); });
    return scale;
}

// Makes a page equal to the visible width, in scroll bar units. With 480 ticks per beat, width 751
// and beat length 20, 37.55 beats are visible, or 18024 ticks; at 40 ticks per unit that is a page
// of 450. Call it after each change of width or beat length, as the live display turns pages by
// this amount.
void SeqRoll::SetPageStep()
{
    zel::guard("SeqRoll.SetPageStep", [this] {
        int32_t numerator = 4, denominator = 4, division = 480;
        SmfGetTimesig(GlobalStuff::CurrentSeqId, &numerator, &denominator, &division);
        const double page =
            double(division) * (double(Roll.Width()) / std::max(1, Roll.BeatLength)) / RollXScrollScale();
        XScrollBar.PageStep(std::max(1, int32_t(page)));
    });
}

// Rebuilds the layout and everything that depends on it, then refreshes the canvas. The kind is
// handed to RollPrepare unchanged. A call made while another is running returns without effect;
// only a horizontal scroll is caught up, through pendingUpdate_.
void SeqRoll::RollDisplayNotes(int32_t kind)
{
    if (!Roll.IsActive) return;
    Roll.IsActive = false;
    bool again = false;
    zel::guard("SeqRoll.RollDisplayNotes", [&] {
        const int32_t h = Roll.Height(), w = Roll.Width(), n = std::max(1, Roll.NoteHeight);
        // The largest offset at which note 127 still marks the top edge: height 450 and note
        // height 5 show 90 notes, so 37. A tall canvas with small notes gives a negative limit, so
        // the check against 0 has to come second.
        const double top = 127.0 - double(h) / n;
        if (top < Roll.BottomOffset) Roll.BottomOffset = int32_t(top);
        if (Roll.BottomOffset < 0) Roll.BottomOffset = 0;

        // The engine receives the offset by pointer and may change it; the value it leaves is the
        // one kept.
        int32_t t = Roll.TicksOffset;
        RollPrepare(GlobalStuff::CurrentSeqId, popRollChannel.ListIndex(), &t, Roll.BottomOffset, Roll.BeatLength,
                    Roll.NoteHeight, w, h, kind);
        Roll.TicksOffset = t;
        // The highlighted note was an index into the old layout. Keeping it would make
        // LiveDisplayStep repaint some other note in the normal colour.
        liveNote_ = -1;

        // TimeLabelsCount is the highest existing index, not a count, hence the <=. Labels left
        // over from a layout with more beats stay hidden, as the loop below shows just those it
        // reuses.
        for (int32_t i = 0; i <= Roll.TimeLabelsCount; ++i)
            if (CPianoRollTimeLabel* l = TimeLabel(i)) l->Visible(false);
        for (int32_t i = 0;; ++i) {
            int32_t index = i, bar = 0, beat = 0, x = 0;
            RollGetBeat(&index, &bar, &beat, &x);
            if (index < 0) break;
            if (Roll.TimeLabelsCount < i) {
                TimeLabel.Add(i);
                ++Roll.TimeLabelsCount;
            }
            CPianoRollTimeLabel& label = *TimeLabel(i);
            std::string caption = std::to_string(bar) + (beat < 10 ? ":0" : ":") + std::to_string(beat);
            int32_t left = Roll.Left() + x - 30;
            // Below 80 pixels per beat there is no room for a label on each beat, so bar 3 reads
            // "3" on its first beat alone. From 80 on, its second beat reads "3:02".
            if (Roll.BeatLength < 80) {
                caption = std::to_string(bar);
                left -= 10;
            }
            label.Text(caption);
            label.Left(left);
            label.Visible(x >= 0 && x <= w && (beat == 1 || Roll.BeatLength >= 80));
        }
        const int32_t labelHeight = OctaveLabel->Height();
        // C10 is note 120, the highest C in the MIDI range that ends at 127, so labels 0 to 10
        // cover it all.
        for (int32_t o = 0; o <= 10; ++o) {
            if (Roll.OctaveLabelsCount < o) {
                OctaveLabel.Add(o);
                ++Roll.OctaveLabelsCount;
            }
            CPianoRollOctaveLabel& label = *OctaveLabel(o);
            // Height of the C line above the bottom edge. At offset 24 and note height 5, C3 (note
            // 36) lies 60 pixels up. C1 gives -60 and is hidden.
            const int32_t y = (12 * o - Roll.BottomOffset) * n;
            if (y >= 0 && y <= h - labelHeight) {
                label.Top(int32_t(Roll.Top() + h - y - labelHeight / 2.0));
                std::string caption(1, 'C');
                caption += std::to_string(o);
                label.Text(caption);
                label.Visible(true);
            } else {
                label.Visible(false);
            }
        }

        const int32_t before = YScrollBar.Value();
        YScrollBar.Maximum(int32_t(127.0 - double(h) / n));
        // The inverse of YScrollBar_ValueChanged: with maximum 37 and offset 24 the bar stands at
        // 13. The maximum has to be set first, because it depends on the height and the zoom.
        YScrollBar.SetValueWithoutAction(YScrollBar.Maximum() - Roll.BottomOffset);
        // Leaves room for four quarter notes after the last event, so that notes can be added past
        // the end. A last tick of 19200 at 480 per quarter gives (19200 + 1920) / 40 = 528.
        XScrollBar.Maximum(
            int32_t(double(SmfGetLastTick(GlobalStuff::CurrentSeqId)) + 4.0 * GlobalStuff::TicksPerQuarterNote) /
            RollXScrollScale());
        SetPageStep();
        again = YScrollBar.Value() != before;
    });
    // The lock has to be released before the repeat below, or the nested call would return at
    // once. The offset is already in range by then, so the second pass finds the bar where it left
    // it and does not repeat again.
    Roll.IsActive = true;
    if (again) RollDisplayNotes(0);
    if (pendingUpdate_) {
        // A scroll (a page turn of the live display) arrived during the update: show it now.
        pendingUpdate_ = false;
        Roll.TicksOffset = XScrollBar.Value() * RollXScrollScale();
        RollDisplayNotes(2);
        return;
    }
    Roll.Refresh(true);
}

// Refreshes the engine's layout alone, leaving labels, scroll bars and canvas as they are. The
// wheel and drag handlers use it when they need current rectangles without a full redisplay.
void SeqRoll::PrepareLayout()
{
    int32_t t = Roll.TicksOffset; // a change the engine writes here is not kept
    RollPrepare(GlobalStuff::CurrentSeqId, popRollChannel.ListIndex(), &t, Roll.BottomOffset, Roll.BeatLength,
                Roll.NoteHeight, Roll.Width(), Roll.Height(), 2);
}

// Takes a note index from the current layout, not an event number; the event is looked up from it.
// A negative index, as when the mouse is over no note, empties the four fields.
void SeqRoll::RollDisplayNoteValues(int32_t note)
{
    zel::guard("SeqRoll.RollDisplayNoteValues", [&] {
        if (note < 0) {
            for (plat::StaticText* t : {&RollNotePitch, &RollNoteVelocity, &RollNoteStart, &RollNoteLength})
                t->Text("");
            return;
        }
        int32_t index = note;
        RollNoteRect n;
        if (!rollNoteAt(index, n)) return;
        int32_t eventId = n.eventId;
        const plat::EncodedString pitch = GlobalStuff::GetEventValue1(GlobalStuff::CurrentSeqId, eventId);
        if (eventId == -1) GlobalStuff::LogLine(1, "Invalid eventId in SeqRoll.RollDisplayNoteValues");
        RollNotePitch.Text(pitch.toUtf8());
        RollNoteVelocity.Text(std::to_string(n.velocity));
        std::array<char, 512> buf{};
        SmfGetEventTimeA(GlobalStuff::CurrentSeqId, eventId, buf.data());
        RollNoteStart.Text(buf.data());
        // Clears the start time before the buffer is used again, so that none of it can show up in
        // the length.
        buf.fill(0);
        SmfGetEventNoteLengthA(GlobalStuff::CurrentSeqId, eventId, buf.data());
        RollNoteLength.Text(buf.data());
    });
}

// Reads the field at the moment of use, so a click on the canvas gets a valid velocity even while
// typing is unfinished. "200" gives 127, "0" gives 1, and text that is no number gives the last
// valid value.
int32_t SeqRoll::InsertVelocity()
{
    int32_t v = 0;
    if (rollParseNumber(RollInsertVelocity.Text(), v)) lastVelocity_ = std::clamp(v, 1, 127);
    return lastVelocity_;
}

// Puts the value that will really be used back into the field, writing it only if the text
// differs.
void SeqRoll::RollInsertVelocity_LostFocus()
{
    const std::string text = std::to_string(InsertVelocity());
    if (RollInsertVelocity.Text() != text) RollInsertVelocity.Text(text);
    RollInsertVelocity.SelLength(0);
    TextControlActive = false;
}

// Length in ticks of a note to insert, for the given ticks per quarter note. At 480, a picked
// value of 8 gives 4 * 480 / 8 = 240 ticks, 360 with one dot and 420 with two. Fractions are
// dropped at each step. The last row, 1/32, falls to the default: 480 / 8 = 60.
int32_t SeqRoll::InsertLength(int32_t division)
{
    const double d = division;
    switch (popRollLength.ListIndex()) {
    case 0: {
        // The length last picked in the note-length dialog; none picked gives the last valid length.
        const int32_t picked = GlobalStuff::PickedNoteLength;
        if (picked <= 0) return 0;
        double length = int32_t(4.0 * d / picked);
        if (GlobalStuff::PickedNoteLengthDots == 1) length = int32_t(length * 1.5);
        if (GlobalStuff::PickedNoteLengthDots == 2) length = int32_t(length * 1.75);
        return int32_t(length);
    }
    case 1:
        return int32_t(4 * d);
    case 2:
        return int32_t(2 * d);
    case 3:
        return int32_t(d);
    case 4:
        return int32_t(d / 2);
    case 5:
        return int32_t(d / 4);
    default:
        return int32_t(d / 8);
    }
}

// Passes the click to the engine together with the current menu choices. A contextual click goes
// through with length 0 and a last argument of 1, and skips the layout update; bContextualClick
// tells Roll_MouseUp to skip it as well. The result is false once the note-length dialog has been
// shown.
bool SeqRoll::Roll_MouseDown(int x, int y)
{
    bool result = false;
    zel::guard("SeqRoll.Roll.MouseDown", [&] {
        result = true;
        const int32_t mode = popRollMode.ListIndex();
        const int32_t channel = popRollChannel.ListIndex();
        const int32_t velocity = InsertVelocity();
        int32_t numerator = 4, denominator = 4, division = 480;
        SmfGetTimesig(GlobalStuff::CurrentSeqId, &numerator, &denominator, &division);
        if (plat::IsContextualClick()) {
            bContextualClick = true;
            RollMouseDown(x, y, mode, 0, velocity, channel, popRollGrid.ListIndex(), 1);
            return;
        }
        bContextualClick = false;
        int32_t length = 0;
        if (mode == 1 && popRollLength.ListIndex() == 0) {
            // Showing the dialog deactivates this window, and Event_Deactivate closes it during
            // style track editing unless this flag is set.
            bNoteTypeActive = true;
            NoteType::instance().ShowModal();
            bNoteTypeActive = false;
            result = false;
        }
        // Read after the dialog, since row 0 uses the length picked there.
        if (mode == 1) length = InsertLength(division);
        RollMouseDown(x, y, mode, length, velocity, channel, popRollGrid.ListIndex(), 0);
        RollDisplayNotes(2);
        Roll.SetFocus();
        bFirstAfterMouseDown = true;
    });
    return result;
}

// In modify mode the dragged note is found before and after the move, and the canvas is redrawn
// just when its rectangle differs. Other modes leave it to the engine to report a change.
void SeqRoll::Roll_MouseDrag(int x, int y)
{
    zel::guard("SeqRoll.Roll.MouseDrag", [&] {
        int32_t hit = 0, changed = 0, pointed = -1;
        if (popRollMode.ListIndex() == 0) {
            // The old rectangle has to be copied before RollMouseMove and PrepareLayout, which
            // replace the layout it comes from.
            RollNoteRect old;
            for (int32_t i = 0;; ++i) {
                int32_t index = i;
                RollNoteRect n;
                if (!rollNoteAt(index, n)) break;
                if (n.drag == 1) {
                    old = n;
                    break;
                }
            }
            RollMouseMove(x, y, &hit, &changed, &pointed);
            PrepareLayout();
            for (int32_t i = 0;; ++i) {
                int32_t index = i;
                RollNoteRect n;
                if (!rollNoteAt(index, n)) break;
                if (n.drag != 1) continue;
                const bool moved = n.x != old.x || n.y != old.y || n.width != old.width || n.height != old.height;
                // The first drag after a click draws the note even if it has not moved, so its
                // values appear at once.
                if (!moved && !bFirstAfterMouseDown) continue;
                // The refresh paints all notes except the dragged one, which is then drawn
                // directly on the canvas. The reverse order would wipe it out.
                Roll.Refresh(true);
                rollDrawNote(Roll.Graphics(), n, kRollNoteFill);
                RollDisplayNoteValues(i);
            }
        } else {
            RollMouseMove(x, y, &hit, &changed, &pointed);
            if (changed == 1) RollDisplayNotes(2);
        }
        bFirstAfterMouseDown = false;
    });
}

void SeqRoll::Roll_MouseMove(int x, int y)
{
    zel::guard("SeqRoll.Roll.MouseMove", [&] {
        int32_t hit = 0, changed = 0, pointed = -1;
        RollMouseMove(x, y, &hit, &changed, &pointed);
        RollDisplayNoteValues(pointed);
        // Starts from the arrow, so leaving a note or changing the mode restores it. In modify
        // mode, hits 1 and 3 show the horizontal cursor and hit 2 the vertical one.
        plat::AppCursor cursor = plat::AppCursor::Arrow;
        if (popRollMode.ListIndex() == 0) {
            if (hit == 1 || hit == 3) cursor = plat::AppCursor::EastWest;
            if (hit == 2) cursor = plat::AppCursor::NorthSouth;
        }
        plat::SetMouseCursor(cursor);
    });
}

void SeqRoll::Roll_MouseUp(int x, int y)
{
    (void)x;
    (void)y;
    zel::guard("SeqRoll.Roll.MouseUp", [&] {
        // The engine finishes the edit first, so that the layout below and the change notice both
        // see the final notes.
        RollMouseUp();
        if (!bContextualClick) RollDisplayNotes(2);
        GlobalStuff::SongEdited(this);
    });
}

void SeqRoll::Roll_MouseExit()
{
    zel::guard("SeqRoll.Roll.MouseExit", [] {
        // Resets just the two cursors that Roll_MouseMove sets for editing, leaving a cursor set
        // by other code alone.
        const plat::AppCursor c = plat::CurrentMouseCursor();
        if (c == plat::AppCursor::NorthSouth || c == plat::AppCursor::EastWest)
            plat::SetMouseCursor(plat::AppCursor::Arrow);
    });
}

void SeqRoll::XScrollBar_ValueChanged()
{
    // A scroll during an update would be lost, as RollDisplayNotes refuses nested calls. The flag
    // makes the running update read the bar again when it ends.
    if (!Roll.IsActive) {
        pendingUpdate_ = true;
        return;
    }
    zel::guard("SeqRoll.XScrollBar.ValueChanged", [this] {
        Roll.TicksOffset = XScrollBar.Value() * RollXScrollScale();
        RollDisplayNotes(2);
    });
}

void SeqRoll::YScrollBar_ValueChanged()
{
    zel::guard("SeqRoll.YScrollBar.ValueChanged", [this] {
        Roll.BottomOffset = YScrollBar.Maximum() - YScrollBar.Value();
        // The offset follows the bar in either case, but the redisplay is skipped while NoAction
        // is raised.
        if (YScrollBar.NoAction == 0) RollDisplayNotes(0);
    });
}

void SeqRoll::Event_Open()
{
    const bool opened = zel::guard("SeqRoll.Open", [this] {
        Roll.Event_Open();
        // Keeps Event_Resized from running while the bounds are set. It would store the interim
        // height in seqRollHeight before that value is read four lines further down.
        bResizePianoRoll = true;
        SetBounds(GlobalStuff::seqRollLeft, GlobalStuff::seqRollTop, GlobalStuff::seqRollWidth, Height());
        GlobalStuff::CorrectBorders(this);
        bResizePianoRoll = false;
        Height(GlobalStuff::seqRollHeight);
        Event_Resized();
        XScrollBar.LineStep(16);
        GlobalStuff::WindowsOpen(1);
        if (IsPlaying() == 1) btnPlay.Caption("Stop");
        // Set last: the playback thread draws on the canvas only once everything above exists.
        GlobalStuff::OpenWindowRoll = true;
    });
    // A failed opening must leave neither flag set: one would let playback draw on an unfinished
    // window, the other would disable resizing.
    if (!opened) {
        GlobalStuff::OpenWindowRoll = false;
        bResizePianoRoll = false;
    }
}

void SeqRoll::Event_Close()
{
    zel::guard("SeqRoll.Close", [this] {
        // Cleared first, in the reverse order of Event_Open, so that playback is told to leave the
        // canvas before the paint buffer is released.
        GlobalStuff::OpenWindowRoll = false;
        if (zel::keyPollTarget(int32_t(zel::WindowCode::PianoRoll)) == &KeyPollTarget)
            zel::setKeyPollTarget(int32_t(zel::WindowCode::PianoRoll), nullptr);
        GlobalStuff::bActivatedFromStyleEditor = false;
        zel::finishStyleTrackEdit();
        // Position alone is saved here; the size is recorded in Event_Resized, which leaves out
        // full-screen sizes.
        GlobalStuff::seqRollTop = Top();
        GlobalStuff::seqRollLeft = Left();
        GlobalStuff::WindowsOpen(-1);
        PianoRoll::ReleasePaintBuffer();
    });
}

void SeqRoll::Event_Activate()
{
    // The calls below can bring windows to the front and so activate this one again; the flag
    // stops that from recursing.
    if (bActivating) return;
    bActivating = true;
    zel::guard("SeqRoll.Activate", [this] {
        GlobalStuff::ActivateWindow(zel::WindowCode::PianoRoll);
        GlobalStuff::DisplaySequencerWindow(this);
        SetForeGroundWindow(zel::WindowCode::PianoRoll);
    });
    bActivating = false;
}

void SeqRoll::Event_Deactivate()
{
    zel::leaveForeGround(zel::WindowCode::PianoRoll);
    // A window opened for editing a style track closes when it loses the front, except when it
    // lost it to its own note-length dialog.
    if (GlobalStuff::bEditStyleTrack && !bNoteTypeActive) Close();
}

// Lays out from the canvas outwards: first its size, then the zoom buttons at its corner, then the
// scroll bars up to the buttons. At width 795 the canvas is 745 wide and ends at 773, the buttons
// start at 757 and 741, and the bar from 28 is 713 wide. Each step reads positions set before it,
// so the order matters.
void SeqRoll::Event_Resized()
{
    if (bResizePianoRoll) return;
    bResizePianoRoll = true;
    zel::guard("SeqRoll.Resized", [this] {
        const int w = Width(), h = Height();
        // Each resize puts note 24, labelled C2, at the bottom again; RollDisplayNotes lowers this
        // if the canvas is too tall for it.
        Roll.BottomOffset = 24;
        Roll.Width(std::max(1, w - 50));
        Roll.Height(std::max(1, std::min(h - 95, 641)));
        btnRollHorizontalScaleMin.Top(Roll.Top() + Roll.Height());
        btnRollHorizontalScaleMin.Left(Roll.Left() + Roll.Width() - btnRollHorizontalScaleMin.Width());
        btnRollHorizontalScalePlus.Top(btnRollHorizontalScaleMin.Top());
        btnRollHorizontalScalePlus.Left(btnRollHorizontalScaleMin.Left() - btnRollHorizontalScalePlus.Width());
        XScrollBar.Top(Roll.Top() + Roll.Height());
        XScrollBar.Width(std::max(1, btnRollHorizontalScalePlus.Left() - XScrollBar.Left()));
        btnRollVerticalScaleMin.Top(Roll.Top() + Roll.Height() - btnRollVerticalScaleMin.Height());
        btnRollVerticalScaleMin.Left(Roll.Left() + Roll.Width());
        btnRollVerticalScalePlus.Top(btnRollVerticalScaleMin.Top() - btnRollVerticalScalePlus.Height());
        btnRollVerticalScalePlus.Left(btnRollVerticalScaleMin.Left());
        YScrollBar.Left(Roll.Left() + Roll.Width());
        YScrollBar.Height(std::max(1, btnRollVerticalScalePlus.Top() - YScrollBar.Top()));
        RollDisplayNotes(2);
    });
    bResizePianoRoll = false;
    // Remembers the size for the next opening only if the window is smaller than the main screen
    // and not full screen, so a maximised size does not become the normal one.
    if (Width() < plat::MainScreenWidth() && Height() < plat::MainScreenHeight() - 50 && !FullScreen()) {
        GlobalStuff::seqRollWidth = Width();
        GlobalStuff::seqRollHeight = Height();
    }
    YScrollBar.Refresh();
}

void SeqRoll::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}

void SeqRoll::Event_Resizing()
{
    // The playback thread draws on this canvas, so it is stopped before the size and the layout
    // change under it.
    GlobalStuff::StopPlayingAndWait();
}

bool SeqRoll::Event_MouseDown(int x, int y)
{
    (void)x;
    (void)y;
    // A click beside the controls takes the focus from the velocity field, which then checks and
    // rewrites its value.
    SetFocus();
    return false;
}

void zel::registerPianoRollView()
{
    using namespace GlobalStuff;
    ViewKind kind = viewKindOf<SeqRoll>(WindowCode::PianoRoll);
    // The registration keeps pointers to the global flag and bounds, so it reads their current
    // values and needs no window to exist.
    kind.openFlag = &OpenWindowRoll;
    kind.windowItems = {{"WindowSeqRoll", allEditions()}};
    kind.menus = showSequenceViewMenus;
    kind.geometry = {3, &seqRollTop, &seqRollLeft, &seqRollWidth, &seqRollHeight};
    kind.addShots = [](std::vector<shots::Shot>& list) {
        const auto roll = [] {
            return shots::withSong(shots::view("SeqRoll", "WindowSeqRoll", WindowCode::PianoRoll), shots::kSong);
        };
        list.push_back(roll());
        list.push_back(shots::overView("NoteType", roll(), [](plat::Window&) -> plat::Window* {
            NoteType& w = NoteType::instance();
            // Opened with Show instead of ShowModal, so that the call returns and the window can
            // be handed back.
            w.Show();
            w.Event_Activate();
            return &w;
        }));
    };
    registerViewKind(std::move(kind));
}

void SeqRoll::Redisplay(const std::string& fileSuffix)
{
    Title("Sequencer Pianoroll View" + fileSuffix);
    RollDisplayNotes(2);
}

void SeqRoll::SpinWheelStep()
{
    zel::spin::clampedStep(RollInsertVelocity, 1, 127);
}

void SeqRoll::DocumentLoaded(bool)
{
    XScrollBar.Value(0);
}

void SeqRoll::ShowPlayButton(bool playing)
{
    btnPlay.Caption(playing ? "Stop" : "Play");
}

// Runs for each playback step and touches as little as possible: it repaints the previous note in
// the normal colour and the new one in red, straight onto the canvas. Kind 3 asks for a page turn,
// kind 1 names the sounding note; other kinds and an unchanged note draw nothing.
void SeqRoll::LiveDisplayStep(zel::PlayStep& step)
{
    (void)step;
    livePageTurned_ = false;
    zel::guard("CSequencerPlay.RollLiveDisplay", [this] {
        int32_t kind = 0, noteIndex = -1;
        RollGetLiveDisplay(&kind, &noteIndex);
        if (kind == 3) {
            liveNote_ = -1;
            livePageTurned_ = true;
            // One page step is the visible width, so the next page begins about where this one
            // ends. If the canvas is being updated at that moment, the scroll waits in
            // pendingUpdate_.
            XScrollBar.Value(XScrollBar.Value() + XScrollBar.PageStep());
            return;
        }
        if (kind != 1 || noteIndex == liveNote_) return;
        plat::Graphics& g = Roll.Graphics();
        RollNoteRect n;
        int32_t previous = liveNote_;
        if (previous >= 0 && rollNoteAt(previous, n)) rollDrawNote(g, n, kRollNoteFill);
        int32_t index = noteIndex;
        if (!rollNoteAt(index, n)) return;
        rollDrawNote(g, n, plat::RGB(0xFF, 0, 0));
        liveNote_ = noteIndex;
    });
}

// Depends on LiveDisplayStep having run for the same step, as that sets livePageTurned_. After a
// page turn no tick is given, nor when the engine reports a negative one.
std::optional<int32_t> SeqRoll::NextLiveDisplayTick(const zel::PlayStep& step)
{
    (void)step;
    const int32_t tick = RollGetNextLiveTick();
    if (livePageTurned_ || tick < 0) return std::nullopt;
    return tick;
}

void SeqRoll::EndOfPlaybackReset(bool recordingEnded)
{
    (void)recordingEnded;
    // Reset even when the window is closed, so that the next playback does not start with an old
    // index. The refresh paints the red note in its normal colour again.
    liveNote_ = -1;
    if (!GlobalStuff::OpenWindowRoll) return;
    Roll.Refresh(true);
    btnPlay.Caption("Play");
}
