// Every bundled song sheet compiles with its bundled style into an accompaniment that covers the whole song, and
// its last bars play to the end on the capture port.

#include "BundleFolder.h"

#include "songsheet/songsheet_test_support.h"

#include "core/GlobalStuff.h"
#include "documents/InstallList.h"
#include "engine/tqseq_testing.h"
#include "songsheet/SheetCompiler.h"
#include "songsheet/SongFile.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace {

class BundleSongPlays : public sheettest::SheetTest, public ::testing::WithParamInterface<std::string>
{
  protected:
    void TearDown() override
    {
        StopPlaying();
        TestCaptureClose();
        SheetTest::TearDown();
    }
};

int32_t notesCaptured()
{
    int32_t notes = 0;
    const int32_t n = TestCaptureCount();
    for (int32_t i = 0; i < n; ++i) {
        uint8_t bytes[8] = {};
        int32_t len = 0;
        int64_t due = 0, sent = 0;
        if (TestCaptureGet(i, bytes, sizeof bytes, &len, &due, &sent) == 0 && len == 3 && (bytes[0] & 0xF0) == 0x90 &&
            bytes[2] > 0)
            ++notes;
    }
    return notes;
}

// The bundled song file of that name, decoded (not a song file when it cannot be read).
zel::songfile::DecodedSongFile bundledSong(const std::string& name)
{
    QFile f(bundletest::contentsPath(QString::fromStdString("Songs/" + name)));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << name;
        return {};
    }
    const QByteArray bytes = f.readAll();
    return zel::songfile::decodeSongFile(std::string_view(bytes.constData(), bytes.size()));
}

} // namespace

