// The bundle holds exactly what the first start of the song player edition installs, and its karaoke song
// carries melody, lyrics and chords.

#include "BundleFolder.h"

#include "documents/InstallList.h"
#include "engine/tqseq.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Lists names directly in the folder, hidden ones included, but no subfolders. A folder that does
// not exist gives an empty set, so each file wanted there is then reported as missing.
std::set<std::string> filesIn(const QString& folder)
{
    std::set<std::string> out;
    for (const QString& n : QDir(bundletest::contentsPath(folder)).entryList(QDir::Files | QDir::Hidden))
        out.insert(n.toStdString());
    return out;
}

TEST(BundleContents, HoldsExactlyTheSongPlayersInstallList)
{
    const auto groups = zel::docs::installList(4, "zel.cfg", "");
    ASSERT_EQ(groups.size(), 3u);
    std::size_t listed = 0;
    for (const zel::docs::InstallGroup& g : groups) {
        SCOPED_TRACE(g.folder);
        const std::set<std::string> present = filesIn(QString::fromStdString(g.folder));
        // Compared in both directions: the first loop finds listed files the bundle lacks, the
        // second finds bundle files the list does not name.
        const std::set<std::string> wanted(g.files.begin(), g.files.end());
        listed += g.files.size();
        for (const std::string& name : g.files) {
            EXPECT_TRUE(present.count(name)) << g.folder << "/" << name << " is missing from the bundle";
        }
        for (const std::string& name : present)
            EXPECT_TRUE(wanted.count(name)) << g.folder << "/" << name << " is in the bundle but not installed";
    }
    // The total pins the list itself; without it, groups and folders that were both empty would
    // pass. It must change whenever a file is added to or dropped from the edition's list.
    EXPECT_EQ(listed, 69u);
    // Edition 4 installs no "MIDI files" folder: the bundle has none.
    EXPECT_FALSE(QDir(bundletest::contentsPath("MIDI files")).exists());
}

class BundleKaraokeSong : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ObjectsClose();
        ObjectsInit(4);
        QFile f(bundletest::contentsPath("Songs/Greensleeves.mid"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QByteArray bytes = f.readAll();
        ASSERT_GE(SmfLoad(0, bytes.constData(), static_cast<int32_t>(bytes.size())), 0);
    }
    void TearDown() override { ObjectsClose(); }

    // The id arrives by value, so the engine gets the address of a copy and the caller's id, which
    // drives the event loop, stays as it was.
    static std::string value1(int32_t id)
    {
        char buf[1024] = {};
        SmfGetEventValue1(0, &id, buf);
        return buf;
    }
};

TEST_F(BundleKaraokeSong, GreensleevesHasItsWordsChordsAndMelodyInTime)
{
    int32_t num = 0, den = 0, division = 0;
    SmfGetTimesig(0, &num, &den, &division);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(den, 4);

    std::string words;
    std::vector<std::string> chords;
    std::vector<int32_t> lyricTicks, melodyTicks;
    std::set<int> channels;
    int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
    // The id is handed back on each call to move on from that event; it starts at 0, and a 0 after
    // a call means there are no more events.
    for (SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3); id != 0;
         SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3)) {
        if (status == 5) {
            // Slash and backslash are the karaoke marks for a new line and a new page. Dropping
            // them lets a phrase match across line breaks: "/Alas, " and "my love, " join to
            // "Alas, my love, ".
            for (char c : value1(id))
                if (c != '/' && c != '\\') words += c;
            lyricTicks.push_back(tick);
        } else if (status == -2) {
            chords.push_back(value1(id));
        } else if (status >= 144 && status <= 159) {
            // 144 to 159 are note-on for channels 0 to 15, so 146 gives channel 2. Channel 0
            // carries the melody.
            channels.insert(status - 144);
            // Kept in event order: the binary_search below needs ascending ticks.
            if (status == 144) melodyTicks.push_back(tick);
        }
    }
    EXPECT_NE(words.find("Alas, my love, you do me wrong, to cast me off discourteously. "), std::string::npos)
        << words;
    EXPECT_NE(words.find("Greensleeves was all my joy, and Greensleeves was my delight. "), std::string::npos);
    EXPECT_NE(words.find("your love and good will for to have. "), std::string::npos);
    // Must be an ASSERT, since front() on an empty vector is undefined.
    ASSERT_GE(chords.size(), 40u);
    EXPECT_EQ(chords.front(), "Am");
    // The set folds repeats, so 40 or more chord events come down to these six names.
    EXPECT_EQ(std::set<std::string>(chords.begin(), chords.end()),
              (std::set<std::string>{"Am", "C", "G", "Em", "F", "E"}));
    // Every syllable starts with a melody note; melody, guitar, bass and strings all play.
    for (int32_t t : lyricTicks)
        EXPECT_TRUE(std::binary_search(melodyTicks.begin(), melodyTicks.end(), t)) << "syllable at tick " << t;
    EXPECT_EQ(channels, (std::set<int>{0, 1, 2, 3}));
}

} // namespace
