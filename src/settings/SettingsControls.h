#pragma once

// Small controls of the settings window: a separator line, a colour swatch, and a list box whose first
// column is a check box in every row.

#include "platform/Canvas.h"
#include "platform/ListBox.h"
#include "platform/RoundRectangle.h"

#include <functional>
#include <string>

namespace zel::settings {

// A horizontal separator line across the control's width.
class Separator : public plat::Canvas
{
  public:
    Separator(plat::Window* window, std::string name);
    void Event_Paint(plat::Graphics& g) override;
};

// A rectangle with a one-pixel black border whose fill shows a colour.
class ColorSwatch : public plat::RoundRectangle
{
  public:
    ColorSwatch(plat::Window* window, std::string name);
};

// A list box whose rows each carry a check box in front of their text. A click on the box ticks or
// unticks it and then runs CellAction(row, column).
class CheckListBox : public plat::ListBox
{
  public:
    CheckListBox(plat::Window* window, std::string name);

    bool CellCheck(int row) const;
    // Sets the tick from code; CellAction does not run.
    void CellCheck(int row, bool checked);
    // The user's toggle of a row's box: flips it and runs CellAction.
    void ToggleCheck(int row);

    std::function<void(int row, int column)> CellAction;

    bool Event_CellClick(int row, int column, int x, int y) override;
    bool Event_CellTextPaint(plat::Graphics& g, int row, int column, int x, int y) override;

    static constexpr int kBoxWidth = 18;
};

} // namespace zel::settings
