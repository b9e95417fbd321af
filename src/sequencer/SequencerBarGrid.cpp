// The sequencer window's bar grid: which channels play in which bars, its scroll bar and its menu.
#include "sequencer/Sequencer.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "event_list/SeqEventList.h"
#include "piano_roll/SeqRoll.h"
#include "platform/Graphics.h"
#include "platform/Menu.h"
#include "platform/Picture.h"
#include "platform/Thread.h"
#include "playback/Playback.h"
#include "staff/SeqStaff.h"

#include <algorithm>

// Paints the song as 16 channel rows by bar columns and turns a menu choice on a cell into an
// action for that bar and channel. The scroll bar sets BarViewFirstBar; painting asks the engine
// to build its table for the visible bars, reads it back cell by cell and then adjusts the scroll
// bar's maximum. The menu works in two steps that share GlobalStuff::SelectedBar and
// SelectedChannel: building it stores them, and the chosen item's action reads them.
void Sequencer::BarViewScrollBar_ValueChanged()
{
    zel::guard("Sequencer.BarViewScrollBar.ValueChanged", [this] {
        BarViewFirstBar = BarViewScrollBar.Value();
        if (!bResizing) BarView.Refresh(true);
    });
}

std::vector<std::string> Sequencer::barViewLabels()
{
    std::vector<std::string> labels;
    char name[512];
    for (int32_t program = 0; program <= 127; ++program) {
        // Emptied before each lookup, so one that writes nothing gives an empty label and not the
        // preceding name.
        name[0] = 0;
        GetPatchName(program, name);
        labels.emplace_back(name);
        name[0] = 0;
        GetDrumKitName(program, name);
        // Kit names are compared with the instrument names too, so a name both lists share is kept
        // once.
        if (std::find(labels.begin(), labels.end(), name) == labels.end()) labels.emplace_back(name);
    }
    return labels;
}

const std::shared_ptr<plat::Picture>& Sequencer::playedCell(int32_t w, int32_t h)
{
    // The picture is reused while the cell size stays the same. The returned reference is to the
    // member itself, so a later call with another size changes what it refers to.
    if (playedCell_ && playedCell_->Width() == w && playedCell_->Height() == h) return playedCell_;
    playedCell_ = std::make_shared<plat::Picture>(w, h);
    plat::Graphics& g = playedCell_->Graphics();
    g.ForeColor(plat::Color(0x40, 0x5B, 0x68));
    g.FillRect(0, 0, w, h);
    g.ForeColor(plat::Color(0x50, 0x6B, 0x78));
    g.DrawLine(0, 0, 0, h - 1);
    g.DrawLine(0, 0, w - 1, 0);
    g.ForeColor(plat::Color(0x30, 0x4B, 0x58));
    g.DrawLine(0, h - 1, w - 1, h - 1);
    g.DrawLine(w - 1, 0, w - 1, h - 1);
    return playedCell_;
}