TEST_P(BundleSongPlays, CompilesWithItsStyleAndPlaysToTheEnd)
{
    const std::string name = GetParam();
    const auto song = bundledSong(name);
    ASSERT_TRUE(song.isSongFile);
    ASSERT_TRUE(song.styleName && song.sheet && song.tempo);
    EXPECT_EQ(song.songType, 0) << "the bundled songs play structured";

    const std::string style =
        bundletest::contentsPath(QString::fromStdString("Styles/" + *song.styleName)).toStdString();
    const int32_t seq = 95;
    zel::sheet::SheetCompiler compiler(seq);
    compiler.Compile(*song.sheet, *song.tempo, style);
    GlobalStuff::LoadSequenceStyles(seq);
    ASSERT_FALSE(GlobalStuff::bStyleMissing) << style;
    ASSERT_GE(AccompCreateSequence(seq), 0);

    const auto chords = sheettest::eventsOf(seq, -2);
    ASSERT_GE(chords.size(), 8u) << "a whole song of chords";
    int32_t lastNoteTick = -1;
    for (const sheettest::Ev& e : sheettest::events(seq))
        if (e.status >= 0x90 && e.status <= 0x9F) lastNoteTick = std::max(lastNoteTick, e.tick);
    EXPECT_GE(lastNoteTick, chords.back().tick) << "the accompaniment reaches the last chord";

    int32_t num = 0, den = 0, division = 0;
    SmfGetTimesig(seq, &num, &den, &division);
    ASSERT_GT(num, 0);
    ASSERT_GT(division, 0);
    const int32_t ticksPerBar = num * division * 4 / den;
    const int32_t lastBar = chords.back().tick / ticksPerBar + 1;

    // The last two bars, quickly: they play and the player stops by itself at the end.
    SmfSetTempo(seq, 240);
    TestCaptureOpen();
    ASSERT_GE(SmfPlay(seq, std::max(1, lastBar - 1), lastBar, 0, 0, 0, 0), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (IsPlaying() == 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(IsPlaying(), 0) << "the song ends by itself";
    EXPECT_GT(notesCaptured(), 0);
}

namespace {

// The length of a style's section in the song's ticks; 0 when the style has no section of that name.
int32_t sectionTicks(const std::string& stylePath, const std::string& section, int32_t songDivision)
{
    QFile f(QString::fromStdString(stylePath));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = f.readAll();
    int32_t id = -1;
    if (StyleLoad(&id, bytes.constData(), -1, -1, "", static_cast<int32_t>(bytes.size())) < 0 || id < 0) return 0;
    int32_t num = 0, den = 0, division = 0;
    SmfGetTimesig(id + 100, &num, &den, &division);
    int32_t ticks = 0;
    for (int32_t p = 1; p <= 64 && ticks == 0; ++p) {
        int32_t part = p;
        char name[32] = {};
        StyleGetPartName(id, &part, name);
        if (part < 0) break;
        if (section != name) continue;
        int32_t offset = 0, length = 0;
        part = p;
        StyleGetPartBars(id, &part, &offset, &length);
        ticks = length * num * 4 * songDivision / std::max(1, den);
    }
    StyleClear(id);
    return ticks;
}

} // namespace

// Every intro of a bundled song is given its style section's whole length before the next part, and the song
// ends with its ending: the sheet's last bars are exactly the ending's bars, and the accompaniment's last notes
// sound in the ending's last bar.
TEST_P(BundleSongPlays, IntrosAndTheEndingPlayWhole)
{
    const std::string name = GetParam();
    const auto song = bundledSong(name);
    ASSERT_TRUE(song.isSongFile && song.styleName && song.sheet && song.tempo);

    const std::string style =
        bundletest::contentsPath(QString::fromStdString("Styles/" + *song.styleName)).toStdString();
    const int32_t seq = 95;
    zel::sheet::SheetCompiler compiler(seq);
    compiler.Compile(*song.sheet, *song.tempo, style);
    GlobalStuff::LoadSequenceStyles(seq);
    ASSERT_FALSE(GlobalStuff::bStyleMissing) << style;
    ASSERT_GE(AccompCreateSequence(seq), 0);

    // The song's bars as the accompaniment laid them out (a style in three takes the sheet's bars into three).
    int32_t num = 0, den = 0, division = 0;
    SmfGetTimesig(seq, &num, &den, &division);
    ASSERT_GT(den, 0);
    const int32_t songBar = num * division * 4 / den;
    const int32_t songEnd = (compiler.seqBar - 1) * songBar;

    const auto parts = sheettest::eventsOf(seq, -4);
    ASSERT_FALSE(parts.empty());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].text.rfind("Intro", 0) != 0) continue;
        const int32_t length = sectionTicks(style, parts[i].text, division);
        ASSERT_GT(length, 0) << parts[i].text;
        const int32_t next = i + 1 < parts.size() ? parts[i + 1].tick : songEnd;
        EXPECT_GE(next - parts[i].tick, length) << parts[i].text << " at tick " << parts[i].tick << " is cut short";
    }

    const sheettest::Ev& last = parts.back();
    ASSERT_EQ(last.text.rfind("Ending", 0), 0u) << "the song ends with its ending, not with " << last.text;
    const int32_t ending = sectionTicks(style, last.text, division);
    ASSERT_GT(ending, 0) << last.text;
    EXPECT_EQ(songEnd - last.tick, ending) << "the sheet's last bars are the whole " << last.text;

    int32_t lastNoteOn = -1;
    for (const sheettest::Ev& e : sheettest::events(seq))
        if (e.status >= 0x90 && e.status <= 0x9F && e.d2 > 0) lastNoteOn = std::max(lastNoteOn, e.tick);
    int32_t styleBar = songBar;
    {
        // The ending's last bar in the style's own meter.
        QFile sf(QString::fromStdString(style));
        ASSERT_TRUE(sf.open(QIODevice::ReadOnly));
        const QByteArray sb = sf.readAll();
        int32_t id = -1;
        ASSERT_GE(StyleLoad(&id, sb.constData(), -1, -1, "", static_cast<int32_t>(sb.size())), 0);
        int32_t sn = 0, sd = 0, sdiv = 0;
        SmfGetTimesig(id + 100, &sn, &sd, &sdiv);
        styleBar = sn * division * 4 / std::max(1, sd);
        StyleClear(id);
    }
    EXPECT_GE(lastNoteOn, last.tick + ending - styleBar)
        << "the accompaniment's last notes are in the ending's last bar";
    EXPECT_LT(lastNoteOn, last.tick + ending);
}

INSTANTIATE_TEST_SUITE_P(Bundle, BundleSongPlays, ::testing::ValuesIn(zel::docs::installedSongSheets()),
                         [](const auto& info) {
                             std::string s;
                             for (char c : info.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) s += c;
                             return s;
                         });
