/*
 * Exercises plat::Picture in memory, through image files and through its cache of named resources.
 * The helpers build the inputs: a two-coloured image, a hand-made GIF and a PNG header without
 * pixels. The file tests write into a temporary folder and read back through Picture::Open. The
 * resource tests share a fixture that points the static resource folder at a temporary one; they
 * recognise a cached picture by its pointer or by deleting its file first. Where the read-ahead
 * thread may log warnings, waitForPreloads() comes before the old message handler is put back.
 */
#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "support/BoundedThread.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

using plat::Color;
using plat::Picture;

namespace {

constexpr Color kPictureWhite(255, 255, 255);
constexpr Color kPictureRed(255, 0, 0);
constexpr Color kPictureBlue(0, 0, 255);
constexpr Color kPictureBlack(0, 0, 0);

// A short write counts as a failure too, so callers can assert that the whole input reached the
// file. The file is closed, and its buffer flushed, when f goes out of scope on return.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// 2 x 1 GIF: a red pixel, then a blue one.
QByteArray tinyGif()
{
    static const unsigned char bytes[] = {'G',  'I', 'F',  '8',  '9', 'a',  2, 0, 1, 0,
                                          0x80, 0,   0,                     // header, screen 2 x 1, 2-colour table
                                          0xFF, 0,   0,    0,    0,   0xFF, // red, blue
                                          0x2C, 0,   0,    0,    0,   2,    0, 1, 0, 0, // image 2 x 1
                                          2,    2,   0x44, 0x0A, 0,                     // LZW: clear, 0, 1, end
                                          0x3B};
    // The length is passed because the data holds zero bytes, and a plain C string would end at
    // the first of them.
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Bitwise CRC-32 with the reflected polynomial, as PNG uses for its chunks: it starts from all
// ones and returns the complement.
std::uint32_t crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        // The cast keeps bytes of 0x80 and above from being sign-extended into the upper 24 bits.
        crc ^= std::uint8_t(ch);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian32(std::uint32_t v)
{
    // 60000 is 0x0000EA60 and becomes 00 00 EA 60; the explicit length below keeps the leading
    // zeros from ending the array.
    const char b[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

// A well-formed PNG header announcing 60000 x 60000 pixels, with no image data after it.
QByteArray hugePngHeader()
{
    // The last five bytes contain zeros, so their length is given. With the two sizes they make 4
    // + 4 + 5 = 13, the chunk length written below; the type name counts toward the checksum but
    // not toward that length.
    const QByteArray ihdr =
        QByteArray("IHDR") + bigEndian32(60000) + bigEndian32(60000) + QByteArray("\x08\x06\0\0\0", 5);
    // The checksum matches, so the header cannot be turned away as damaged and the reader has to
    // face the announced size: 3.6 thousand million pixels, about 14.4 GB at four bytes each.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian32(13) + ihdr + bigEndian32(crc32(ihdr));
}

// A 16 x 8 test image: left half red, right half blue.
QImage halves()
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    return image;
}

// Compares channel by channel; a tolerance of 0 demands equal colours.
bool near(Color a, Color b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

} // namespace

TEST(Picture, NewPictureIsWhiteWithItsSize)
{
    Picture pic(7, 5);
    EXPECT_EQ(pic.Width(), 7);
    EXPECT_EQ(pic.Height(), 5);
    EXPECT_EQ(pic.Depth(), 32);
    EXPECT_FALSE(pic.Transparent());
    EXPECT_EQ(pic.Pixel(0, 0), kPictureWhite);
    // The last pixel of a 7 x 5 picture, which shows that the white fill reaches the far corner.
    EXPECT_EQ(pic.Pixel(6, 4), kPictureWhite);
}

TEST(Picture, PixelRoundTripAndBounds)
{
    Picture pic(4, 3);
    const Color c = plat::RGB(12, 200, 77);
    // Pixel() reads with two arguments and writes with three.
    pic.Pixel(3, 2, c);
    pic.Pixel(0, 0, kPictureBlack);
    EXPECT_EQ(pic.Pixel(3, 2), c);
    EXPECT_EQ(pic.Pixel(0, 0), kPictureBlack);
    EXPECT_EQ(pic.Pixel(1, 1), kPictureWhite);
    // Out of range: reads give black, writes do nothing.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {100000, 100000}}) {
        EXPECT_EQ(pic.Pixel(x, y), kPictureBlack) << x << "," << y;
        pic.Pixel(x, y, kPictureRed);
    }
    // Looks for a red write that landed somewhere else: in row order, the offset of (4, 0) in a
    // picture 4 wide is that of (0, 1).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_NE(pic.Pixel(x, y), kPictureRed);
}

TEST(Picture, EmptySizesGiveAnEmptyPicture)
{
    // One size of zero or less empties the picture in both directions: 0 x 5 reports a height of
    // 0, not 5.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 4}, {-1, -1}}) {
        Picture pic(w, h);
        EXPECT_EQ(pic.Width(), 0);
        EXPECT_EQ(pic.Height(), 0);
        EXPECT_EQ(pic.Pixel(0, 0), kPictureBlack);
        // Graphics() must give a surface even here, and drawing on it must do no harm.
        pic.Graphics().FillRect(0, 0, 5, 5);
        EXPECT_FALSE(pic.Save(QDir::tempPath().toStdString() + "/never-written.png"));
    }
}

TEST(Picture, GraphicsIsMadeOnceAndDrawsIntoThePicture)
{
    Picture pic(10, 10);
    plat::Graphics& g = pic.Graphics();
    EXPECT_EQ(&g, &pic.Graphics());
    EXPECT_EQ(g.Width(), 10);
    EXPECT_EQ(g.Height(), 10);
    g.ForeColor(kPictureRed);
    g.FillRect(2, 2, 3, 3);
    EXPECT_EQ(pic.Pixel(2, 2), kPictureRed);
    // The rectangle covers columns and rows 2 to 4, so this is the first pixel past its corner.
    EXPECT_EQ(pic.Pixel(5, 5), kPictureWhite);
}

TEST(Picture, OpensTheUsualFileFormats)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char* name;
        const char* format;
        int tolerance;
    };
    // JPEG is lossy; the others keep the colours.
    for (const Case& c : {Case{"a.bmp", "BMP", 0}, Case{"a.png", "PNG", 0}, Case{"a.jpg", "JPEG", 40}}) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(halves().save(path, c.format)) << c.name;
        auto pic = Picture::Open(path.toStdString());
        ASSERT_NE(pic, nullptr) << c.name;
        EXPECT_EQ(pic->Width(), 16);
        EXPECT_EQ(pic->Height(), 8);
        // Both samples lie away from the colour edge at x = 8, where JPEG smears the colours most.
        EXPECT_TRUE(near(pic->Pixel(2, 4), kPictureRed, c.tolerance)) << c.name;
        EXPECT_TRUE(near(pic->Pixel(13, 4), kPictureBlue, c.tolerance)) << c.name;
    }
    // Qt reads GIF but does not write it, so this input comes from fixed bytes.
    const QString gif = dir.filePath("a.gif");
    ASSERT_TRUE(writeBytes(gif, tinyGif()));
    auto pic = Picture::Open(gif.toStdString());
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->Width(), 2);
    EXPECT_EQ(pic->Height(), 1);
    EXPECT_EQ(pic->Pixel(0, 0), kPictureRed);
    EXPECT_EQ(pic->Pixel(1, 0), kPictureBlue);
}

