#pragma once

#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/EditField.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"
#include "platform/Window.h"

#include <cstdint>
#include <functional>

// The parameters of a note-generator event: type, interval, chance, note range, velocity and the variations it
// applies to. It opens on the event's values; OK writes them into the event.
class NoteGenerator : public plat::Window, public zel::SingleWindow<NoteGenerator>
{
  public:
    NoteGenerator();

    plat::StaticText StaticText1, StaticText2, StaticText5, StaticText4, StaticText3, StaticText6, StaticText7;
    PopUpMenuTq popType;
    PopUpMenuTq popInterval;
    PopUpMenuTq popChance;
    PopUpMenuTq popLowestNote;
    PopUpMenuTq popHighestNote;
    plat::EditField EditField1;
    PopUpMenuTq popHighestNote1; // the variations the generator applies to
    plat::PushButton btnOK;
    plat::PushButton btnCancel;

    // The generator's values as the event stores them: data 1 the lowest note, data 2 the highest, data 3 the
    // type, interval, chance, variations and velocity, four bits each but the velocity (bits 16 to 22).
    struct Values
    {
        int32_t type = 0, interval = 1, chance = 3, lowest = 36, highest = 96, velocity = 100, apply = 0;
    };
    static Values Unpack(int32_t data1, int32_t data2, int32_t data3);
    static void Pack(const Values& v, int32_t& data1, int32_t& data2, int32_t& data3);
    // The text the event list shows for the values ("Random, Beat, 50%, C2 to C7, velocity 100").
    static std::string Summary(const Values& v);

    // Edits event eventId of sequence seqId; `written` runs after OK has written it.
    void Edit(int32_t seqId, int32_t eventId, std::function<void()> written);
    Values Chosen() const;

    void Event_Open() override;
    void btnOK_Action();

  private:
    int32_t seqId_ = 0;
    int32_t eventId_ = 0;
    std::function<void()> written_;
};
