/*
 * Draws the line, the swatch and the ticked list of the settings window. The list keeps no
 * separate array of ticks: a row's tick is a bool in the tag of its first cell, read when the row
 * is painted and flipped by a click within the box's width, while other clicks go to the base
 * list.
 */
#include "settings/SettingsControls.h"

#include "platform/Graphics.h"

#include <any>

namespace zel::settings {

Separator::Separator(plat::Window* window, std::string name) : plat::Canvas(window, std::move(name)) {}

void Separator::Event_Paint(plat::Graphics& g)
{
    // Grey above white gives an engraved line: a height of 20 puts the two at 10 and 11.
    const int y = g.Height() / 2;
    g.ForeColor(plat::RGB(128, 128, 128));
    g.DrawLine(0, y, g.Width() - 1, y);
    g.ForeColor(plat::RGB(255, 255, 255));
    g.DrawLine(0, y + 1, g.Width() - 1, y + 1);
    plat::Canvas::Event_Paint(g);
}

ColorSwatch::ColorSwatch(plat::Window* window, std::string name) : plat::RoundRectangle(window, std::move(name))
{
    CornerWidth(0);
    CornerHeight(0);
    BorderWidth(1);
    BorderColor(plat::RGB(0, 0, 0));
    FillColor(plat::RGB(255, 255, 255));
}

CheckListBox::CheckListBox(plat::Window* window, std::string name) : plat::ListBox(window, std::move(name)) {}

bool CheckListBox::CellCheck(int row) const
{
    const std::any tag = CellTag(row, 0);
    // The pointer form of any_cast gives null instead of throwing, so a row whose tag holds no
    // bool counts as unticked.
    const bool* checked = std::any_cast<bool>(&tag);
    return checked && *checked;
}

void CheckListBox::CellCheck(int row, bool checked)
{
    CellTag(row, 0, checked);
    Refresh();
}

void CheckListBox::ToggleCheck(int row)
{
    if (row < 0 || row >= ListCount()) return;
    CellCheck(row, !CellCheck(row));
    // The new tick is stored before the callback runs, so the callback can read it with CellCheck.
    if (CellAction) guarded([&] { CellAction(row, 0); });
}

bool CheckListBox::Event_CellClick(int row, int column, int x, int y)
{
    if (column == 0 && x < kBoxWidth) {
        ToggleCheck(row);
        return true;
    }
    return plat::ListBox::Event_CellClick(row, column, x, y);
}

bool CheckListBox::Event_CellTextPaint(plat::Graphics& g, int row, int column, int x, int y)
{
    if (column != 0) return plat::ListBox::Event_CellTextPaint(g, row, column, x, y);
    const int box = 12;
    const int top = (g.Height() - box) / 2;
    g.ForeColor(plat::RGB(255, 255, 255));
    g.FillRect(2, top, box, box);
    g.ForeColor(plat::RGB(0, 0, 0));
    g.DrawRect(2, top, box, box);
    if (CellCheck(row)) {
        g.DrawLine(4, top + 6, 7, top + 9);
        g.DrawLine(7, top + 9, 12, top + 3);
    }
    g.DrawString(Cell(row, 0), kBoxWidth + 2, y);
    return true;
}

} // namespace zel::settings
