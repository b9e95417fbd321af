#pragma once

#include "core/SingleWindow.h"

#include "platform/PushButton.h"
#include "platform/RadioButton.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

// Changes the kind of the event under the cursor of the current window's event list: one option per kind,
// the present kind's switched on; a click on another retypes the event at once.
class EventType : public plat::Window, public zel::SingleWindow<EventType>
{
  public:
    EventType();

    plat::RadioButton optNote;
    plat::RadioButton optPatch;
    plat::RadioButton optController;
    plat::RadioButton optWheel;
    plat::RadioButton optKeyAft;
    plat::RadioButton optChanAft;
    plat::RadioButton optSysex;
    plat::RadioButton optTempo;
    plat::RadioButton OptTimesig;
    plat::RadioButton optLyrics;
    plat::RadioButton optText;
    plat::RadioButton optMarker;
    plat::RadioButton optCopyright;
    plat::RadioButton optChord;
    plat::RadioButton optStyle;
    plat::RadioButton optPart;
    plat::RadioButton optVoice;
    plat::RadioButton optMelody;
    plat::RadioButton optNoteGenerator;
    plat::PushButton btnCancel;

    bool bIgnoreClicks = true;
    int32_t channel = 0;

    void SetType();
    void btnCancel_Action();
    void Event_Open() override;
    bool Event_KeyDown(const std::string& key) override;

    // The option that stands for a status (channel bits included), nullptr for none.
    plat::RadioButton* OptionFor(int32_t status);
    // The status of the first option switched on, in the dialog's order; 0 for none.
    int32_t ChosenStatus() const;
};
