// What the bar-range dialogs share, and the openers of the cut, copy and paste dialogs.

#include "bar_tools/BarRangeDialogs.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/NumberText.h"
#include "core/PlayStop.h"
#include "core/ViewRegistry.h"

#include "engine/tqseq.h"

#include <cmath>
#include <cstdlib>
#include <limits>

BarRangeDialog::BarRangeDialog(int width, int height) : btnOK(this, "btnOK"), btnCancel(this, "btnCancel")
{
    Frame(FrameKind::MovableModal);
    Resizable(false);
    Width(width);
    Height(height);
    btnOK.Caption("OK");
    btnCancel.Caption("Cancel");
    btnCancel.Action = [this] { Close(); };
}

void BarRangeDialog::PlaceButtons(int okLeft, int cancelLeft, int top)
{
    btnOK.SetBounds(okLeft, top, 67, 20);
    btnCancel.SetBounds(cancelLeft, top, 67, 20);
}

void BarRangeDialog::ShowForType()
{
    Event_Activate(); // the title (and labels) of the mode before the window shows
    ShowModal();
}

void BarRangeDialog::Event_Activate()
{
    Title(TitleForType());
}

int32_t BarRangeDialog::FieldValue(const plat::EditField& field)
{
    return zel::num::wholeOf(field.Text());
}

void BarRangeDialog::MakeChannelBoxes(plat::ControlArray<plat::CheckBox>& boxes)
{
    for (int i = 1; i < 16; ++i) {
        plat::CheckBox& before = *boxes(i - 1);
        plat::CheckBox& box = boxes.Add(i);
        if (i % 4 != 0) {
            box.Top(before.Top());
            box.Left(before.Left() + before.Width());
        } else {
            box.Top(before.Top() + before.Height());
            box.Left(boxes.first().Left());
        }
        box.Caption(std::to_string(i + 1));
    }
}

std::string BarRangeDialog::ChannelSelection(const plat::ControlArray<plat::CheckBox>& boxes)
{
    std::string out;
    for (int i = 0; i < 16; ++i) {
        const plat::CheckBox* box = boxes(i);
        out += box && box->Value() ? '1' : '0';
    }
    return out;
}

bool BarRangeDialog::StyleMode()
{
    return zel::isCurrentWindow(zel::WindowCode::StyleEditor);
}

void BarRangeDialog::StopPlayBeforeEdit()
{
    // The openers stopped playback; a play started since (from the remote app) stops before the sequence
    // changes under it.
    if (IsPlaying() == 1) GlobalStuff::StopPlayingAndWait();
}

namespace {

// Stops playback, sets the events dialog's mode and shows it.
template <class D> void showBarEventsDialog(const char* place, const char* type)
{
    (void)zel::guard(place, [type] {
        GlobalStuff::StopPlayingAndWait();
        D& dialog = D::instance();
        dialog.Type = type;
        dialog.ShowForType();
    });
}

} // namespace

namespace GlobalStuff {

void CutEvents()
{
    showBarEventsDialog<seqCopy>("App.CutEvents", "cut");
}

void CopyEvents()
{
    showBarEventsDialog<seqCopy>("App.CopyEvents", "copy");
}

void PasteEvents()
{
    showBarEventsDialog<seqPaste>("App.PasteEvents", "paste");
}

} // namespace GlobalStuff
