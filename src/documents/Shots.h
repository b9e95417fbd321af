#pragma once

// The pieces the screenshot shots are made of (zel::shots::Shot, core/ViewRegistry.h): a view shown through its
// Window-menu item, with a song or a style loaded as the user loads one, and a dialog over its view. A window's
// folder makes its shots with them (ViewKind::addShots); the run itself is the program's (app/Screenshots.h).

#include "core/ViewRegistry.h"

#include <functional>
#include <string>
#include <vector>

namespace plat {
class Thread;
}

namespace zel::shots {

// The test data the shots load (relative to ZEL_SCREENSHOTS_DATA).
constexpr const char* kSong = "midi/mozart_aveverum.mid";
constexpr const char* kKaraokeSong = "midi/twinkle.kar";
constexpr const char* kStyle = "styles/LingusFunk.S066.sty";

// What the run found besides the pictures' own failures (a file a shot needs is missing); cleared before each shot.
std::vector<std::string>& problems();

// A file of the folder in ZEL_SCREENSHOTS_DATA (the shared test data). Without that folder "" and a note (the view
// is drawn without it); a file missing from it is a problem of the run ("").
std::string dataFile(const std::string& relative);

// The first file of the bundle in name order with the extension (a loop file only when there is no other).
std::string firstBundleFile(const std::string& extension);

// A view, shown as the user shows it: through the Window-menu item that offers it in an edition; closed afterwards
// when the shot opened it.
Shot view(std::string name, std::string menuItem, WindowCode code);

// The shot with a song of the test data loaded as the user loads one (File > Open, the dialog answered with the
// file); the song is put away afterwards.
Shot withSong(Shot shot, std::string file);

// The shot with the first song of the bundle loaded before its view is shown; the song is put away afterwards.
Shot withBundleSong(Shot shot);

// The shot with a style loaded as the current style (File > Open Style; `liveSlot`: the live window's Open Style)
// after its window is shown; the style is put away afterwards.
Shot withStyle(Shot shot, std::string file, bool liveSlot = false);

// Plays with `play` and holds the view's play display (`display`, a program thread) at the moment when `reached`
// holds: the picture then shows the play as it stands there in every run. When the display went past that moment
// between two looks (`passed`), the song is stopped and played again, up to three times. False when it was not
// held; the song plays on regardless until the shot's end resumes the display (`display.Resume()`) and stops it.
bool holdPlayAt(plat::Thread& display, const std::function<void()>& play, const std::function<bool()>& reached,
                const std::function<bool()>& passed);

// A dialog of a view, over that view (shown as its shot shows it); `open` shows the dialog without its modal loop.
Shot overView(std::string name, Shot viewShot, std::function<plat::Window*(plat::Window& view)> open);

} // namespace zel::shots