TEST(Picture, FormatIsTakenFromTheContentNotTheName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("really-a-png.jpg");
    // The format argument overrides the suffix, which puts PNG data under a .jpg name.
    ASSERT_TRUE(halves().save(path, "PNG"));
    auto pic = Picture::Open(path.toStdString());
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->Pixel(13, 4), kPictureBlue);
}

TEST(Picture, BrokenOrMissingFilesGiveNull)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray png;
    {
        QFile out(dir.filePath("full.png"));
        ASSERT_TRUE(halves().save(out.fileName(), "PNG"));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        png = out.readAll();
    }
    QByteArray random(4096, '\0');
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    QRandomGenerator rng(1234);
    for (char& b : random)
        b = char(rng.bounded(256));
    // The first 16 bytes are the signature, the length of the first chunk and its type, so the
    // noise begins at the width.
    QByteArray fakeHeader = png.left(16) + random; // a PNG signature over noise

    // The cuts fall at different depths: 8 bytes leave the bare PNG signature, and 20 bytes of the
    // GIF end one byte past its colour table.
    const std::pair<const char*, QByteArray> cases[] = {
        {"truncated.png", png.left(png.size() / 2)},
        {"header-only.png", png.left(8)},
        {"random.png", random},
        {"noise.png", fakeHeader},
        {"empty.bmp", QByteArray()},
        {"truncated.gif", tinyGif().left(20)},
        {"huge.png", hugePngHeader()},
        {"text.jpg", QByteArray("this is not a picture\n")},
    };
    for (const auto& [name, bytes] : cases) {
        const QString path = dir.filePath(name);
        // The row without bytes is let through whatever the write reports.
        ASSERT_TRUE(writeBytes(path, bytes) || bytes.isEmpty()) << name;
        EXPECT_EQ(Picture::Open(path.toStdString()), nullptr) << name;
    }
    EXPECT_EQ(Picture::Open(dir.filePath("missing.png").toStdString()), nullptr);
    EXPECT_EQ(Picture::Open(dir.path().toStdString()), nullptr); // a folder
    EXPECT_EQ(Picture::Open(""), nullptr);
}

