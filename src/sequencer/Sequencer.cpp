/*
 * Builds the sequencer window, wires its controls to handler methods and keeps the bar grid and
 * number fields in step with the current sequence and the settings in GlobalStuff. The constructor
 * sets fixed places and attaches the handlers; Event_Open then fills the channel list, creates the
 * sequence view's elements and restores the stored size before SetSize lays out the grid. SetSize
 * stores later sizes and Event_Close the position, for the next opening. Redisplay copies song and
 * settings into the fields, while SpinWheelStep changes the fields and passes a new tempo on to
 * the sequence.
 */
#include "sequencer/Sequencer.h"
#include "core/MenuBar1.h"
#include "core/ViewRegistry.h"
#include "documents/Shots.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "engine/tqseq.h"
#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "platform/System.h"
#include "platform/Thread.h"
#include "playback/Playback.h"
#include "sequencer/CKeyboardPoll.h"

#include <algorithm>

namespace {

void designNumberField(plat::EditField& f, int l, int t, int w, int h, const char* help = "")
{
    f.SetBounds(l, t, w, h);
    f.TextSize(13);
    f.Alignment(2);
    f.AcceptTabs(false);
    f.HelpTag(help);
}

void designLabel(plat::StaticText& s, int l, int t, int w, int h, const char* text, int align = 0)
{
    s.SetBounds(l, t, w, h);
    s.Text(text);
    s.TextAlign(align);
}

} // namespace

