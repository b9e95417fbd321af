// Every edition's bundle ships the faces its windows draw with, each with its licence, and the program's font code
// finds a face there for every family name the designs use.

#include "BundleFolder.h"

#include "platform/FontSetUp.h"

#include <QDir>
#include <QFile>
#include <QRawFont>
#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(BundleFonts, EveryEditionShipsItsFacesWithTheirLicences)
{
    for (const char* product : {"Varnolo v12.2", "Vortelan v1.0", "Lumetta v5.3", "Zelmora v3.1"}) {
        SCOPED_TRACE(product);
        const QDir fonts(bundletest::editionContents(product) + "Fonts");
        ASSERT_TRUE(fonts.exists()) << fonts.path().toStdString();
        std::set<std::string> families;
        int files = 0;
        for (const QString& name : fonts.entryList({"*.ttf", "*.otf"}, QDir::Files)) {
            const QRawFont face(fonts.filePath(name), 12);
            ASSERT_TRUE(face.isValid()) << name.toStdString();
            families.insert(face.familyName().toStdString());
            ++files;
        }
        EXPECT_EQ(files, 20);
        for (const char* design :
             {"Arial", "Courier New", "Courier", "Monaco", "System", "SmallSystem", "Comic Sans MS"})
            EXPECT_TRUE(families.count(plat::FontSetUp::face(design))) << design;
        for (const char* licence : {"LICENCE-Liberation.txt", "LICENCE-DejaVu.txt", "LICENCE-ComicNeue.txt"}) {
            QFile f(fonts.filePath(licence));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << licence;
            EXPECT_TRUE(f.readAll().contains("icense")) << licence;
        }
    }
}
