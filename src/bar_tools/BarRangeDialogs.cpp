/*
 * Opens the cut, copy and paste dialogs and titles the bar deletion dialog. Each command hands its
 * dialog class and mode to one template, which stops playback and sets the mode before showing,
 * since the title depends on it.
 */
#include "bar_tools/BarRangeDialogs.h"

#include "core/Errors.h"
#include "core/PlayStop.h"

namespace {

// Stops playback, sets the events dialog's mode and shows it.
template <class D>
void showEventsDialog(const char* place, const char* type)
{
    (void)zel::guard(place, [type] {
        GlobalStuff::StopPlayingAndWait();
        D& dialog = D::instance();
        dialog.Type = type;
        dialog.ShowForType();
    });
}

} // namespace

std::string seqDelete::TitleForType() const
{
    if (Type == "insert")
        return "Insert Bars";
    if (Type == "clear")
        return "Clear Bars";
    // Also the title for an unknown Type.
    return "Delete Bars";
}

namespace GlobalStuff {

void CutEvents()
{
    showEventsDialog<seqCopy>("App.CutEvents", "cut");
}

void CopyEvents()
{
    showEventsDialog<seqCopy>("App.CopyEvents", "copy");
}

void PasteEvents()
{
    showEventsDialog<seqPaste>("App.PasteEvents", "paste");
}

} // namespace GlobalStuff
