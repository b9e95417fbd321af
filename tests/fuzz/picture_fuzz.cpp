// Fuzzes the picture reader with any file as a picture (the bundle's pictures are files from outside too):
// opening returns a picture or nothing, cleanly and within a bounded size; a picture read has a size, its
// pixels can be read, and it can be drawn, plainly and with white left out. A resource reads as the same file
// opened directly.

#include "FuzzSupport.h"
#include "QtFuzzSupport.h"

#include "platform/Graphics.h"
#include "platform/Picture.h"

#include <QImageReader>
#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace {
constexpr const char* kName = "picture_fuzz";
std::string folder;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    static QTemporaryDir dir(fuzz::scratchTemplate(kName));
    folder = dir.path().toStdString() + "/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = folder + "picture.bmp";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const std::shared_ptr<plat::Picture> picture = plat::Picture::Open(file);
    plat::Picture::setResourceFolder(folder); // empties the cache: the resource is read anew
    const std::shared_ptr<plat::Picture> resource = plat::Picture::Resource("picture.bmp");
    if (!picture != !resource) fuzz::failWith(kName, "a resource reads otherwise than the same file opened");
    if (!picture) return 0;
    const int w = picture->Width(), h = picture->Height();
    if (w < 1 || h < 1) fuzz::failWith(kName, "a picture was read without a size");
    if (resource->Width() != w || resource->Height() != h)
        fuzz::failWith(kName, "a resource has another size than the same file opened");
    // The reader's own bound on a picture's memory (Qt's allocation limit) holds.
    if (std::int64_t(w) * h * 4 > std::int64_t(QImageReader::allocationLimit()) << 20)
        fuzz::failWith(kName, "a picture larger than the reader's bound was read");
    (void)picture->Pixel(0, 0);
    (void)picture->Pixel(w - 1, h - 1);
    (void)picture->Pixel(w, h); // outside: black
    plat::Picture canvas(64, 48);
    canvas.Graphics().DrawPicture(picture, 3, 2);
    picture->Transparent(true);
    canvas.Graphics().DrawPicture(picture, 0, 0, 40, 30, 0, 0, w, h);
    return 0;
}
