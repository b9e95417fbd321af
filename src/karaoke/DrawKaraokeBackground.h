#pragma once

#include <cstdint>
#include <string>

namespace plat {
class Canvas;
}

namespace GlobalStuff {

// The file name of karaoke wallpaper 1 to 8 in the bundle's Resources; "" for any other number.
std::string KaraokeWallpaperFile(int32_t wallpaper);

// Paints the karaoke background on a canvas named "Karaoke" (any other canvas is left as it is): the wallpaper
// of KaraokeWallpaper tiled from the top left corner, or a fill in KaraokeColorBackground when there is none.
void DrawKaraokeBackground(plat::Canvas& canvas);

} // namespace GlobalStuff