TEST(Picture, AlphaPicturesReadTheirColours)
{
    QTemporaryDir dir;
    QImage image(2, 1, QImage::Format_ARGB32);
    // Both pixels are fully opaque, so their colours must come back unchanged, without blending.
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 0, 255, 255));
    const QString path = dir.filePath("alpha.png");
    ASSERT_TRUE(image.save(path, "PNG"));
    auto pic = Picture::Open(path.toStdString());
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->Pixel(0, 0), kPictureRed);
    EXPECT_EQ(pic->Pixel(1, 0), kPictureBlue);
}

TEST(Picture, SavesAsPngAndReadsBack)
{
    QTemporaryDir dir;
    Picture pic(5, 4);
    pic.Pixel(1, 2, plat::RGB(10, 20, 30));
    const std::string path = dir.filePath("out.png").toStdString();
    ASSERT_TRUE(pic.Save(path));
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Looks at the file itself, since Open() would accept other formats as well and could not
    // prove that this is a PNG.
    EXPECT_TRUE(f.read(8).startsWith("\x89PNG"));
    auto back = Picture::Open(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width(), 5);
    EXPECT_EQ(back->Pixel(1, 2), plat::RGB(10, 20, 30));
    EXPECT_EQ(back->Pixel(0, 0), kPictureWhite);

    // Saving over an existing file replaces it; a folder that does not exist fails.
    pic.Pixel(1, 2, kPictureRed);
    ASSERT_TRUE(pic.Save(path));
    EXPECT_EQ(Picture::Open(path)->Pixel(1, 2), kPictureRed);
    EXPECT_FALSE(pic.Save(dir.filePath("no/such/folder/out.png").toStdString()));
}

class PictureResource : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        Picture::setResourceFolder(dir_.path().toStdString());
    }
    // The folder is static state of Picture, so it is reset here; otherwise the next test could
    // look in a folder that has been deleted.
    void TearDown() override { Picture::setResourceFolder(""); }

    // Static because Qt takes a plain function as message handler, which has no object to count
    // in. The count carries over between tests, so a test that uses it sets it to 0 first.
    static int warnings_;
    static void countWarnings(QtMsgType type, const QMessageLogContext&, const QString&)
    {
        if (type == QtWarningMsg) ++warnings_;
    }

    // GoogleTest builds a new fixture object for each test, so each one starts with an empty
    // folder.
    QTemporaryDir dir_;
};

int PictureResource::warnings_ = 0;

TEST_F(PictureResource, LoadedOnceAndShared)
{
    ASSERT_TRUE(halves().save(dir_.filePath("knob.bmp"), "BMP"));
    auto first = Picture::Resource("knob.bmp");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 16);
    // Marks the shared object: a picture read afresh would come back without the flag.
    first->Transparent(true);
    // Later uses get the same object, even after the file is gone.
    ASSERT_TRUE(QFile::remove(dir_.filePath("knob.bmp")));
    auto again = Picture::Resource("knob.bmp");
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->Transparent());
}

TEST_F(PictureResource, MissingResourceIsNullWithOneWarning)
{
    warnings_ = 0;
    QtMessageHandler old = qInstallMessageHandler(countWarnings);
    auto a = Picture::Resource("muteYes.bmp");
    auto b = Picture::Resource("muteYes.bmp");
    // This file exists but does not decode, which must be remembered as a failure just like a
    // missing file.
    ASSERT_TRUE(writeBytes(dir_.filePath("broken.png"), QByteArray("garbage")));
    auto c = Picture::Resource("broken.png");
    auto d = Picture::Resource("broken.png");
    qInstallMessageHandler(old);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(d, nullptr);
    // Four requests but two names, hence two warnings: the second request for a name repeats the
    // null without a message.
    EXPECT_EQ(warnings_, 2);
}

