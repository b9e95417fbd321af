#pragma once

namespace plat {

// The toolkit's image format plugins (GIF, JPEG, icons) are loaded by the first image read whose format is not
// known from its name alone, often an icon of the toolkit's own (the menu bar's) while the first window is made.
// The toolkit loads them on a thread of its own once the application object exists, beside the rest of the
// start-up; a reader on the main thread that comes first simply shares the loading.
namespace ImageReaders {

// Starts the thread, unless it is running. Needs the application object.
void loadInBackground();

// Returns once the thread is done (at once when it is not running). Before the application object goes.
void wait();

} // namespace ImageReaders

} // namespace plat
