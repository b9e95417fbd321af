#pragma once

#include "core/SingleWindow.h"

#include "platform/ListBox.h"
#include "platform/PushButton.h"
#include "platform/Window.h"

#include <cstdint>

// Picks the style part that the part event under the event list window's cursor names.
class Part : public plat::Window, public zel::SingleWindow<Part>
{
  public:
    Part();

    plat::ListBox PartList;
    plat::PushButton btnCancel;

    // The 19 part names in the order offered.
    static const char* const kPartNames[19];

    void PartList_CellClick(int32_t row, int32_t column);
    void btnCancel_Action();
    void Event_Open() override;
};