// The names given to the controls matter: SpinWheelStep finds the field to step by comparing the
// focused control's name with texts such as "txtTempo", so a rename here must be made there too.
Sequencer::Sequencer()
    : StaticText1(this, "StaticText1"), txtThru(this, "txtThru"), txtFrom(this, "txtFrom"), btnPlay(this, "btnPlay"),
      StaticText2(this, "StaticText2"), btnSilence(this, "btnSilence"), StaticText3(this, "StaticText3"),
      lblTimeList(this, "lblTimeList"), chkMetronome(this, "chkMetronome"), chkLoop(this, "chkLoop"),
      chkRecord(this, "chkRecord"), popChannelDirection(this, "popChannelDirection"), txtTempo(this, "txtTempo"),
      txtMChannel(this, "txtMChannel"), txtCChannel(this, "txtCChannel"), txtMVelocity(this, "txtMVelocity"),
      txtCVelocity(this, "txtCVelocity"), btnTimesig(this, "btnTimesig"), BarView(this, "BarView"),
      SeqView(this, "SeqView"), BarViewScrollBar(this, "BarViewScrollBar"), SpinWheel1(this, "SpinWheel1"),
      lblInfo(this, "lblInfo"), txtEdit(this, "txtEdit"), Piano(this, "Piano"), btnLeft(this, "btnLeft"),
      btnRight(this, "btnRight"), lblMelody(this, "lblMelody"), lblChannel(this, "lblChannel"),
      lblChords(this, "lblChords"), lblVelocity(this, "lblVelocity")
{
    Name = "Sequencer";
    Title("Untitled");
    MenuBar(&MenuBar1());
    // The size is that of the design; Event_Open replaces it with the stored width and height.
    SetBounds(GlobalStuff::SequencerLeft, GlobalStuff::SequencerTop, 831, 491);
    BackColor(plat::Color(0xC6, 0xC8, 0xD7));

    designLabel(StaticText1, 208, 15, 30, 20, "thru:");
    designNumberField(txtThru, 242, 14, 36, 22, "Specify at which measure to stop playing. Empty plays thru end.");
    designNumberField(txtFrom, 160, 14, 36, 22, "Specify at which measure to start playing.");
    btnPlay.SetBounds(10, 14, 53, 21);
    btnPlay.Caption("Play");
    btnPlay.HelpTag("Start playing the MIDI file or stop when it is already playing");
    designLabel(StaticText2, 120, 15, 38, 20, "from:");
    btnSilence.SetBounds(757, 15, 64, 20);
    btnSilence.Caption("Silence");
    btnSilence.HelpTag("Silence hanging notes.");
    designLabel(StaticText3, 602, 15, 51, 20, "Tempo:");
    designNumberField(txtTempo, 651, 14, 36, 22, "Initial tempo, may be overridden by tempo events in the sequence.");
    popChannelDirection.SetBounds(344, 14, 119, 20);
    popChannelDirection.HelpTag("Select channel where MIDI In will be played.");
    btnTimesig.SetBounds(701, 15, 44, 20);
    btnTimesig.Caption("4/4");
    btnTimesig.HelpTag("Initial timesignature, may be overridden by timesignature events in the sequence.");
    SpinWheel1.SetBounds(192, -17, 32, 32);
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
    chkMetronome.SetBounds(545, 15, 55, 20);
    chkMetronome.Caption("Ticks");
    chkMetronome.HelpTag("Check to play metronome ticks while recording.");
    chkLoop.SetBounds(290, 15, 55, 20);
    chkLoop.Caption("Loop");
    chkLoop.HelpTag("Check for continuous play of selected range.");
    lblTimeList.SetBounds(75, 18, 42, 14);
    BarViewScrollBar.SetBounds(527, 264, 242, 15);
    // Bars count from 1, and DocumentLoaded goes back to this minimum. The page step below lasts
    // only until SetSize puts the number of visible bars in its place.
    BarViewScrollBar.Minimum(1);
    BarViewScrollBar.Maximum(10);
    BarViewScrollBar.LineStep(1);
    BarViewScrollBar.PageStep(20);
    BarView.SetBounds(527, 48, 263, 212);
    BarView.AcceptFocus(false);
    BarView.HelpTag("Right-click and select an action for the indicated bar/channel.");
    SeqView.SetBounds(-1, 47, 516, 232);
    SeqView.AcceptFocus(false);
    SeqView.ChannelElementHeight = 18;
    lblInfo.SetBounds(-1, 282, 225, 18);
    lblInfo.AcceptFocus(false);
    // Hidden and parked above the window's top edge: -17 plus the height of 17 ends at 0.
    txtEdit.SetBounds(236, -17, 80, 17);
    txtEdit.Visible(false);
    txtEdit.Bold(true);
    txtEdit.Alignment(2);
    Piano.SetBounds(158, 383, 573, 94);
    Piano.AcceptFocus(false);
    btnLeft.SetBounds(138, 383, 20, 20);
    btnLeft.Caption("<");
    btnLeft.HelpTag("Move the mapping of keyboard keys to the left.");
    btnRight.SetBounds(731, 383, 20, 20);
    btnRight.Caption(">");
    btnRight.HelpTag("Move the mapping of keyboard keys to the right.");
    designLabel(lblMelody, 10, 422, 59, 20, "Melody:");
    designNumberField(txtMChannel, 71, 421, 29, 22, "Specify the melody channel for the on screen keyboard. ");
    designNumberField(txtMVelocity, 111, 421, 35, 22,
                      "Specify the velocity of the melody notes from the on screen keyboard.");
    designLabel(lblChannel, 74, 404, 25, 12, "ch.", 1);
    chkRecord.SetBounds(475, 15, 68, 20);
    chkRecord.Caption("Record");
    chkRecord.HelpTag("Check and then press Play to record.  ");
    designNumberField(txtCChannel, 71, 453, 28, 22,
                      "Specify the chord channel for the programmable chord keys (F1-F12, ins, del, home, end, "
                      "PgUp, PgDn).  To define chordkeys, click on the keyboard while the chordkey is pressed.");
    designLabel(lblChords, 10, 454, 59, 20, "Chords:");
    designLabel(lblVelocity, 111, 404, 29, 12, "vel.", 1);
    designNumberField(txtCVelocity, 111, 453, 35, 22,
                      "Specify the velocity of the chord notes from the programmable chord keys (F1-F12, ins, del, "
                      "home, end, PgUp, PgDn). \r");

    // Handlers are attached only after the controls have their first values, so none of the
    // settings above can call into a half-built window.
    for (plat::StaticText* label :
         {&StaticText1, &StaticText2, &StaticText3, &lblMelody, &lblChannel, &lblChords, &lblVelocity})
        label->MouseDown = [this](int, int) { return Label_MouseDown(); };
    // The lambdas copy the pointer, not the loop variable, which is gone when an event arrives.
    // The fields are members, so the pointer stays valid as long as the window does.
    for (plat::EditField* field : {&txtThru, &txtFrom, &txtTempo}) {
        field->GotFocus = [this, field] { NumberField_GotFocus(*field); };
        field->KeyDown = [this](const std::string& key) { return NumberField_KeyDown(key); };
    }
    txtThru.LostFocus = [this] { txtThru_LostFocus(); };
    txtFrom.LostFocus = [this] { txtFrom_LostFocus(); };
    txtTempo.LostFocus = [this] { txtTempo_LostFocus(); };
    // These four share one LostFocus handler that is told which field it was, whereas each of the
    // three above has its own.
    for (plat::EditField* field : {&txtMChannel, &txtMVelocity, &txtCChannel, &txtCVelocity}) {
        field->GotFocus = [this, field] { PlayField_GotFocus(*field); };
        field->LostFocus = [this, field] { PlayField_LostFocus(*field); };
        field->KeyDown = [this, field](const std::string& key) { return PlayField_KeyDown(*field, key); };
    }
    // One wheel serves all seven fields. A field added here also needs a branch in SpinWheelStep,
    // or its steps do nothing.
    for (plat::EditField* field :
         {&txtTempo, &txtFrom, &txtThru, &txtMChannel, &txtCChannel, &txtMVelocity, &txtCVelocity})
        SpinWheel1.Serve(*field);
    btnPlay.MouseDown = [this](int, int) { return Button_MouseDown(btnPlay); };
    btnPlay.Action = [this] { btnPlay_Action(); };
    btnSilence.MouseDown = [this](int, int) { return Button_MouseDown(btnSilence); };
    btnSilence.Action = [this] { btnSilence_Action(); };
    popChannelDirection.Change = [this] { popChannelDirection_Change(); };
    btnTimesig.Action = [this] { btnTimesig_Action(); };
    for (plat::CheckBox* box : {&chkMetronome, &chkLoop, &chkRecord}) {
        box->MouseDown = [this, box](int, int) { return Button_MouseDown(*box); };
        // The box keeps its own state; the click only hands the focus back to the window.
        box->Action = [this] { SetFocus(); };
    }
    BarViewScrollBar.ValueChanged = [this] { BarViewScrollBar_ValueChanged(); };
    BarView.Paint = [this](plat::Graphics&) { BarView_Paint(); };
    BarView.PrepareCaptions(barViewLabels, {false});
    BarView.ConstructContextualMenu = [this](plat::MenuItem& base, int x, int y) {
        return BarView_ConstructContextualMenu(base, x, y);
    };
    BarView.ContextualMenuAction = [this](plat::MenuItem& item) { return BarView_ContextualMenuAction(item); };
    SeqView.MouseExit = [this] { SeqView_MouseExit(); };
    SeqView.MouseMove = [this](int x, int y) { SeqView_MouseMove(x, y); };
    SeqView.MouseDown = [this](int x, int y) { return SeqView_MouseDown(x, y); };
    SeqView.MouseDrag = [this](int x, int y) { SeqView_MouseDrag(x, y); };
    SeqView.MouseUp = [this](int x, int y) { SeqView_MouseUp(x, y); };
    SeqView.MouseWheel = [this](int x, int y, int dx, int dy) { return SeqView_MouseWheel(x, y, dx, dy); };
    SeqView.ContextualMenuAction = [this](plat::MenuItem& item) { return SeqView_ContextualMenuAction(item); };
    SeqView.ConstructContextualMenu = [this](plat::MenuItem& base, int x, int y) {
        return SeqView_ConstructContextualMenu(base, x, y);
    };
    // Read from the field at each call, so the sequence view holds no copy of the start bar that
    // could go stale.
    SeqView.startBar = [this] { return zel::spin::wholeOf(txtFrom); };
    lblInfo.Paint = [this](plat::Graphics& g) { lblInfo_Paint(g); };
    txtEdit.KeyDown = [this](const std::string& key) { return txtEdit_KeyDown(key); };
    txtEdit.LostFocus = [this] { txtEdit_LostFocus(); };
    Piano.Open = [this] { Piano_Open(); };
    Piano.Paint = [this](plat::Graphics& g) { Piano_Paint(g); };
    Piano.MouseDown = [this](int x, int y) { return Piano_MouseDown(x, y); };
    Piano.MouseUp = [this](int x, int y) { Piano_MouseUp(x, y); };
    btnLeft.Action = [this] { btnLeft_Action(); };
    btnRight.Action = [this] { btnRight_Action(); };
}

