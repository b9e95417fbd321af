/*
 * Checks the HTML manuals in the built bundles as plain files: pages are read as text, link
 * targets are picked out with a regular expression, and a walk from index.htm follows them. Some
 * tests use the single folder that contentsPath gives, others go through a table of editions and
 * look into the bundle of each product. The reading helper turns a file it cannot open into empty
 * text, so a test has to assert that a page is not empty before the absence of something in it
 * proves anything. The bundles must be built before these tests run.
 */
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

// One edition's manual: its bundle's product name and the short name its pages carry.
struct Manual
{
    const char* product;
    const char* name;
};

const Manual kManuals[] = {
    {"Varnolo v12.2", "Varnolo"},
    {"Vortelan v1.0", "Vortelan"},
    {"Lumetta v5.3", "Lumetta"},
    {"Zelmora v3.1", "Zelmora"},
};

// The folder name is joined on without a slash, so editionContents has to return a path that ends
// in one.
QString helpFolder(const Manual& m)
{
    return bundletest::editionContents(m.product) + "help";
}

QString helpFolder()
{
    return bundletest::contentsPath("help");
}

// A file that cannot be opened gives the same empty string as an empty page. Callers that depend
// on the page assert that the text is not empty.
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
    // Only values in double quotes are captured: href="a.htm" gives a.htm. The pattern itself
    // contains a closing bracket followed by a quote, which would end a plain raw string, hence
    // the delimiter "re".
    static const QRegularExpression re(R"re((?:href|src)\s*=\s*"([^"]*)")re",
                                       QRegularExpression::CaseInsensitiveOption);
    for (auto it = re.globalMatch(html); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QStringList pages(const QString& folder)
{
    // The filter covers the whole file name, so a file ending in .html is not listed, and
    // subfolders are not entered. The walks below test for the same .htm ending.
    return QDir(folder).entryList({"*.htm"}, QDir::Files, QDir::Name);
}

QStringList pages()
{
    return pages(helpFolder());
}

// The text of a page without its tags.
QString plainText(const QString& html)
{
    QString text = html;
    static const QRegularExpression tags("<[^>]*>");
    // Tags are replaced by nothing, not by a blank, so a phrase with one word in bold stays whole.
    // simplified() then joins phrases that the page source breaks over two lines.
    text.replace(tags, "");
    return text.simplified();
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
    // Counts the links whose file was looked up, so that the test fails instead of passing idly
    // when the pattern finds no link at all.
    int checked = 0;
    for (const QString& page : all) {
        const QString html = readText(helpFolder() + "/" + page);
        ASSERT_FALSE(html.isEmpty()) << page.toStdString();
        EXPECT_TRUE(html.contains("<title>")) << page.toStdString() << " has no title";
        for (const QString& link : links(html)) {
            const QUrl url(link);
            // The manual is read offline: no page leads out of the bundle.
            EXPECT_TRUE(url.scheme().isEmpty()) << page.toStdString() << ": " << link.toStdString();
            // path() drops the fragment: "playing.htm#next" gives "playing.htm", and "#next" gives
            // an empty path.
            const QString target = url.path();
            if (target.isEmpty()) continue; // a jump inside the page
            // The existence check alone would accept "/index.htm", since the folder is put before
            // it, though a browser would look for it at the root.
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
            // A page is marked when it is queued, not when it is read. insert().second is true
            // only the first time, so pages that link to each other do not keep the loop running.
            if (target.endsWith(".htm") && reached.insert(target).second) todo << target;
        }
    }
    for (const QString& page : pages())
        EXPECT_TRUE(reached.count(page)) << page.toStdString() << " is not linked from the manual";
}

TEST(BundleHelp, TopicsOfTheSongPlayerAreCovered)
{
    const QString sheet = readText(helpFolder() + "/songsheet.htm");
    // The raw page is searched here, tags included and with case respected, so each term must
    // stand unbroken in the HTML source.
    for (const char* term : {"chord line", "{i}", "*t", "|", "Save Song"})
        EXPECT_TRUE(sheet.contains(term)) << term;
    EXPECT_TRUE(readText(helpFolder() + "/remote.htm").contains("4793"));
    EXPECT_TRUE(readText(helpFolder() + "/midiports.htm").contains("built-in synthesizer"));
    EXPECT_TRUE(readText(helpFolder() + "/playing.htm").contains("Unstructured"));
    EXPECT_TRUE(readText(helpFolder() + "/import.htm").contains("Import MIDI File"));
    EXPECT_TRUE(readText(helpFolder() + "/styles.htm").contains("Style"));
}

TEST(BundleHelp, EachEditionHasItsOwnManual)
{
    for (const Manual& m : kManuals) {
        SCOPED_TRACE(m.product);
        const QString folder = helpFolder(m);
        ASSERT_TRUE(QDir(folder).exists()) << "the bundle " << m.product << " is not built";
        const QString index = readText(folder + "/index.htm");
        ASSERT_FALSE(index.isEmpty());
        EXPECT_TRUE(index.contains(QString("<title>Contents - %1 Help</title>").arg(m.name)));
        // Every page is reached from the index, every link leads to a page of the same manual, and no page
        // speaks of another edition.
        std::set<QString> reached{"index.htm"};
        QStringList todo{"index.htm"};
        while (!todo.isEmpty()) {
            const QString page = todo.takeFirst();
            const QString html = readText(folder + "/" + page);
            // Empty text would pass the check for other editions' names below, so an unreadable
            // page has to stop the test here.
            ASSERT_FALSE(html.isEmpty()) << page.toStdString();
            for (const QString& link : links(html)) {
                const QString target = QUrl(link).path();
                if (target.isEmpty()) continue;
                EXPECT_TRUE(QFileInfo::exists(folder + "/" + target))
                    << page.toStdString() << " links to the missing " << target.toStdString();
                if (target.endsWith(".htm") && reached.insert(target).second) todo << target;
            }
            for (const Manual& other : kManuals) {
                // One side is made a std::string so that the texts are compared and not the two
                // pointers.
                if (std::string(other.name) != m.name) {
                    EXPECT_FALSE(html.contains(other.name)) << page.toStdString() << " names " << other.name;
                }
            }
        }
        for (const QString& page : pages(folder))
            EXPECT_TRUE(reached.count(page)) << page.toStdString() << " is not linked from the manual";
    }
}

TEST(BundleHelp, EachManualDescribesItsEditionsWindows)
{
    struct Topic
    {
        const char* product;
        const char* page;
        std::vector<const char*> terms;
    };
    const Topic topics[] = {
        {"Varnolo v12.2", "live.htm", {"live window", "Right-click a key", "Style browser", "Record"}},
        {"Varnolo v12.2", "styleeditor.htm", {"style editor", "Variation:", "Mute", "Style Wizard", ".tmp"}},
        {"Varnolo v12.2", "karaoke.htm", {"Karaoke", "tapping"}},
        {"Vortelan v1.0", "loops.htm", {"chord sequence", "auto", "MIDI loop", "percussion", "record"}},
        {"Lumetta v5.3", "playlists.htm", {"playlist", "file browser", ".lst", "Full screen", "Pause"}},
        {"Lumetta v5.3", "lyrics.htm", {"tapping", "Words", "Lines", "Characters", "Undo"}},
        {"Lumetta v5.3", "remote.htm", {"4793", "karaoke player"}},
        {"Zelmora v3.1", "songsheet.htm", {"chord line", "{i}", "*t", "|", "Save Song"}},
        {"Zelmora v3.1", "playing.htm", {"Unstructured", "Next Chord"}},
    };
    for (const Topic& t : topics) {
        SCOPED_TRACE(std::string(t.product) + "/" + t.page);
        const QString folder = bundletest::editionContents(t.product) + "help";
        ASSERT_TRUE(QDir(folder).exists());
        // Unlike the song player's topics above, these are looked for without tags and regardless
        // of case, so a term may open a sentence or be partly in bold.
        const QString text = plainText(readText(folder + "/" + t.page));
        ASSERT_FALSE(text.isEmpty());
        for (const char* term : t.terms)
            EXPECT_TRUE(text.contains(term, Qt::CaseInsensitive)) << term;
    }
}

TEST(BundleHelp, ChordByChordStartsWithNextChordAsTheButtonsDo)
{
    // The button that starts the band in chord-by-chord play is Next Chord: Play starts it again only on a chord
    // found before.
    const QString text = plainText(readText(helpFolder() + "/playing.htm"));
    const qsizetype section = text.indexOf("chord by chord", 0, Qt::CaseInsensitive);
    ASSERT_GE(section, 0);
    // Everything from the first mention of the phrase to the end of the page is examined, so both
    // positions below count from that mention.
    const QString chordByChord = text.mid(section);
    const qsizetype firstNext = chordByChord.indexOf("Next Chord");
    const qsizetype firstPlay = chordByChord.indexOf("press Play");
    ASSERT_GE(firstNext, 0);
    // A page that does not say "press Play" after that point passes as well; only an earlier
    // mention than Next Chord fails.
    EXPECT_TRUE(firstPlay < 0 || firstPlay > firstNext) << chordByChord.toStdString();
    EXPECT_TRUE(chordByChord.contains("Play does nothing before Next Chord")) << chordByChord.toStdString();
}
