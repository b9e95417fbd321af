/*
 * Fills a list with the recorded sequences and saves the chosen one to a MIDI file. Event_Open
 * stores each sequence number as its row's tag, and SelectedSequence reads it back, so the row's
 * position after sorting doesn't matter. Save passes that number to SaveMidiFile and closes the
 * dialog only when the call reports success. The last folder used is kept in InitialMidiFolder,
 * which the next save starts from.
 */
#include "live_view/LiveRecordings.h"
#include "core/ViewRegistry.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "documents/FileTypes.h"
#include "live_view/Live.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"

#include <any>
#include <array>
#include <stdexcept>

LiveRecordings::LiveRecordings()
    : lstRecordings(this, "lstRecordings"), btnSave(this, "btnSave"), btnCancel(this, "btnCancel")
{
    Title("Live recordings");
    Frame(FrameKind::MovableModal);
    Width(381);
    Height(492);
    lstRecordings.SetBounds(20, 15, 341, 411);
    lstRecordings.SortedColumn(0);
    btnSave.SetBounds(58, 452, 80, 20);
    btnSave.Caption("Save");
    btnCancel.SetBounds(242, 452, 80, 20);
    btnCancel.Caption("Cancel");
    btnSave.Action = [this] { btnSave_Action(); };
    btnCancel.Action = [this] { Close(); };
}

// A row without a tag also gives -1. The tag must hold exactly an int32_t, or any_cast throws.
int32_t LiveRecordings::SelectedSequence() const
{
    const int row = lstRecordings.ListIndex();
    if (row < 0) return -1;
    const std::any tag = lstRecordings.RowTag(row);
    return tag.has_value() ? std::any_cast<int32_t>(tag) : -1;
}

void LiveRecordings::Event_Open()
{
    zel::guard("LiveRecordings.Open", [this] {
        lstRecordings.DeleteAllRowsNoAction();
        for (int32_t seq = 11; seq <= 49; ++seq) {
            // The buffer starts zeroed and its last byte is forced to null, so an unused name
            // reads as empty and a long one still ends inside the array.
            std::array<char, 80> name{};
            GetSeqName(seq, name.data());
            name.back() = '\0';
            if (name[0] == '\0') continue;
            // A sequence named "Solo" whose last bar is 8 is shown as "Solo-8 bars".
            lstRecordings.AddRow(std::string(name.data()) + "-" + std::to_string(SmfGetLastBar(seq)) + " bars");
            lstRecordings.RowTag(lstRecordings.ListCount() - 1, seq);
        }
        lstRecordings.Sort();
        // Done after sorting, so the last row in sorted order is preselected; an empty list gets
        // no selection.
        if (lstRecordings.ListCount() > 0) lstRecordings.ListIndex(lstRecordings.ListCount() - 1);
        if (zel::isCurrentWindow(zel::WindowCode::Live)) {
            if (Live* live = Live::existing()) {
                // Centres the dialog on the live window: with live left 100 and width 1000, 100 +
                // (1000 - 381) / 2.0 is 409.5, cut to 409.
                Left(int(live->Left() + (live->Width() - Width()) / 2.0));
                Top(int(live->Top() + (live->Height() - Height()) / 2.0));
            }
        }
    });
}

void LiveRecordings::btnSave_Action()
{
    using namespace GlobalStuff;
    zel::guard("LiveRecordings.btnSave.Action", [this] {
        const int32_t seq = SelectedSequence();
        if (seq < 0) throw std::runtime_error("no recording is selected");
        plat::SaveFileDialog dialog;
        dialog.Title = "Save a MIDI file";
        dialog.Filter = {FileTypes::MidifilesAndStyles()};
        dialog.SuggestedFileName = lstRecordings.List(lstRecordings.ListIndex()) + ".mid";
        if (!InitialMidiFolder.empty()) dialog.InitialFolder = plat::FolderItem::FromPath(InitialMidiFolder);
        const FileRef chosen = dialog.ShowModal();
        if (!chosen) return;
        // The corrected name is looked up in the chosen file's own folder; a file without a parent
        // is used as chosen.
        const FileRef file =
            chosen->Parent() ? chosen->Parent()->Child(FileNameCorrectedExtension(chosen->Name(), ".mid")) : chosen;
        if (file && file->Parent()) InitialMidiFolder = PathWithSeparator(file->Parent()->AbsolutePath());
        // The old file stays whole until the new one is written.
        if (SaveMidiFile(file, seq)) Close();
    });
}
