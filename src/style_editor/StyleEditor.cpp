#include "style_editor/StyleEditor.h"
#include "core/ViewRegistry.h"

#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "engine/tqseq.h"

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
    txtEdit1.Visible(false);
    txtEdit1.KeyDown = [this](const std::string& key) {
        if (key.empty() || key[0] != 13)
            return false;
        txtEdit1.Visible(false);
        EventList.EditFinish();
        return true;
    };
    txtEdit1.LostFocus = [this] {
        StyleSetPart(0);
        EventList.EditFinish();
        StyleSetPart(PopPart.ListIndex() + 1);
    };
    EventList.EditWritten = [this](int32_t eventId) {
        EventList::AuditionEvent(EventList.ActiveSeqId(), eventId, AuditionDestination());
    };
}

int32_t StyleEditor::AuditionDestination()
{
    const int32_t track = EventList.SelectedChannel - 1;
    const int32_t destination = track == 1 ? 15 : track < 8 ? track + 8 : track;
    StyleTrackUpdate(GlobalStuff::CurrentStyleId, 0, track, 2, destination, 0, "");
    return destination;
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