TEST_F(PictureResource, FolderDefaultsToTheBundleBesideTheProgram)
{
    Picture::setResourceFolder("");
    const std::string folder = Picture::resourceFolder();
    // The path in front depends on where the test program lies, so a part of the folder name is
    // checked.
    EXPECT_NE(folder.find("/Zelmora v3.1.app/Contents/Resources"), std::string::npos) << folder;
    Picture::setResourceFolder(dir_.path().toStdString());
    EXPECT_EQ(Picture::resourceFolder(), dir_.path().toStdString());
}

TEST_F(PictureResource, ChangingTheFolderReloads)
{
    QTemporaryDir other;
    QImage small(3, 3, QImage::Format_RGB32);
    small.fill(Qt::black);
    ASSERT_TRUE(halves().save(dir_.filePath("p.png"), "PNG"));
    ASSERT_TRUE(small.save(other.filePath("p.png"), "PNG"));
    // Brings p.png into the cache from the first folder. The width, 16 or 3, tells which file a
    // picture came from.
    EXPECT_EQ(Picture::Resource("p.png")->Width(), 16);
    Picture::setResourceFolder(other.path().toStdString());
    EXPECT_EQ(Picture::Resource("p.png")->Width(), 3);
}

// A resource read ahead is read on a thread of its own and found read when first asked for: the file may be gone
// by then.
TEST_F(PictureResource, APreloadedResourceIsFoundReadAtItsFirstUse)
{
    ASSERT_TRUE(halves().save(dir_.filePath("wall.jpg"), "PNG")); // the format comes from the content
    Picture::preloadResource("wall.jpg");
    // Without this wait the file could be removed before the thread has read it.
    Picture::waitForPreloads();
    ASSERT_TRUE(QFile::remove(dir_.filePath("wall.jpg")));
    const auto first = Picture::Resource("wall.jpg");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 16);
    EXPECT_EQ(first->Height(), 8);
    EXPECT_EQ(first->Pixel(2, 2), kPictureRed);
    EXPECT_EQ(first->Pixel(12, 2), kPictureBlue);
    EXPECT_EQ(Picture::Resource("wall.jpg"), first);
    // Asked for again ahead, it is not read again.
    Picture::preloadResource("wall.jpg");
    Picture::waitForPreloads();
    // The file is gone, so a second read would give null here instead of the same object.
    EXPECT_EQ(Picture::Resource("wall.jpg"), first);
}

// Asked for while it is read ahead (or before), a resource is read once: every use gets the same object.
TEST_F(PictureResource, AResourceAskedForWhileItIsReadAheadIsReadOnce)
{
    for (int i = 0; i < 8; ++i) {
        const std::string name = "tile" + std::to_string(i) + ".png";
        ASSERT_TRUE(halves().save(dir_.filePath(QString::fromStdString(name)), "PNG"));
        Picture::preloadResource(name);
        // There is no wait before this request, so each of the eight rounds may catch the read
        // ahead at a different point.
        const auto now = Picture::Resource(name);
        Picture::waitForPreloads();
        ASSERT_NE(now, nullptr) << name;
        EXPECT_EQ(now->Pixel(12, 7), kPictureBlue) << name;
        EXPECT_EQ(Picture::Resource(name), now) << name;
    }
}

TEST_F(PictureResource, AMissingResourceReadAheadIsNullWithOneWarning)
{
    warnings_ = 0;
    QtMessageHandler old = qInstallMessageHandler(countWarnings);
    Picture::preloadResource("lrock003.jpg");
    Picture::preloadResource(""); // no wallpaper: nothing to read
    // The thread may log its warning late, so the wait has to come before the old handler is put
    // back.
    Picture::waitForPreloads();
    const auto missing = Picture::Resource("lrock003.jpg");
    qInstallMessageHandler(old);
    EXPECT_EQ(missing, nullptr);
    // The read ahead and the later request share one message, and the empty name adds none.
    EXPECT_EQ(warnings_, 1);
}

