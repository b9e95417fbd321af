#include "multivoice/MultiVoiceDefinition.h"
#include "core/ViewRegistry.h"

#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"

MultiVoiceDefinition::MultiVoiceDefinition()
{
    Name = "MultiVoiceDefinition";
    Title("Multivoices");
    MenuBar(&MenuBar1());
}

void MultiVoiceDefinition::Event_Open()
{
    GlobalStuff::WindowsOpen(1);
    SetBounds(GlobalStuff::MultivoiceDefinitionLeft, GlobalStuff::MultivoiceDefinitionTop,
              GlobalStuff::MultivoiceDefinitionWidth, GlobalStuff::MultivoiceDefinitionHeight);
    GlobalStuff::CorrectBorders(this);
}

void MultiVoiceDefinition::Event_Close()
{
    GlobalStuff::WindowsOpen(-1);
}

void MultiVoiceDefinition::Event_Activate()
{
    GlobalStuff::SetWindow(zel::WindowCode::MultiVoices);
}

namespace {
const bool multiVoiceDefinitionViewRegistered = zel::registerView<MultiVoiceDefinition>(zel::WindowCode::MultiVoices);
} // namespace