void Sequencer::DisplayTempoAndTimesig()
{
    zel::guard("Sequencer.DisplayTempoAndTimesig", [this] {
        const int32_t seq = GlobalStuff::CurrentSeqId;
        txtTempo.Text(std::to_string(SmfGetTempo(seq)));
        // These values stand if SmfGetTimesig leaves them untouched, giving "4/4" and 480 ticks.
        int32_t num = 4, den = 4, tpq = 480;
        SmfGetTimesig(seq, &num, &den, &tpq);
        btnTimesig.Caption(std::to_string(num) + "/" + std::to_string(den));
        // More than display: the tick resolution of the current sequence becomes the program-wide
        // value here, so this method must run after another sequence becomes current.
        GlobalStuff::TicksPerQuarterNote = tpq;
    });
}

void Sequencer::SetTempo(int32_t tempo)
{
    zel::guard("Sequencer.SetTempo", [tempo] {
        // The new tempo is stored before the followers are woken; the other way round they could
        // wake and still read the old one.
        SmfSetTempo(GlobalStuff::CurrentSeqId, tempo);
        zel::playback::wakeFollowers(); // a play follows the new tempo from now on
    });
}

void Sequencer::ResetWindow()
{
    zel::guard("Sequencer.ResetWindow", [this] { SetFocus(); });
}

