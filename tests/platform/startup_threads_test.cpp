#include "platform/FontSetUp.h"
#include "platform/ImageReaders.h"
#include "platform/Picture.h"
#include "platform/SideThread.h"
#include "platform/StaticText.h"
#include "platform/Window.h"
#include "ui_test_support.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

using uitest::RecordingApp;

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

// Each suite runs in a process of its own, where no font was asked for before its first test: there the thread
// really builds the configuration while the test goes on (and no image was read before ImageReaders' first test).

TEST(FontSetUp, AWindowMadeWhileTheConfigurationIsReadWaitsForItAndUsesIt)
{
    RecordingApp app;
    plat::FontSetUp::start(); // the toolkit is not said to be ready: the wait has the thread skip its font list
    plat::Window w;
    EXPECT_FALSE(plat::FontSetUp::running());
    ASSERT_NE(plat::FontSetUp::configuration(), nullptr);
    // The configuration the window's text is set with is the one the thread made current.
    plat::StaticText label(&w, "lblName");
    label.Text("Chord");
    const QFontInfo info(label.widget()->font());
    EXPECT_FALSE(info.family().isEmpty());
    EXPECT_GT(label.widget()->sizeHint().width(), 0);
    EXPECT_EQ(plat::FontSetUp::configuration(), static_cast<void*>(FcConfigGetCurrent()));
}

TEST(FontSetUp, WithTheToolkitReadyTheFirstWidgetPolishedWaitsForTheThread)
{
    plat::FontSetUp::start();
    plat::FontSetUp::toolkitReady(); // the thread makes the toolkit's font list too
    plat::FontSetUp::waitAtFirstPolish();
    QPushButton button("Play");
    button.show(); // polishes it
    EXPECT_FALSE(plat::FontSetUp::running());
    EXPECT_GT(button.sizeHint().width(), 0);
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
    EXPECT_EQ(plat::FontSetUp::configuration(), static_cast<void*>(FcConfigGetCurrent()));
}

TEST(FontSetUp, WaitingWithoutAThreadReturnsAtOnce)
{
    plat::FontSetUp::wait();
    plat::FontSetUp::toolkitReady();
    plat::FontSetUp::waitAtFirstPolish(); // no thread: nothing to watch
    EXPECT_FALSE(plat::FontSetUp::running());
    plat::Window w;
    EXPECT_FALSE(plat::FontSetUp::running());
}

// A program that ends while the thread runs, before any window, ends (the thread gives up the toolkit's list).
TEST(FontSetUp, AProgramEndingWhileTheThreadRunsEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            plat::FontSetUp::start();
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

namespace {

bool mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos) return true;
    return false;
}

} // namespace

TEST(ImageReaders, LoadedInTheBackgroundTheFormatPluginsAreInAndImagesRead)
{
    plat::ImageReaders::loadInBackground();
    plat::ImageReaders::wait();
    EXPECT_TRUE(mapped("imageformats/libqgif.so"));
    EXPECT_TRUE(mapped("imageformats/libqjpeg.so"));

    // 2 x 1 GIF: a red pixel, then a blue one; read by its content, as pictures are.
    static const unsigned char gif[] = {'G',  'I',  'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0xFF, 0,    0, 0,   0,
                                        0xFF, 0x2C, 0,   0,   0,   0,   2, 0, 1, 0, 0,    2, 2, 0x44, 0x0A, 0, 0x3B};
    QTemporaryDir dir;
    const QString path = dir.filePath("tiny.gif");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(gif), sizeof gif);
    }
    const auto picture = plat::Picture::Open(path.toStdString());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 2);
    EXPECT_EQ(picture->Height(), 1);
    // An icon of the toolkit's own, as the menu bar takes it.
    QPushButton button;
    const QIcon icon = button.style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_FALSE(icon.pixmap(16, 16).isNull());
}

TEST(ImageReaders, AReaderOnTheMainThreadWhileTheyLoadReadsAsWell)
{
    plat::ImageReaders::loadInBackground();
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QBuffer png;
    png.open(QIODevice::ReadWrite);
    ASSERT_TRUE(red.save(&png, "PNG"));
    png.seek(0);
    QImageReader reader(&png);
    EXPECT_EQ(reader.format(), "png");
    const QImage back = reader.read();
    plat::ImageReaders::wait();
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.pixelColor(2, 2), QColor(Qt::red));
}

namespace {

std::atomic<int> sideRuns{0};
cpu_set_t sideMask;

void recordSide()
{
    sched_getaffinity(0, sizeof sideMask, &sideMask);
    sideRuns.fetch_add(1);
}

} // namespace

// A side thread keeps off the processor its maker runs on, unless the maker may use that one alone.
TEST(SideThread, RunsItsWorkOffTheProcessorOfItsMakerWhereThereIsAnother)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    struct Case
    {
        const char* name;
        bool pinned; // the maker may use one processor only
    };
    for (const Case& c : {Case{"free", false}, Case{"pinned", true}}) {
        SCOPED_TRACE(c.name);
        if (!c.pinned && CPU_COUNT(&all) < 2) continue; // nothing to keep off on a one-processor machine
        cpu_set_t maker = all;
        const int here = sched_getcpu();
        ASSERT_GE(here, 0);
        if (c.pinned) {
            CPU_ZERO(&maker);
            CPU_SET(here, &maker);
            ASSERT_EQ(sched_setaffinity(0, sizeof maker, &maker), 0);
        }
        const int before = sideRuns.load();
        plat::SideThread side;
        side.start(recordSide);
        EXPECT_TRUE(side.joinable());
        side.join();
        EXPECT_FALSE(side.joinable());
        EXPECT_EQ(sideRuns.load(), before + 1);
        if (c.pinned) {
            EXPECT_EQ(CPU_COUNT(&sideMask), 1);
            EXPECT_TRUE(CPU_ISSET(here, &sideMask));
            ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        } else {
            // Every processor of the maker's but one: the one the maker was on when it started the thread.
            EXPECT_EQ(CPU_COUNT(&sideMask), CPU_COUNT(&all) - 1);
            int left = -1;
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &all) && !CPU_ISSET(cpu, &sideMask)) left = cpu;
            EXPECT_NE(left, -1);
        }
    }
    plat::SideThread unjoined;
    unjoined.start(recordSide); // the destructor waits for it
}
