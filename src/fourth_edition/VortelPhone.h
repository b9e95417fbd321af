#pragma once

#include "core/ViewRegistry.h"
#include "core/SingleWindow.h"

#include "platform/Window.h"

// The loop and arrangement window of edition 2 (window code 10); its rows and loops arrive with that edition.
class VortelPhone : public plat::Window, public zel::SingleWindow<VortelPhone>, public zel::View
{
public:
    zel::WindowCode Code() const override { return zel::WindowCode::VortelPhone; }
    plat::Window& ViewWindow() override { return *this; }
    VortelPhone();
    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
};
