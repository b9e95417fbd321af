#include "BundleFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

QString helpFolder()
{
    return bundletest::contentsPath("help");
}

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// The href and src targets of a page.
QStringList links(const QString& html)
{
    QStringList out;
    static const QRegularExpression re(R"re((?:href|src)\s*=\s*"([^"]*)")re",
                                       QRegularExpression::CaseInsensitiveOption);
    for (auto it = re.globalMatch(html); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QStringList pages()
{
    return QDir(helpFolder()).entryList({"*.htm"}, QDir::Files, QDir::Name);
}

} // namespace

TEST(BundleHelp, IndexPageExistsWithATitle)
{
    const QString index = readText(helpFolder() + "/index.htm");
    ASSERT_FALSE(index.isEmpty()) << (helpFolder() + "/index.htm").toStdString();
    EXPECT_TRUE(index.contains("<title>")) << "index.htm has no title";
    EXPECT_TRUE(index.contains("Zelmora"));
}

TEST(BundleHelp, EveryLinkOfEveryPageLeadsToAFileOfTheHelpFolder)
{
    const QStringList all = pages();
    ASSERT_GE(all.size(), 2);
    int checked = 0;
    for (const QString& page : all) {
        const QString html = readText(helpFolder() + "/" + page);
        ASSERT_FALSE(html.isEmpty()) << page.toStdString();
        EXPECT_TRUE(html.contains("<title>")) << page.toStdString() << " has no title";
        for (const QString& link : links(html)) {
            const QUrl url(link);
            // The manual is read offline: no page leads out of the bundle.
            EXPECT_TRUE(url.scheme().isEmpty()) << page.toStdString() << ": " << link.toStdString();
            const QString target = url.path();
            if (target.isEmpty()) continue; // a jump inside the page
            EXPECT_FALSE(target.startsWith('/')) << page.toStdString() << ": " << link.toStdString();
            EXPECT_TRUE(QFileInfo::exists(helpFolder() + "/" + target))
                << page.toStdString() << " links to the missing " << target.toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(BundleHelp, EveryPageCanBeReachedFromTheIndex)
{
    std::set<QString> reached{"index.htm"};
    QStringList todo{"index.htm"};
    while (!todo.isEmpty()) {
        const QString page = todo.takeFirst();
        for (const QString& link : links(readText(helpFolder() + "/" + page))) {
            const QString target = QUrl(link).path();
            if (target.endsWith(".htm") && reached.insert(target).second) todo << target;
        }
    }
    for (const QString& page : pages())
        EXPECT_TRUE(reached.count(page)) << page.toStdString() << " is not linked from the manual";
}

TEST(BundleHelp, TopicsOfTheSongPlayerAreCovered)
{
    const QString sheet = readText(helpFolder() + "/songsheet.htm");
    for (const char* term : {"chord line", "{i}", "*t", "|", "Save Song"})
        EXPECT_TRUE(sheet.contains(term)) << term;
    EXPECT_TRUE(readText(helpFolder() + "/remote.htm").contains("4793"));
    EXPECT_TRUE(readText(helpFolder() + "/midiports.htm").contains("built-in synthesizer"));
    EXPECT_TRUE(readText(helpFolder() + "/playing.htm").contains("Unstructured"));
    EXPECT_TRUE(readText(helpFolder() + "/import.htm").contains("Import MIDI File"));
    EXPECT_TRUE(readText(helpFolder() + "/styles.htm").contains("Style"));
}
