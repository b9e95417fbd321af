#pragma once

// The screenshot run: with ZEL_SCREENSHOTS=<folder> in the environment the program, once started, shows each
// window and dialog that its edition offers, one after the other, writes each as <folder>/<name>.png and quits.
// The exit code is 1 when a window could not be taken or was blank (a single colour), or a dialog came up.

#include "core/ViewRegistry.h"
#include "documents/Shots.h"

#include <functional>
#include <string>
#include <vector>

namespace plat {
class Window;
}

namespace zel::shots {

// Every window and dialog the run can take, in the order of the run: the views' shots by window code (each
// registered view adds its own, ViewKind::addShots), then the settings tabs and the dialogs.
const std::vector<Shot>& allShots();

// Takes one shot: shows the window, waits until it has painted, writes folder/<name>.png. "" when done,
// else why not; a blank window is still written.
std::string takeShot(const Shot& shot, const std::string& folder);

// Takes every offered shot into the folder (made when missing); the failures, each a line.
std::vector<std::string> takeShots(const std::vector<Shot>& shots, const std::string& folder);

// Called at the end of the start-up: with ZEL_SCREENSHOTS set, the run starts at the event loop's next turn and
// then quits the program.
void startIfAsked();

} // namespace zel::shots