// Draws the number of one bar in the grid's header, turned a quarter clockwise. Turning pixel by
// pixel is slow, so the finished picture is kept in barNumbers_ and later paints only copy it.
void Sequencer::BarViewDrawBarNumber(plat::Graphics& g, int32_t column, bool highlighted)
{
    zel::guard("Sequencer.BarViewDrawBarNumber", [&] {
        // Columns count from 0 at the left edge of the visible bars; a negative one, left of the
        // grid, draws nothing.
        if (column < 0) return;
        const int32_t sq = BarViewSquareSize, top = BarViewTopMargin;
        const int32_t bar = BarViewFirstBar + column;
        // The key holds what changes the look. The column's parity is part of it because scrolling
        // changes a bar's shade: bar 5 is in column 4 when bar 1 comes first, but in column 3 when
        // bar 2 does. A missing key yields an empty pointer, filled below.
        auto& turned = barNumbers_[{bar, column % 2, highlighted, g.TextSize()}];
        // Square size and header height are not in the key, so a picture made for other measures
        // is found here and made anew.
        if (!turned || turned->Width() != sq || turned->Height() != top) {
            // Keeps the cache bounded. Clearing destroys the entry that turned refers to, so the
            // reference must not be used afterwards: the method calls itself to look the key up
            // again and returns. That call finds a map with a single entry and cannot come back
            // here.
            if (barNumbers_.size() > 2000) {
                barNumbers_.clear();
                BarViewDrawBarNumber(g, column, highlighted);
                return;
            }
            // The flat picture has width and height swapped, since the turn exchanges them.
            plat::Picture flat(top, sq);
            plat::Graphics& fg = flat.Graphics();
            // Even columns get the shade 180, 190, 200 and odd ones 210, 220, 230, which makes
            // neighbouring bars distinguishable.
            const int32_t k = (column % 2) * 30;
            fg.ForeColor(highlighted ? plat::RGB(0, 0, 255) : plat::RGB(180 + k, 190 + k, 200 + k));
            fg.FillRect(0, 0, top, sq);
            const std::string number = std::to_string(bar);
            fg.ForeColor(highlighted ? plat::RGB(255, 255, 255) : plat::RGB(0, 0, 0));
            fg.TextSize(g.TextSize());
            // Aligned to the right with 2 pixels to spare: for a header height of 30 and a number
            // 14 wide the text starts at 14. After the turn that end lies at the bottom, next to
            // the squares. Measuring with g works because fg was given the same text size.
            fg.DrawString(number, top - g.StringWidth(number) - 2, sq - 3);
            turned = std::make_shared<plat::Picture>(sq, top);
            // Row i of the result is column i of the flat picture, read from its bottom up: the
            // flat left edge becomes the top and the flat top edge becomes the right side.
            for (int32_t i = 0; i < top; ++i)
                for (int32_t j = 0; j < sq; ++j)
                    turned->Pixel(j, i, flat.Pixel(i, sq - 1 - j));
        }
        g.DrawPicture(turned, column * sq + BarViewLeftMargin, 0);
    });
}

