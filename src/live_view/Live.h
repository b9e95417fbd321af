#pragma once

#include "core/CWindowWithItems.h"
#include "core/SingleWindow.h"

// The live window (window code 4); its layouts and keys arrive with the live subsystems.
class Live : public CWindowWithItems, public zel::SingleWindow<Live>
{
public:
    Live();
    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
};
