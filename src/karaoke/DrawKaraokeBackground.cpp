/*
 * Fills the karaoke canvas with the chosen wallpaper, repeated as tiles, or with the plain
 * background colour when there is no usable picture. Canvases of another name are left untouched.
 */
#include "karaoke/DrawKaraokeBackground.h"

#include "core/GlobalStuff.h"
#include "karaoke/Karaoke.h"
#include "platform/Canvas.h"
#include "platform/Graphics.h"
#include "platform/Picture.h"

namespace GlobalStuff {

std::string KaraokeWallpaperFile(int32_t wallpaper)
{
    static const char* const files[] = {"lrock003.jpg", "lblue0077553563.jpg", "paper002.jpg", "beige051.gif",
                                        "music002.gif", "pearl.jpg",           "marb035.jpg",  "LichtMetaal.jpg"};
    // Choices count from 1, so 1 reads entry 0; any number outside 1 to 8 means no wallpaper.
    if (wallpaper < 1 || wallpaper > 8) return "";
    return files[wallpaper - 1];
}

void DrawKaraokeBackground(plat::Canvas& canvas)
{
    if (canvas.Name() != "Karaoke") return;
    plat::Graphics& g = canvas.Graphics();
    const int width = g.Width();
    const int height = g.Height();
    const std::string file = KaraokeWallpaperFile(KaraokeWallpaper);
    const std::shared_ptr<plat::Picture> tile = file.empty() ? nullptr : plat::Picture::Resource(file);
    // The size test matters because a zero width or height would keep the loops below from
    // advancing.
    if (tile && tile->Width() > 0 && tile->Height() > 0) {
        // Tiles start at the top left and may run past the edges: a width of 500 with 200-pixel
        // tiles draws at 0, 200 and 400.
        for (int y = 0; y < height; y += tile->Height()) {
            for (int x = 0; x < width; x += tile->Width()) {
                g.DrawPicture(tile, x, y);
                zel::karaoke::yieldSometimes();
            }
            zel::karaoke::yieldSometimes();
        }
        return;
    }
    // No wallpaper, or its picture is missing from the bundle: the plain colour.
    g.ForeColor(KaraokeColorBackground);
    g.FillRect(0, 0, width, height);
}

} // namespace GlobalStuff
