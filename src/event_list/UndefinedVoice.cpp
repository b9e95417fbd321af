#include "event_list/UndefinedVoice.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "instruments/Instruments.h"

#include "engine/tqseq.h"

#include <any>
#include <string>

UndefinedVoice::UndefinedVoice()
    : lblMessage(this, "lblMessage"), lstVoices(this, "lstVoices"), btnOK(this, "btnOK"), btnCancel(this, "btnCancel")
{
    Title("Undefined multivoice");
    Frame(FrameKind::MovableModal);
    SetBounds(200, 200, 420, 360);
    lblMessage.SetBounds(10, 10, 400, 60);
    lblMessage.MultiLine(true);
    lstVoices.SetBounds(10, 80, 400, 230);
    btnOK.SetBounds(330, 320, 80, 26);
    btnOK.Caption("OK");
    btnCancel.SetBounds(240, 320, 80, 26);
    btnCancel.Caption("Cancel");
    btnOK.Action = [this] {
        zel::guard("UndefinedVoice.btnOK.Action", [this] {
            const int row = lstVoices.ListIndex();
            if (row >= 0) {
                const int32_t voice = std::any_cast<int32_t>(lstVoices.RowTag(row));
                SmfSetEventValue1(SeqId, EventId, std::to_string(voice).c_str());
            }
        });
        Close();
    };
    btnCancel.Action = [this] { Close(); };
}

void UndefinedVoice::AskForReplacement(int32_t seqId, int32_t eventId, const std::string& name)
{
    UndefinedVoice& dialog = instance();
    dialog.lblMessage.Text("A multivoice with the name '" + name +
                           "' was found in the MIDI file but can not be found in the list of multivoices. "
                           "Please select a replacement from the list below.");
    dialog.EventId = eventId;
    dialog.SeqId = seqId;
    dialog.ShowModal();
}

void UndefinedVoice::Event_Open()
{
    zel::guard("UndefinedVoice.Open", [this] {
        lstVoices.DeleteAllRows();
        for (int32_t voice = 0; voice < 500; ++voice) {
            const std::string name = GlobalStuff::MultiVoiceName(voice);
            if (name.compare(0, 3, "ZZZ") == 0) continue;
            lstVoices.AddRow(name);
            lstVoices.RowTag(lstVoices.ListCount() - 1, voice);
        }
        lstVoices.SortedColumn(0);
        lstVoices.SortAscending(true);
        lstVoices.Sort();
        if (lstVoices.ListCount() > 0) lstVoices.ListIndex(0);
    });
}