// Gives the bar grid the room to the right of the sequence view, then cuts it to whole bars and
// fits the scroll bar under it. The order counts, as each step reads the bounds set by the one
// before.
void Sequencer::SetSize()
{
    zel::guard("Sequencer.SetSize", [this] {
        // In a window this small the last layout and the stored size stay as they are.
        if (Width() < 100 || Height() < 100) return;
        // Raised while the controls move and lowered before the two refreshes. As this method
        // lowers the flag itself, a caller that raised it finds it down afterwards.
        bResizing = true;
        BarView.Left(SeqView.Left() + SeqView.Width() + 3);
        BarView.Width(Width() - BarView.Left());
        // The cast drops a partly visible bar. With squares of 12 and a margin of 20, a width of
        // 263 gives 20.25, so 20 bars, and the next line narrows the view to 260. A window too
        // narrow for the margin gives 0 instead of a negative count.
        BarViewNumberOfBars = std::max(0, int32_t(double(BarView.Width() - BarViewLeftMargin) / BarViewSquareSize));
        BarView.Width(BarViewNumberOfBars * BarViewSquareSize + BarViewLeftMargin);
        BarView.Height(16 * BarViewSquareSize + BarViewTopMargin);
        // A page is what is visible, but at least 1, so that paging still moves when no bar fits.
        BarViewScrollBar.PageStep(std::max(1, BarViewNumberOfBars));
        BarViewScrollBar.SetBounds(BarView.Left() + BarViewLeftMargin, BarView.Top() + BarView.Height(),
                                   std::max(1, BarView.Width() - BarViewLeftMargin), BarViewScrollBar.Height());
        bResizing = false;
        BarView.Refresh(true);
        SeqView.Refresh(true);
        // A size that reaches the screen's width, or comes within 50 pixels of its height, is not
        // stored, so the next opening uses the last smaller one.
        if (Width() < plat::MainScreenWidth() && Height() < plat::MainScreenHeight() - 50) {
            GlobalStuff::SequencerWidth = Width();
            GlobalStuff::SequencerHeight = Height();
        }
    });
}