void Sequencer::BarView_Paint()
{
    if (bResizing) return;
    plat::Graphics& g = BarView.Graphics();
    plat::Graphics::Hold hold(g);
    const int32_t seq = GlobalStuff::CurrentSeqId;
    const int32_t S = BarViewSquareSize, T = BarViewTopMargin, L = BarViewLeftMargin, N = BarViewNumberOfBars;
    // Has to come before the BarViewGetElement calls below, which read cells of this page.
    BarViewCreate(seq, BarViewFirstBar, N);
    // Leaves a few empty bars after the end: a last bar of 100 with 40 columns gives 65. For a
    // short song the result can fall below the bar now shown first, so it is raised to that.
    int32_t maximum = SmfGetLastBar(seq) - N + 5;
    if (maximum < BarViewFirstBar) maximum = BarViewFirstBar;
    BarViewScrollBar.Maximum(maximum);
    char label[512];
    g.Bold(false);
    g.ForeColor(plat::Color(0x55, 0x78, 0x8A));
    g.FillRect(L, T, BarView.Width() - L, BarView.Height() - T);
    for (int32_t i = 0; i < 16; ++i) {
        const int32_t baseline = T + (i + 1) * S - 4;
        g.ForeColor(plat::Color(0, 0, 0));
        GlobalStuff::DrawStringCentered(std::to_string(i + 1), g, 0, baseline, L);
        int32_t last = N;
        // Right to left, so that a label is drawn after the cells it runs across and `last`
        // already holds the column of the next label.
        for (int32_t j = N - 1; j >= 0; --j) {
            if (i == 0) BarViewDrawBarNumber(g, j, false);
            int32_t kind = 0;
            label[0] = 0;
            // Cells are numbered bar by bar, 16 to a bar: column 2, row 5 is cell 37.
            BarViewGetElement(j * 16 + i, &kind, label);
            const int32_t x = L + j * S + 1, y = T + i * S + 1, w = S - 1, h = S - 1;
            if (kind == 1) {
                g.DrawPicture(playedCell(w, h), x, y);
            } else {
                g.ForeColor(plat::Color(0x69, 0x8F, 0xA3));
                g.FillRect(x, y, w, h);
            }
            const std::string text = label;
            if (!text.empty()) {
                // A label may run on up to the next label in its row: from column 3 to one in
                // column 10, at 18 pixels a square, it gets 126 pixels.
                const int32_t lx = L + j * S + 3, width = (last - j) * S;
                g.ForeColor(plat::Color(0, 0, 0));
                g.DrawString(text, lx + 1, baseline, width, true);
                g.DrawString(text, lx, baseline + 1, width, true);
                g.ForeColor(plat::Color(0xFF, 0xFF, 0xFF));
                g.DrawString(text, lx, baseline, width, true);
                last = j;
            }
            ::SeqView::YieldToThreads();
        }
        ::SeqView::YieldToThreads();
    }
}

bool Sequencer::BarView_ConstructContextualMenu(plat::MenuItem& base, int32_t x, int32_t y)
{
    zel::guard("Sequencer.BarView.ConstructContextualMenu", [&] {
        if (x < BarViewLeftMargin || y < BarViewTopMargin) return;
        // With first bar 5, margin 17 and squares of 18, x = 57 gives column 2 and so bar 7. A
        // click in either margin has returned above and leaves the selection as it was.
        GlobalStuff::SelectedBar = BarViewFirstBar + (x - BarViewLeftMargin) / BarViewSquareSize;
        GlobalStuff::SelectedChannel = (y - BarViewTopMargin) / BarViewSquareSize;
        for (const char* text : {"Event List", "Staff", "Piano Roll", "Play from here"})
            base.Append(text);
    });
    return true;
}

bool Sequencer::BarView_ContextualMenuAction(plat::MenuItem& item)
{
    zel::guard("Sequencer.BarView.ContextualMenuAction", [&] {
        const std::string& text = item.Text();
        const int32_t seq = GlobalStuff::CurrentSeqId;
        // A click below the sixteenth row gives a channel of 16 or more; the view then keeps its
        // channel but still moves to the bar.
        const bool channel = GlobalStuff::SelectedChannel >= 0 && GlobalStuff::SelectedChannel < 16;
        if (text == "Event List") {
            SeqEventList& view = SeqEventList::instance();
            if (channel) view.popIncludeChannels.ListIndex(GlobalStuff::SelectedChannel + 1);
            view.EventList.ListEventsTicksOffset(SmfBarBeatTickToTicks(seq, GlobalStuff::SelectedBar, 1, 0));
            view.Show();
        } else if (text == "Staff") {
            SeqStaff& view = SeqStaff::instance();
            if (channel) view.popStaffChannel.ListIndex(GlobalStuff::SelectedChannel + 2);
            view.StaffXScrollBar.Value(GlobalStuff::SelectedBar);
            view.Show();
        } else if (text == "Piano Roll") {
            SeqRoll& view = SeqRoll::instance();
            if (channel) view.popRollChannel.ListIndex(GlobalStuff::SelectedChannel);
            view.XScrollBar.Value(SmfBarBeatTickToTicks(seq, GlobalStuff::SelectedBar, 1, 0) / view.RollXScrollScale());
            view.Show();
        } else if (text == "Play from here") {
            GlobalStuff::PlayButtonAction(btnPlay, GlobalStuff::SelectedBar, 0, false, false);
        }
    });
    return true;
}
