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

} // namespace

TEST_P(BundleSongPlays, CompilesWithItsStyleAndPlaysToTheEnd)
{
    const std::string name = GetParam();
    QFile f(bundletest::contentsPath(QString::fromStdString("Songs/" + name)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    const QByteArray bytes = f.readAll();
    const auto song = zel::songfile::decodeSongFile(std::string_view(bytes.constData(), bytes.size()));
    ASSERT_TRUE(song.isSongFile);
    ASSERT_TRUE(song.styleName && song.sheet && song.tempo);
    EXPECT_EQ(song.songType, 0) << "the bundled songs play structured";

    const std::string style = bundletest::contentsPath(QString::fromStdString("Styles/" + *song.styleName)).toStdString();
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

INSTANTIATE_TEST_SUITE_P(Bundle, BundleSongPlays, ::testing::ValuesIn(zel::docs::installedSongSheets()),
                         [](const auto& info) {
                             std::string s;
                             for (char c : info.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) s += c;
                             return s;
                         });