void Sequencer::Event_Open()
{
    zel::guard("Sequencer.Open", [this] {
        SeqView.ContainingWindow = zel::WindowCode::Sequencer;
        // Row 0 means no change and row n stands for channel n, so the list index equals the
        // channel number. Inserting a row before the channels would break that.
        popChannelDirection.AddRow("Unchanged");
        for (int32_t i = 1; i <= 16; ++i) {
            // The leading :: is needed: inside this class plain SeqView names the member, not its
            // type.
            popChannelDirection.AddRow("Channel " + std::to_string(i));
            ::SeqView::YieldToThreads();
        }
        SeqView.CreateElements(true);
        // Placed after CreateElements, from the bounds the sequence view has by then.
        lblInfo.SetBounds(SeqView.Left() + 3, SeqView.Top() + SeqView.Height(), SeqView.Width(), lblInfo.Height());
        popChannelDirection.ListIndex(0);
        bResizing = true;
        // Position and width come first, with the present height; the stored height follows
        // separately.
        SetBounds(GlobalStuff::SequencerLeft, GlobalStuff::SequencerTop, GlobalStuff::SequencerWidth, Height());
        Height(GlobalStuff::SequencerHeight);
        // The restored height is kept on the screen like the other values.
        GlobalStuff::CorrectBorders(this);
        bResizing = false;
        // Called with the flag down and the final size in place, so the grid is laid out for the
        // size the window keeps.
        SetSize();
        // Replaces the places from the constructor: the buttons now span 70 to 100 and 110 to 140,
        // side by side at their old top.
        btnLeft.SetBounds(70, btnLeft.Top(), 30, 16);
        btnRight.SetBounds(110, btnRight.Top(), 30, 16);
        GlobalStuff::OpenWindowSequencer = true;
        // Counts this window in; Event_Close must take the same 1 off again.
        GlobalStuff::WindowsOpen(1);
    });
}

void Sequencer::Event_Close()
{
    zel::guard("Sequencer.Close", [this] {
        GlobalStuff::OpenWindowSequencer = false;
        // Only the position is stored here, because SetSize has already stored the size whenever
        // it changed.
        GlobalStuff::SequencerTop = Top();
        GlobalStuff::SequencerLeft = Left();
        GlobalStuff::WindowsOpen(-1);
    });
}

void Sequencer::Event_Activate()
{
    // Activating can set off another activation before the first is done. The inner one is logged
    // and dropped, otherwise the two could call each other without end.
    if (bActivating) {
        GlobalStuff::LogLine(1, "Dubbele activering in Sequencer");
        return;
    }
    bActivating = true;
    zel::guard("Sequencer.Activate", [this] {
        GlobalStuff::ActivateWindow(zel::WindowCode::Sequencer);
        GlobalStuff::DisplaySequencerWindow(this);
        SetForeGroundWindow(zel::WindowCode::Sequencer);
        GlobalStuff::hWndSequencer = GlobalStuff::GetForegroundWin();
    });
    // Stands outside the guarded block so that a failure in there does not leave the flag up,
    // which would make the window ignore later activations.
    bActivating = false;
}

void Sequencer::Event_Deactivate()
{
    zel::guard("Sequencer.Deactivate", [] {
        zel::leaveForeGround(zel::WindowCode::Sequencer);
        // -1 marks that the sequencer is not the active window, until Event_Activate stores a
        // handle again.
        GlobalStuff::hWndSequencer = -1;
    });
}

void Sequencer::Event_Resized()
{
    zel::guard("Sequencer.Resized", [this] { SetSize(); });
}

void Sequencer::Event_Paint(plat::Graphics& g)
{
    (void)g;
    zel::guard("Sequencer.Paint", [this] { GlobalStuff::PaintWallPaper(this); });
}

bool Sequencer::Event_MouseDown(int x, int y)
{
    (void)x;
    (void)y;
    // A click beside the controls takes the focus away from a number field, which ends typing
    // there.
    zel::guard("Sequencer.MouseDown", [this] { SetFocus(); });
    return false;
}

void Sequencer::Event_MouseDrag(int x, int y)
{
    zel::guard("Sequencer.MouseDrag", [&] {
        // Acts only while an element is held and the pointer has really moved, so repeated events
        // at one point cost nothing. SetKnob takes no arguments, so the new position must be
        // stored before the call.
        if (ElementMouseDown && (x != SeqViewX || y != SeqViewY)) {
            SeqViewX = x;
            SeqViewY = y;
            SetKnob();
        }
    });
}

void Sequencer::Event_MouseUp(int x, int y)
{
    (void)x;
    (void)y;
    zel::guard("Sequencer.MouseUp", [this] {
        // Letting go of the element makes Event_MouseDrag do nothing until another one is pressed.
        ElementMouseDown = nullptr;
        SeqViewX = -1;
        SeqViewY = -1;
    });
}

