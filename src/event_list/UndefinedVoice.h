#pragma once

#include "core/SingleWindow.h"

#include "platform/ListBox.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

// Offers a replacement for a multi voice that a MIDI file names but the voice list lacks. The opener sets
// lblMessage, EventId and SeqId and shows it modally; OK writes the chosen voice's number into the event.
class UndefinedVoice : public plat::Window, public zel::SingleWindow<UndefinedVoice>
{
  public:
    UndefinedVoice();

    plat::StaticText lblMessage;
    plat::ListBox VoiceList;
    plat::PushButton btnOK;

    int32_t EventId = 0;
    int32_t SeqId = 0;

    // Shows the dialog modally for event eventId of seqId, which names the missing multivoice `name`.
    static void AskForReplacement(int32_t seqId, int32_t eventId, const std::string& name);
    // The dialog made ready to ask for that event, not shown yet.
    static UndefinedVoice& ReadyFor(int32_t seqId, int32_t eventId, const std::string& name);

    void Event_Open() override;
    void btnOK_Action();
};
