#pragma once

#include "platform/Color.h"

#include <cstdint>
#include <memory>
#include <string>

class QImage;

namespace plat {

class Graphics;

// A picture in memory: 32-bit pixels, its own drawing surface, per-pixel access.
// Pictures are shared through std::shared_ptr (a null pointer is the program's "no picture").
class Picture
{
  public:
    // A new picture, opaque white. A width or height below 1 (or one too large to allocate) gives an
    // empty picture: size 0 by 0, drawing on it does nothing.
    Picture(int width, int height);
    // A copy of an image (converted to 32 bits).
    explicit Picture(const QImage& image);
    ~Picture();

    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Loads a BMP, PNG, JPEG or GIF file (the first frame); null when the file is missing or unreadable.
    static std::shared_ptr<Picture> Open(const std::string& path);

    // A picture of the application bundle's Resources folder, by file name ("knob.bmp"). Loaded on its
    // first use and kept for the rest of the run; the same object is returned every time. A missing or
    // unreadable file gives null and one warning in the log.
    static std::shared_ptr<Picture> Resource(const std::string& name);
    // Reads a resource ahead on a thread of its own, for a window about to draw it: Resource then finds it read
    // (or waits for its reading). Nothing for an empty name.
    static void preloadResource(const std::string& name);
    // Returns once every resource asked to be read ahead is read. Needed before the application object goes.
    static void waitForPreloads();
    // The folder Resource reads from. Default: "<folder of the executable>/Zelmora v3.1.app/Contents/Resources/".
    // Setting it empties the cache.
    static void setResourceFolder(const std::string& path);
    static std::string resourceFolder();

    int Width() const;
    int Height() const;
    int Depth() const { return 32; }

    // When true, drawing this picture leaves the surface unchanged where the picture is white.
    bool Transparent() const { return transparent_; }
    void Transparent(bool t) { transparent_ = t; }

    // The colour of one pixel; black outside the picture. Setting a pixel outside the picture does nothing.
    Color Pixel(int x, int y) const;
    void Pixel(int x, int y, Color c);

    // The picture's own drawing surface; made on first use, valid while the picture lives.
    plat::Graphics& Graphics();

    // Whether every pixel has the same colour (true for an empty picture).
    bool IsUniform() const;

    // Writes the picture as a PNG file (through a temporary file); false on failure.
    bool Save(const std::string& path) const;

    // For the platform layer: the pixels. A caller that changes them directly calls touch() afterwards.
    QImage& image();
    const QImage& image() const;
    void touch() { ++revision_; }
    // The pixels to draw: with Transparent set, white turned fully transparent (cached until the next change).
    const QImage& drawable() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    bool transparent_ = false;
    std::uint64_t revision_ = 0;
};

} // namespace plat
