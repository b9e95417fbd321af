#pragma once

// Pictures of whole windows, as the screen would show them: for the program's screenshot run.

#include <memory>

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

} // namespace plat
