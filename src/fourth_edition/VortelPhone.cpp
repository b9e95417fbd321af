#include "fourth_edition/VortelPhone.h"
#include "core/ViewRegistry.h"

#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"

VortelPhone::VortelPhone()
{
    Title("Vortelan");
    MenuBar(&MenuBar1());
}

void VortelPhone::Event_Open()
{
    GlobalStuff::WindowsOpen(1);
}

void VortelPhone::Event_Close()
{
    GlobalStuff::WindowsOpen(-1);
}

void VortelPhone::Event_Activate()
{
    GlobalStuff::SetWindow(zel::WindowCode::VortelPhone);
}

namespace {
const bool vortelPhoneViewRegistered = zel::registerView<VortelPhone>(zel::WindowCode::VortelPhone);
} // namespace
