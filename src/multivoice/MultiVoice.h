#pragma once

#include "core/CWindowWithItems.h"
#include "core/SingleWindow.h"

#include "platform/ListBox.h"
#include "platform/PushButton.h"

#include <cstdint>
#include <functional>
#include <string>

// The picker of the multi voice of a voice event: "none" and the named voices, sorted by name. A click writes
// the voice number into the event it was opened for and closes the picker; "Cancel" changes nothing.
class MultiVoice : public CWindowWithItems, public zel::SingleWindow<MultiVoice>
{
  public:
    MultiVoice();

    // The event the picker writes: its sequence (the song's or a style's) and id, and what shows the new value.
    struct Target
    {
        int32_t seqId = 0;
        int32_t eventId = 0;
        std::function<void()> afterWrite;
    };
    // Shows the picker modally for the event, with the last row whose trimmed text is `currentText` selected.
    static void pick(Target target, const std::string& currentText);

    plat::ListBox VoiceList;
    plat::PushButton btnCancel;
    Target target;

    bool VoiceList_CellClick(int32_t row, int32_t column);
    void btnCancel_Action();
    void Event_Open() override;
    // Selects every row whose trimmed text is `text`, one after the other (the last stays selected).
    void markRowsNamed(const std::string& text);
};
