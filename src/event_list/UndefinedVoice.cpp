/*
 * Lets the user pick a multivoice to stand in for one that an event names but the list lacks.
 * ReadyFor stores the event and its sequence in the dialog, Event_Open fills the list, and OK
 * writes the chosen number to that event.
 */
#include "event_list/UndefinedVoice.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "instruments/Instruments.h"

#include "engine/tqseq.h"

#include <any>
#include <string>

UndefinedVoice::UndefinedVoice() : lblMessage(this, "lblMessage"), VoiceList(this, "VoiceList"), btnOK(this, "btnOK")
{
    Title("Select Multivoice");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    SetBounds(200, 200, 300, 374);
    lblMessage.SetBounds(20, 14, 264, 133);
    lblMessage.MultiLine(true);
    lblMessage.Text("Untitled");
    VoiceList.SetBounds(20, 159, 264, 163);
    VoiceList.ColumnCount(1);
    btnOK.SetBounds(204, 334, 80, 20);
    btnOK.Caption("OK");
    btnOK.Action = [this] { btnOK_Action(); };
}

void UndefinedVoice::btnOK_Action()
{
    const int row = VoiceList.ListIndex();
    // With no row selected the dialog closes and the event keeps its value.
    if (row >= 0) {
        // The voice's number, not the row: the list is sorted by name.
        const int32_t voice = std::any_cast<int32_t>(VoiceList.CellTag(row, 0));
        SmfSetEventValue1(SeqId, EventId, std::to_string(voice).c_str());
    }
    Close();
}

UndefinedVoice& UndefinedVoice::ReadyFor(int32_t seqId, int32_t eventId, const std::string& name)
{
    // The target event is kept in the one shared dialog, so a second call replaces the first
    // request.
    UndefinedVoice& dialog = instance();
    dialog.lblMessage.Text("A multivoice with the name '" + name +
                           "' was found in the MIDI file but can not be found in the list of multivoices. "
                           "Please select a replacement from the list below.");
    dialog.EventId = eventId;
    dialog.SeqId = seqId;
    return dialog;
}

void UndefinedVoice::AskForReplacement(int32_t seqId, int32_t eventId, const std::string& name)
{
    ReadyFor(seqId, eventId, name).ShowModal();
}

void UndefinedVoice::Event_Open()
{
    zel::guard("UndefinedVoice.Open", [this] {
        for (int32_t voice = 0; voice < 500; ++voice) {
            const std::string name = GlobalStuff::MultiVoiceName(voice);
            // Voices whose names begin with ZZZ are left out, so even before sorting a row can
            // differ from its voice number.
            if (name.compare(0, 3, "ZZZ") == 0) continue;
            VoiceList.AddRow(name);
            // The tag must be stored as int32_t, because the any_cast in btnOK_Action throws on
            // any other type.
            VoiceList.CellTag(VoiceList.ListCount() - 1, 0, voice);
        }
        VoiceList.SortedColumn(0);
        VoiceList.SortAscending(true);
        VoiceList.Sort();
        // Selected after sorting, so the preset choice is the first name in the sorted list.
        if (VoiceList.ListCount() > 0) VoiceList.ListIndex(0);
    });
}