// A resource asked for before the read-ahead thread got to it waits for that read: the thread reads it, and reports
// a missing one, once, however late it runs.
TEST_F(PictureResource, AResourceAskedForBeforeItsReadAheadBeginsIsReadByTheReadAhead)
{
    // Static so that the handler can reach them: a lambda with captures does not convert to the
    // function pointer Qt takes.
    static std::thread::id asking;
    static int onAskingThread = 0, elsewhere = 0;
    asking = std::this_thread::get_id();
    // Statics keep their values if the test is repeated in one process, so the counts start again
    // from 0 here.
    onAskingThread = elsewhere = 0;
    const QtMessageHandler old = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
        // Sorts the warnings by the thread that logs them, which shows where the read took place.
        if (type == QtWarningMsg) ++(std::this_thread::get_id() == asking ? onAskingThread : elsewhere);
    });
    ASSERT_TRUE(halves().save(dir_.filePath("there.png"), "PNG"));
    const std::vector<std::string> names = {"gone1.jpg", "gone2.jpg", "there.png", "gone3.jpg"};
    for (const std::string& name : names)
        Picture::preloadResource(name);
    std::vector<std::shared_ptr<Picture>> got;
    for (const std::string& name : names)
        got.push_back(Picture::Resource(name));
    Picture::waitForPreloads();
    qInstallMessageHandler(old);
    EXPECT_EQ(onAskingThread, 0);
    // One warning for each of the three gone names; there.png logs nothing.
    EXPECT_EQ(elsewhere, 3);
    EXPECT_EQ(got[0], nullptr);
    ASSERT_NE(got[2], nullptr);
    EXPECT_EQ(got[2]->Pixel(12, 7), kPictureBlue);
    EXPECT_EQ(Picture::Resource("there.png"), got[2]);
}

// Resources are read without the cache's lock: threads asking for the same ones at once (and a read ahead) each
// get the one object of each, read once.
TEST_F(PictureResource, ResourcesAskedForFromSeveralThreadsAtOnceAreReadOnceEach)
{
    constexpr int kNames = 6;
    constexpr int kThreads = 4;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) {
        names.push_back("shared" + std::to_string(i) + ".png");
        ASSERT_TRUE(halves().save(dir_.filePath(QString::fromStdString(names.back())), "PNG"));
    }
    // One name is also read ahead, so a request can run into a read that is already under way.
    Picture::preloadResource(names[kNames - 1]);
    // Sized before the threads start: each thread appends to an inner vector of its own, and the
    // outer one does not move meanwhile.
    std::vector<std::vector<std::shared_ptr<Picture>>> got(kThreads);
    // A deque builds the thread objects in place and does not move the earlier ones when it grows.
    std::deque<testsupport::BoundedThread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back("asks for the resources", [&, t] {
            // Each thread starts one name further on, so the names are asked for in different
            // orders: thread 3 takes 3, 4, 5, 0, 1, 2. This needs t captured by value, as the loop
            // outside goes on changing its own.
            for (int i = 0; i < kNames; ++i)
                got[t].push_back(Picture::Resource(names[(i + t) % kNames]));
        });
    // The threads fill got without a lock, so they must have ended before it is read below.
    for (testsupport::BoundedThread& t : threads)
        t.join();
    Picture::waitForPreloads();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kNames; ++i) {
            const auto& picture = got[t][i];
            ASSERT_NE(picture, nullptr);
            // Uses the same index as the thread did: t = 3 and i = 4 give 7 % 6 = 1, so
            // shared1.png.
            EXPECT_EQ(picture, Picture::Resource(names[(i + t) % kNames]));
            EXPECT_EQ(picture->Pixel(12, 7), kPictureBlue);
        }
}

// A folder set while a resource is read ahead (or after) is the one the resource comes from afterwards.
TEST_F(PictureResource, AResourceReadAheadFollowsAChangeOfFolder)
{
    QTemporaryDir other;
    QImage small(3, 3, QImage::Format_RGB32);
    small.fill(Qt::black);
    ASSERT_TRUE(small.save(other.filePath("p.png"), "PNG"));
    ASSERT_TRUE(halves().save(dir_.filePath("p.png"), "PNG"));
    // With the wait, a finished picture from the old folder must be dropped; without it, a read
    // still under way must not be kept under the name.
    for (const bool waitFirst : {true, false}) {
        SCOPED_TRACE(waitFirst ? "read ahead before the change" : "changed while read ahead");
        Picture::setResourceFolder(dir_.path().toStdString());
        Picture::preloadResource("p.png");
        if (waitFirst) Picture::waitForPreloads();
        Picture::setResourceFolder(other.path().toStdString());
        const auto picture = Picture::Resource("p.png");
        // Lets a late read from the old folder finish, so the last check would notice if it
        // replaced the cached picture.
        Picture::waitForPreloads();
        ASSERT_NE(picture, nullptr);
        // The picture in the other folder is 3 wide, the one in dir_ 16.
        EXPECT_EQ(picture->Width(), 3);
        EXPECT_EQ(Picture::Resource("p.png"), picture);
    }
}
