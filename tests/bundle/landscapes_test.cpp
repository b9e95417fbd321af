// The five landscapes behind the example songs' words: JPEG files of 800 x 600 pixels, each a picture of many
// colours and light and dark parts, no two alike.

#include "BundleTools.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(Landscapes, FiveDistinctColourfulJpegPicturesOfTheBackgroundSize)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto run = bundletest::runTool("make_landscapes", {folder.path()});
    ASSERT_TRUE(run.started) << bundletest::toolPath("make_landscapes").toStdString() << " is not built";
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    std::vector<QImage> pictures;
    for (int n = 1; n <= 5; ++n) {
        const QString path = folder.filePath(QString("Tenerife%1.jpg").arg(n));
        SCOPED_TRACE(path.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(3);
        EXPECT_EQ(head, QByteArray("\xFF\xD8\xFF", 3)) << "a JPEG file";
        f.close();
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        const QImage img = reader.read();
        ASSERT_FALSE(img.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(img.size(), QSize(800, 600));

        // Colours at 4 bits a channel, and the range of brightness.
        std::set<int> colours;
        // The limits start the wrong way round, so the first pixel sets both.
        int darkest = 255, brightest = 0;
        // Every third pixel of every third row is enough: 267 by 200 points, 53400 in all.
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) {
                const QRgb c = img.pixel(x, y);
                // Four bits a channel are packed into one number, so small differences from
                // compression do not count as new colours. Red 255, green 128, blue 0 gives 15, 8
                // and 0, packed as 3968 of 4096 possible values.
                colours.insert((qRed(c) >> 4) << 8 | (qGreen(c) >> 4) << 4 | (qBlue(c) >> 4));
                darkest = std::min(darkest, qGray(c));
                brightest = std::max(brightest, qGray(c));
            }
        EXPECT_GE(colours.size(), 60u) << "a picture, not a plain surface";
        EXPECT_GE(brightest - darkest, 120) << "light and dark parts";
        // The picture is compared with those stored so far and stored afterwards, so it does not
        // meet itself and each pair is compared once.
        for (const QImage& other : pictures)
            EXPECT_NE(img, other) << "each picture differs from the others";
        pictures.push_back(img);
    }
}

} // namespace
