#pragma once

#include "core/CWindowWithItems.h"
#include "core/SingleWindow.h"

// The multi-voice definition window (window code 3); its editor arrives with the multi voices.
class MultiVoiceDefinition : public CWindowWithItems, public zel::SingleWindow<MultiVoiceDefinition>
{
public:
    MultiVoiceDefinition();
    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
};
