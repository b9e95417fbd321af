#pragma once

#include <string>

namespace plat {

// The system's font configuration (fontconfig: its configuration files and font caches) is read once per
// process, the first time a font is needed, and takes a good share of the start-up, as does the toolkit's list of
// the fonts made from it. The toolkit starts reading it on a thread of its own as the program starts; whatever may
// need the first font (a window being made, the first widget polished) waits for that thread first, so the
// configuration is never built twice and the rest of the start-up runs beside it.
namespace FontSetUp {

// Starts the thread, unless it is running. With a font folder (relative to the program's folder unless absolute),
// the thread first registers the program's own fonts from it (registerFonts).
void start(const std::string& fontFolder = {});

// Tells the thread that the application object exists: it then also makes the toolkit's font list. Until this,
// the thread waits after reading the configuration; a wait() first makes it skip the list.
void toolkitReady();

// Returns once the thread is done (at once when it is not running).
void wait();

// Makes the first widget polished from now on wait() first (nothing when the thread is not running). Needs the
// application object.
void waitAtFirstPolish();

// Whether the thread is running.
bool running();

// The configuration that was current when the thread ended (an FcConfig*); nullptr until a thread has ended.
void* configuration();

// The program's own fonts: adds every font file of `folder` (relative to the program's folder unless absolute) to
// the font configuration's application fonts, once per folder, and logs a line when the folder holds none. Before
// the toolkit's first font (it lists the fonts once); safe from any thread.
void registerFonts(const std::string& folder);

// Whether registerFonts found the program's faces.
bool programFontsRegistered();

// The family the program draws a design's family name with: "Arial" -> "Liberation Sans", "Courier New" and
// "Courier" -> "Liberation Mono", "Monaco" -> "DejaVu Sans Mono", "System" and "SmallSystem" -> "DejaVu Sans",
// "Comic Sans MS" -> "Comic Neue"; names compare as the font configuration compares them (case and blanks aside).
// Any other name is itself.
std::string face(const std::string& family);

// Makes the system face at 12 pixels the application's font, whatever the desktop's font is. Needs the application
// object; on the UI thread.
void useSystemFace();

} // namespace FontSetUp

} // namespace plat
