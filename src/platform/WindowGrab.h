#pragma once

// Pictures of whole windows, as the screen would show them: for the program's screenshot run.

#include <memory>
#include <string>
#include <vector>

namespace plat {

class Picture;
class Window;

// Asks the shown window for a repaint and runs events until it has painted (the window or any of its controls);
// false when the window is not shown or has not painted within timeoutMs. On the UI thread, outside a
// cooperative thread.
bool WaitUntilPainted(Window& window, int timeoutMs);

// The window as it looks now, its menu bar included, rendered by the toolkit (also when it is covered or
// off the screen); an empty picture for a window that is not shown. Picture::Save writes it as PNG.
std::shared_ptr<Picture> GrabWindow(const Window& window);

// A text that does not fit its control's box at the control's font.
struct CutText
{
    std::string control; // the control's name; a list row adds " row R column C"
    std::string text;    // the text as the control holds it
    int needed = 0;      // pixels the text takes (width; height for a wrapped label)
    int available = 0;   // pixels the box gives it
};

// The texts of the window's shown labels, push buttons, check boxes, radio buttons, pop-up menus and list rows
// that do not fit their boxes (a label that wraps: by height). Controls out of the window are not checked, nor texts
// a list or canvas draws itself.
std::vector<CutText> CutTexts(const Window& window);

// A fault of a window's layout that a user sees, besides a cut text.
struct LayoutFault
{
    std::string control; // the control or menu item it concerns
    std::string what;    // what is wrong, in words
};

// The height from which rows that no shown control reaches, where a hidden control lies, are an empty band.
constexpr int kEmptyBandPixels = 40;

// The layout faults of a shown window: an empty band of kEmptyBandPixels or more between the controls of one area
// (the window's, a tab panel's page, a group box's) where the program hid a control (a form that hides a row and
// keeps the rows below in their place), and a menu item of its menu bar drawn as the text "-" or a separator drawn
// with a text.
std::vector<LayoutFault> LayoutFaults(const Window& window);

} // namespace plat
