#pragma once

#include "core/ViewRegistry.h"
#include "core/CWindowWithItems.h"
#include "core/SingleWindow.h"

// The multi-voice definition window (window code 3); its editor arrives with the multi voices.
class MultiVoiceDefinition : public CWindowWithItems, public zel::SingleWindow<MultiVoiceDefinition>, public zel::View
{
public:
    zel::WindowCode Code() const override { return zel::WindowCode::MultiVoices; }
    plat::Window& ViewWindow() override { return *this; }
    MultiVoiceDefinition();
    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
};