bool Sequencer::Event_MouseWheel(int x, int y, int deltaX, int deltaY)
{
    (void)deltaX;
    zel::guard("Sequencer.MouseWheel", [&] {
        if (deltaY == 0) return;
        // The position arrives in window coordinates and GetElement wants those of the view: with
        // the view at (-1, 47), the point (100, 147) becomes (101, 100).
        auto e = SeqView.GetElement(x - SeqView.Left(), y - SeqView.Top(), true);
        // Only the direction counts: a delta of 3 changes the value by 1 just as a delta of 1
        // does. Elements of types outside 8 to 12 ignore the wheel.
        if (e && e->type >= 8 && e->type <= 12) ElementSetValue(e, deltaY > 0 ? 1 : -1, -1);
    });
    return false;
}

void zel::registerSequencerView()
{
    using namespace GlobalStuff;
    ViewKind kind = viewKindOf<Sequencer>(WindowCode::Sequencer);
    // The registry gets the address of the flag that Event_Open sets and Event_Close clears, and
    // below those of the stored bounds, so it sees later changes without being told.
    kind.openFlag = &OpenWindowSequencer;
    kind.windowItems = {{"WindowSequencer", allEditions()}};
    kind.menus = showSequenceViewMenus;
    kind.geometry = {0, &SequencerTop, &SequencerLeft, &SequencerWidth, &SequencerHeight};
    kind.addShots = [](std::vector<shots::Shot>& list) {
        list.push_back(
            shots::withSong(shots::view("Sequencer", "WindowSequencer", WindowCode::Sequencer), shots::kSong));
    };
    registerViewKind(std::move(kind));
}

void Sequencer::Redisplay(const std::string& fileSuffix)
{
    Title("Sequencer Main/Recorder View" + fileSuffix);
    DisplayTempoAndTimesig();
    // Channels are stored from 0 and shown from 1, so a stored 9 appears as "10". Code that reads
    // these fields back must subtract 1; the velocities are shown as stored.
    txtMChannel.Text(std::to_string(GlobalStuff::PianoChannel + 1));
    txtCChannel.Text(std::to_string(GlobalStuff::ChordChannel + 1));
    txtMVelocity.Text(std::to_string(GlobalStuff::PianoVelocity));
    txtCVelocity.Text(std::to_string(GlobalStuff::ChordVelocity));
    BarView.Refresh(true);
    SeqView.Refresh(true);
}

// Steps the number field that has the focus; with the focus elsewhere nothing happens.
void Sequencer::SpinWheelStep()
{
    using namespace zel::spin;
    const std::string& f = focusName(*this);
    if (f == "txtTempo") {
        clampedStep(txtTempo, 10, 1000);
        // The tempo is applied at once, after the step has put the field within 10 to 1000. The
        // other branches change only the text of their field.
        SetTempo(wholeOf(txtTempo));
    } else if (f == "txtFrom") {
        barStep(txtFrom);
    } else if (f == "txtThru") {
        barStep(txtThru);
    } else if (f == "txtMChannel") {
        clampedStep(txtMChannel, 1, 16);
    } else if (f == "txtCChannel") {
        clampedStep(txtCChannel, 1, 16);
    } else if (f == "txtMVelocity") {
        // Starts at 1 because in MIDI a note-on with velocity 0 counts as a note-off.
        clampedStep(txtMVelocity, 1, 127);
    } else if (f == "txtCVelocity") {
        clampedStep(txtCVelocity, 1, 127);
    }
}

void Sequencer::DocumentLoaded(bool)
{
    // Back to the first bar. The grids show the new song at the next paint: an open redisplays the window at
    // once, and the grid is not painted once for each view reset before it.
    bResizing = true;
    BarViewScrollBar.Value(BarViewScrollBar.Minimum());
    bResizing = false;
    // Set directly, so the first bar is right whether or not the scroll bar's change handler did
    // anything while the flag was up.
    BarViewFirstBar = BarViewScrollBar.Value();
    BarView.Invalidate();
}
