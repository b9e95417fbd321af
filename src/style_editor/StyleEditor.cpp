#include "style_editor/StyleEditor.h"
#include "core/ViewRegistry.h"

#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"

StyleEditor::StyleEditor()
    : txtEdit1(this, "txtEdit1"), PopupButton(this, "PopupButton"), EventListScrollBar(this, "EventListScrollBar"),
      EventList(this, "EventList"), PopPart(this, "PopPart")
{
    Name = "StyleEditor";
    Title("Style Editor - Untitled");
    MenuBar(&MenuBar1());
    PopupButton.SetBounds(0, 0, 22, 22);
    PopupButton.Caption("...");
    PopupButton.Visible(false);
    AddMenuHandlers();
}

void StyleEditor::Event_Open()
{
    GlobalStuff::WindowsOpen(1);
    GlobalStuff::CorrectBorders(this);
    EventListEditField = &txtEdit1;
    EventListPopupButton = &PopupButton;
    EventListScroll = &EventListScrollBar;
}

void StyleEditor::Event_Close()
{
    GlobalStuff::WindowsOpen(-1);
    EventListSpinWheel = nullptr;
}

void StyleEditor::Event_Activate()
{
    GlobalStuff::SetWindow(zel::WindowCode::StyleEditor);
}

void StyleEditor::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}

namespace {
const bool styleEditorViewRegistered = zel::registerView<StyleEditor>(zel::WindowCode::StyleEditor, {}, true);
} // namespace

void StyleEditor::Selected()
{
    EventList.ContainerWindow = zel::codeOf(zel::WindowCode::StyleEditor);
}

void StyleEditor::StyleFileChanged()
{
    const auto& file = GlobalStuff::OpenedStyleFile;
    Title("Style Editor - " + (file ? file->Name() : std::string("Untitled")));
}
