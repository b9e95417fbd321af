// The style-wizard template file: its bytes, round trips, values that do not fit, damaged files, saving.

#include "core/GlobalStuff.h"
#include "style_tools/TemplateFile.h"
#include "style_tools/TemplateStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>

namespace {

using zel::tmpl::TemplateData;

// Makes a template whose records differ from row to row and reach the limits of a signed 16-bit
// field. From runs from -800 in row 0 to 700 in row 15, Velocity is -32768 or 32767, and each row
// has a single 16 in DestChan at its own index, so a shifted field or record shows up in a
// comparison.
TemplateData sampleTemplate(const std::string& path)
{
    TemplateData d;
    d.midiFile = path;
    for (int r = 0; r < 16; ++r) {
        CTemplatePart& p = d.parts[static_cast<std::size_t>(r)];
        p.From = r * 100 - 800;
        p.Length = r;
        p.Transposition = r % 2 ? -1 : 1;
        p.Effect = r % 4;
        p.Velocity = r % 3 ? 32767 : -32768;
        p.Repeats = r;
        for (int c = 0; c < 16; ++c)
            p.DestChan[static_cast<std::size_t>(c)] = c == r ? 16 : 0;
    }
    return d;
}

// Compares the song path as well as the 16 parts, despite the name.
bool sameParts(const TemplateData& a, const TemplateData& b)
{
    for (std::size_t r = 0; r < 16; ++r) {
        const CTemplatePart &p = a.parts[r], &q = b.parts[r];
        if (p.From != q.From || p.Length != q.Length || p.Transposition != q.Transposition || p.Effect != q.Effect ||
            p.Velocity != q.Velocity || p.Repeats != q.Repeats || p.DestChan != q.DestChan)
            return false;
    }
    return a.midiFile == b.midiFile;
}

TEST(TemplateFileTest, BytesAreTheLayoutAndComeBackUnchanged)
{
    // The last path has two letters of two UTF-8 bytes each. Its length counts bytes, so 9
    // characters are stored as 11 and the file has 706 + 11 = 717 bytes.
    for (const std::string& path :
         {std::string(), std::string("/m/song.mid"), std::string("/m/\xc3\xa4\xc3\xb6.mid")}) {
        SCOPED_TRACE(path);
        const TemplateData d = sampleTemplate(path);
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(zel::tmpl::encodeTemplate(d, bytes, error)) << error;
        ASSERT_EQ(bytes.size(), 706 + path.size());
        // The file opens with the path length, low byte first, and the path follows without a
        // terminator.
        EXPECT_EQ(bytes[0] | (bytes[1] << 8), int(path.size()));
        EXPECT_EQ(std::string(bytes.begin() + 2, bytes.begin() + 2 + long(path.size())), path);
        // Record 1 at 2 + L + 44: From -700 little-endian, then the fields in file order, DestChan last.
        const std::size_t r1 = 2 + path.size() + 44;
        // The cast to int16_t brings the sign back: -700 is stored as 0xFD44, which reads as 64836
        // before the cast. A record holds six 2-byte fields and 16 channels, 12 + 32 = 44 bytes.
        EXPECT_EQ(int16_t(bytes[r1] | (bytes[r1 + 1] << 8)), -700);
        EXPECT_EQ(int16_t(bytes[r1 + 4] | (bytes[r1 + 5] << 8)), -1);           // transposition
        EXPECT_EQ(int16_t(bytes[r1 + 12 + 2] | (bytes[r1 + 13 + 2] << 8)), 16); // DestChan(1)
        TemplateData back;
        ASSERT_TRUE(zel::tmpl::decodeTemplate(bytes.data(), bytes.size(), back, error)) << error;
        EXPECT_TRUE(sameParts(d, back));
    }
}

TEST(TemplateFileTest, ValuesOutside16BitsAreRefusedAtSave)
{
    struct Case
    {
        const char* label;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(TemplateData&);
    };
    // The limits are those of a signed 16-bit number: -32769 is one too low, and 65535 is refused
    // although it would fit an unsigned field. A path of 32768 bytes is one too long for its
    // length field.
    const Case cases[] = {
        {"From", [](TemplateData& d) { d.parts[3].From = 40000; }},
        {"Velocity", [](TemplateData& d) { d.parts[0].Velocity = -32769; }},
        {"Repeats", [](TemplateData& d) { d.parts[15].Repeats = 70000; }},
        {"channel", [](TemplateData& d) { d.parts[7].DestChan[15] = 65535; }},
        {"path", [](TemplateData& d) { d.midiFile = std::string(32768, 'a'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TemplateData d = sampleTemplate("/a.mid");
        c.spoil(d);
        // Filled beforehand to show that a refused encode leaves the caller's buffer as it was.
        std::vector<std::uint8_t> bytes = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(zel::tmpl::encodeTemplate(d, bytes, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    }
}

TEST(TemplateFileTest, DamagedFilesAreRefusedByTheirLength)
{
    std::vector<std::uint8_t> good;
    std::string error;
    ASSERT_TRUE(zel::tmpl::encodeTemplate(sampleTemplate("/x/y.mid"), good, error));
    struct Case
    {
        const char* label;
        std::vector<std::uint8_t> bytes;
    };
    // The good file has 706 + 8 = 714 bytes, and a file is accepted when its size matches its path
    // length exactly. Raising the length to 9 calls for 715 bytes, so the unchanged 714 no longer
    // fit.
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)});
    auto longer = good;
    longer.push_back(0);
    cases.push_back({"one byte more", longer});
    auto wrongLength = good;
    wrongLength[0] = static_cast<std::uint8_t>(wrongLength[0] + 1);
    cases.push_back({"path length too big", wrongLength});
    auto negative = good;
    // Sets the sign bit of the length: 0x8008 is -32760 as a signed 16-bit number.
    negative[1] = 0x80;
    cases.push_back({"negative path length", negative});
    const TemplateData before = sampleTemplate("/kept.mid");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts as a complete template, so any field written before the refusal would show in the
        // comparison.
        TemplateData out = before;
        std::string why;
        EXPECT_FALSE(zel::tmpl::decodeTemplate(c.bytes.data(), c.bytes.size(), out, why));
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(sameParts(out, before));
    }
}

TEST(TemplateFileTest, SaveWritesExactlyTheConfirmedNameAndReadsBack)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::string path = base + "/mine.tmp";
    const std::string other = base + "/mine";
    {
        // The name without its extension belongs to another file, whose 4 bytes must survive the
        // save. The stream is a temporary and closes at the end of the statement, so the content
        // is on disk before the save.
        std::ofstream(other) << "keep";
    }
    {
        std::ofstream(path) << std::string(2000, 'z');
    } // an older, longer file at the name
    // saveTemplateFile takes no template; it writes the current one, which therefore has to be set
    // first.
    zel::tmpl::setCurrentTemplate(sampleTemplate("/songs/a.mid"));
    std::string error;
    ASSERT_TRUE(zel::tmpl::saveTemplateFile(path, error)) << error;
    // 718 bytes, so nothing of the older 2000 remains behind the new content.
    EXPECT_EQ(QFile(QString::fromStdString(path)).size(), qint64(706 + 12));
    EXPECT_EQ(QFile(QString::fromStdString(other)).size(), 4);
    // The two names above and nothing else: the save leaves no helper file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // Clears the template in memory, so the values compared next must come from the file.
    zel::tmpl::setCurrentTemplate(TemplateData{});
    ASSERT_TRUE(zel::tmpl::readTemplateFile(path, error)) << error;
    EXPECT_TRUE(sameParts(zel::tmpl::currentTemplate(), sampleTemplate("/songs/a.mid")));

    // A value that does not fit: nothing is written, the file stays as it was.
    TemplateData bad = sampleTemplate("/songs/b.mid");
    // One above the largest signed 16-bit value.
    bad.parts[2].Length = 32768;
    zel::tmpl::setCurrentTemplate(bad);
    EXPECT_FALSE(zel::tmpl::saveTemplateFile(path, error));
    EXPECT_EQ(QFile(QString::fromStdString(path)).size(), qint64(706 + 12));
    // A damaged file leaves the template in memory alone.
    {
        // Two bytes of 0x01 give a path length of 0x0101 = 257, which calls for 706 + 257 = 963
        // bytes. The file has 800 and is refused.
        std::ofstream(other, std::ios::trunc) << std::string(800, '\x01');
    }
    EXPECT_FALSE(zel::tmpl::readTemplateFile(other, error));
    // The path set with the refused template is still there, so the failed read replaced nothing.
    EXPECT_EQ(GlobalStuff::TemplateMidiFile, "/songs/b.mid");
}

} // namespace
