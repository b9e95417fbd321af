/*
 * Lays out one fixed notice and a Cancel button from the given size. The constructor sets no
 * title, because TitleForType is pure virtual and cannot be called there; ShowForType, opening and
 * activation each set it once the derived object exists.
 */
#include "bar_tools/ToolDialog.h"

#include "core/GlobalStuff.h"

ToolDialog::ToolDialog(int width, int height)
    : lblNotAvailable(this, "lblNotAvailable"), btnCancel(this, "btnCancel")
{
    Frame(FrameKind::MovableModal);
    Width(width);
    Height(height);
    lblNotAvailable.SetBounds(20, 20, width - 40, 20);
    lblNotAvailable.Text("This command is not available yet.");
    btnCancel.SetBounds(width - 100, height - 40, 80, 22);
    btnCancel.Caption("Cancel");
    btnCancel.Action = [this] { Close(); };
}

void ToolDialog::ApplyTitle()
{
    Title(TitleForType());
}

void ToolDialog::ShowForType()
{
    ApplyTitle();
    GlobalStuff::LogLine(1, TitleForType() + ": not available");
    ShowModal();
}

void ToolDialog::Event_Open()
{
    ApplyTitle();
}

void ToolDialog::Event_Close() {}

void ToolDialog::Event_Activate()
{
    ApplyTitle();
}
