// Building karaoke items from the song's lyric, text, chord and marker events.

#include "karaoke_test_support.h"
#include "support/TestData.h"

#include "core/Errors.h"
#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QImage>

#include <chrono>
#include <fstream>

using karaoketest::KaraokeTest;

namespace {

int countLines(const std::string& log, const std::string& part)
{
    int n = 0;
    for (const std::string& line : coretest::lines(log))
        if (line.find(part) != std::string::npos) ++n;
    return n;
}

// How often a line holding `part` was logged: each such line once, and a count line ("... (repeated N more
// times)", a text is written at most once a second) N times. The counts still held back are written first.
int timesLogged(const std::string& logPath, const std::string& part)
{
    GlobalStuff::FlushLog();
    int n = 0;
    const std::string repeated = " (repeated ";
    for (const std::string& line : coretest::lines(coretest::readFile(logPath))) {
        if (line.find(part) == std::string::npos) continue;
        const std::size_t at = line.rfind(repeated);
        n += at == std::string::npos ? 1 : std::stoi(line.substr(at + repeated.size()));
    }
    return n;
}

} // namespace

TEST_F(KaraokeTest, NewControlStartsEmpty)
{
    // A control of its own: the karaoke window lays its display out when it opens.
    plat::Window holder;
    Karaoke k(&holder, "Karaoke");
    EXPECT_EQ(k.TextCount, 0);
    EXPECT_EQ(k.CurrentText, -1);
    EXPECT_EQ(k.CurrentPicture, -1);
    EXPECT_EQ(k.Offset, 0);
    EXPECT_EQ(k.TextHeight, 0);
    EXPECT_EQ(k.KaraokeText.size(), 10001u);
    EXPECT_EQ(k.KaraokePictures.size(), 101u);
}

TEST_F(KaraokeTest, LyricsAndTextsAfterTickZeroBecomeItems)
{
    GlobalStuff::KaraokeMode = 0;
    text(0, "Before the song"); // tick 0: no item
    text(100, "@T Title");      // header: no item
    lyric(200, "Hel");
    lyric(300, "lo ");
    text(400, "world");
    chord(400, "C"); // chords are not shown in mode 0
    const int32_t id = lyric(500, "again");
    Karaoke& k = build();
    ASSERT_EQ(k.TextCount, 4);
    EXPECT_EQ(at(k, 0).Text, "Hel");
    EXPECT_EQ(at(k, 0).Ticks, 200);
    EXPECT_EQ(at(k, 0).Type, 5);
    EXPECT_EQ(at(k, 1).Text, "lo ");
    EXPECT_EQ(at(k, 2).Type, 1);
    EXPECT_EQ(at(k, 2).Chord, "");
    EXPECT_EQ(at(k, 3).TextEventId, id);
    EXPECT_EQ(at(k, 3).Height, k.TextHeight);
    EXPECT_GT(k.TextHeight, 0);
}

TEST_F(KaraokeTest, LyricAndTextAtTheSameTickShowOnce)
{
    for (bool lyricFirst : {true, false}) {
        SmfInit(0);
        if (lyricFirst) {
            lyric(480, "Hello");
            text(480, "Hello/");
        } else {
            text(480, "Hello/");
            lyric(480, "Hello");
        }
        Karaoke& k = build();
        ASSERT_EQ(k.TextCount, 1) << lyricFirst;
        EXPECT_EQ(at(k, 0).Text, "Hello");
        EXPECT_EQ(at(k, 0).LineFeed, 1);
    }
}

struct MarkCase
{
    int verseType;
    std::vector<std::string> texts;
    std::vector<std::string> expectTexts;
    std::vector<int> expectLineFeeds;
    std::vector<bool> expectVerse;
};

void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << "verse type " << c.verseType << ":";
    for (const std::string& t : c.texts)
        *os << " [" << t << "]";
}

class KaraokeMarks : public KaraokeTest, public ::testing::WithParamInterface<MarkCase>
{
};

TEST_P(KaraokeMarks, LineAndVerseMarks)
{
    const MarkCase& c = GetParam();
    GlobalStuff::KaraokeNewVerseType = c.verseType;
    int32_t tick = 100;
    for (const std::string& t : c.texts) {
        lyric(tick, t);
        tick += 100;
    }
    Karaoke& k = build();
    ASSERT_EQ(k.TextCount, int(c.expectTexts.size()));
    for (size_t i = 0; i < c.expectTexts.size(); ++i) {
        EXPECT_EQ(at(k, int(i)).Text, c.expectTexts[i]) << i;
        EXPECT_EQ(at(k, int(i)).LineFeed, c.expectLineFeeds[i]) << i;
        EXPECT_EQ(at(k, int(i)).NewVerse, c.expectVerse[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KaraokeMarks,
    ::testing::Values(
        MarkCase{0, {"a/", "b"}, {"a", "b"}, {1, 0}, {false, false}},
        MarkCase{0, {"a\r", "b"}, {"a", "b"}, {1, 0}, {false, false}},
        MarkCase{0, {"a//", "b"}, {"a", "b"}, {2, 0}, {false, false}},
        MarkCase{0, {"a///", "b"}, {"a/", "b"}, {2, 0}, {false, false}},
        MarkCase{0, {"a", "/b"}, {"a", "b"}, {1, 0}, {false, false}}, MarkCase{0, {"/b"}, {"b"}, {0}, {false}},
        // A mark before the word's closing blank ("are./ ") is taken; the blank stays.
        MarkCase{0, {"are./ ", "b"}, {"are. ", "b"}, {1, 0}, {false, false}},
        MarkCase{0, {"a// ", "b"}, {"a ", "b"}, {2, 0}, {false, false}},
        MarkCase{2, {"end/  "}, {"end  "}, {1}, {true}},
        // "\" is the verse mark: a first "\Once" makes an empty verse item, a later "\Twice" ends the verse before.
        MarkCase{
            1, {"\\Once", "more", "\\Twice"}, {"", "Once", "more", "Twice"}, {0, 0, 1, 0}, {true, false, true, false}},
        MarkCase{1, {"a/", "b\\"}, {"a", "b"}, {1, 1}, {false, true}},
        // "/" is the verse mark: every leading "/" makes an empty verse item; a trailing one ends its own verse.
        MarkCase{2, {"end/", "/next", "x\\"}, {"end", "", "next", "x"}, {1, 0, 0, 1}, {true, true, false, false}}));

TEST_F(KaraokeTest, EmptyVerseItemTicksAreThe9999Before)
{
    GlobalStuff::KaraokeNewVerseType = 2;
    lyric(20000, "/Verse");
    Karaoke& k = build();
    ASSERT_EQ(k.TextCount, 2);
    EXPECT_EQ(at(k, 0).Ticks, 20000 - 9999);
    EXPECT_TRUE(at(k, 0).NewVerse);
    EXPECT_EQ(at(k, 0).Type, 5);
    EXPECT_EQ(at(k, 0).TextEventId, 0);
}

TEST_F(KaraokeTest, LineMarkDoesNotCarryToAnotherEventType)
{
    text(100, "a");
    lyric(200, "/b");
    Karaoke& k = build();
    ASSERT_EQ(k.TextCount, 2);
    EXPECT_EQ(at(k, 0).LineFeed, 0);
    EXPECT_EQ(at(k, 1).Text, "b");
}

TEST_F(KaraokeTest, ChordModeMakesChordItemsOnly)
{
    GlobalStuff::KaraokeMode = 2;
    lyric(100, "la");
    const int32_t c = chord(100, "C");
    const int32_t g = chord(2000, "G");
    Karaoke& k = build();
    ASSERT_EQ(k.TextCount, 2);
    EXPECT_EQ(at(k, 0).Chord, "C ");
    EXPECT_EQ(at(k, 0).ChordEventId, c);
    EXPECT_EQ(at(k, 0).Text, "");
    EXPECT_EQ(at(k, 0).Type, 0);
    EXPECT_EQ(at(k, 1).Chord, "G ");
    EXPECT_EQ(at(k, 1).ChordEventId, g);
    EXPECT_EQ(at(k, 0).Height, k.TextHeight);
}

TEST_F(KaraokeTest, ChordJoinsTheSyllableByTheBeatRules)
{
    GlobalStuff::KaraokeMode = 3;
    // Beat 480. Previous item at 400, chord at 1000, lyric at 1200: 200 < 600 and 200 < 480: the lyric takes it.
    lyric(400, "One ");
    chord(1000, "Am");
    lyric(1200, "Hel");
    Karaoke& k = build();
    ASSERT_EQ(k.TextCount, 2);
    EXPECT_EQ(at(k, 1).Chord, "Am ");
    EXPECT_EQ(at(k, 0).Chord, "");
    EXPECT_EQ(k.TextHeight % 2, 0);

    // The lyric at 1480 instead: 480 is not below the beat, and the previous item is 600 before: a chord item.
    SmfInit(0);
    lyric(400, "One ");
    const int32_t am = chord(1000, "Am");
    const int32_t hel = lyric(1480, "Hel");
    build();
    ASSERT_EQ(k.TextCount, 3);
    EXPECT_EQ(at(k, 1).Chord, "Am ");
    EXPECT_EQ(at(k, 1).Text, "");
    EXPECT_EQ(at(k, 1).Ticks, 1000);
    EXPECT_EQ(at(k, 1).ChordEventId, am);
    EXPECT_EQ(at(k, 1).Type, 0);
    EXPECT_EQ(at(k, 2).Text, "Hel");
    EXPECT_EQ(at(k, 2).Type, 5);
    EXPECT_EQ(at(k, 2).TextEventId, hel);

    // Previous item at 700 (300 before the chord) and chordless: it takes the chord.
    SmfInit(0);
    lyric(700, "One ");
    chord(1000, "Am");
    lyric(1480, "Hel");
    build();
    ASSERT_EQ(k.TextCount, 2);
    EXPECT_EQ(at(k, 0).Chord, "Am ");

    // Two chords without a lyric between: the first joins the last item when close and chordless.
    SmfInit(0);
    lyric(700, "One ");
    chord(1000, "C");
    chord(1100, "G");
    build();
    ASSERT_EQ(k.TextCount, 2);
    EXPECT_EQ(at(k, 0).Chord, "C ");
    EXPECT_EQ(at(k, 1).Chord, "G "); // handed on at the end as a chord item (more than a beat after "One")
}

TEST_F(KaraokeTest, SyllablesOfOneWordGetHyphensInChordMode)
{
    GlobalStuff::KaraokeMode = 3;
    lyric(100, "Hel");
    lyric(200, "lo ");
    lyric(300, "world");
    lyric(400, " again");
    Karaoke& k = build();
    ASSERT_EQ(k.TextCount, 4);
    EXPECT_EQ(at(k, 0).Text, "Hel-");
    EXPECT_EQ(at(k, 1).Text, "lo ");
    EXPECT_EQ(at(k, 2).Text, "world"); // the next text begins with a blank
    EXPECT_EQ(at(k, 3).Text, " again");

    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::SongSheet);
    build();
    EXPECT_EQ(at(k, 0).Text, "Hel");

    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::None);
    GlobalStuff::KaraokeMode = 0;
    build();
    EXPECT_EQ(at(k, 0).Text, "Hel");
}

TEST_F(KaraokeTest, MarkerCommandsSetFontSizeAndModes)
{
    marker(0, "  FontSize:48");
    marker(0, "FONTNAME:Arial");
    marker(0, "subtitles:on");
    lyric(100, "la");
    build();
    EXPECT_EQ(GlobalStuff::KaraokeFontSize, 48);
    EXPECT_EQ(GlobalStuff::KaraokeFontName, "arial");
    EXPECT_TRUE(GlobalStuff::bSubtitles);

    SmfInit(0);
    marker(0, "fontname: Arial");
    marker(0, "fontsize:big");
    build();
    EXPECT_EQ(GlobalStuff::KaraokeFontName, " arial");
    EXPECT_EQ(GlobalStuff::KaraokeFontSize, 0);
    EXPECT_FALSE(GlobalStuff::bSubtitles); // from the user's setting again

    SmfInit(0);
    build();
    EXPECT_EQ(GlobalStuff::KaraokeFontName, "DejaVu Sans");
    EXPECT_EQ(GlobalStuff::KaraokeFontSize, 20);
}

TEST_F(KaraokeTest, UnicodeOffReadsLaterTextsAsSingleByteAndIsRestored)
{
    lyric(100, "caf\xC3\xA9 ");
    marker(150, "unicode:off");
    lyric(200, "caf\xE9");
    GlobalStuff::SaveUnicode = true;
    Karaoke& k = build();
    ASSERT_EQ(k.TextCount, 2);
    EXPECT_EQ(at(k, 0).Text, "caf\xC3\xA9 ");
    EXPECT_EQ(at(k, 1).Text, "caf\xC3\xA9"); // Windows ANSI é, shown as UTF-8
    EXPECT_TRUE(GlobalStuff::Unicode);
}

TEST_F(KaraokeTest, RightToLeftMarkerLastsUntilTheNextBuild)
{
    GlobalStuff::SaveRightToLeft = false;
    marker(0, "righttoleft:on");
    lyric(100, "la");
    build();
    EXPECT_TRUE(GlobalStuff::bRightToLeft);

    SmfInit(0);
    lyric(100, "la");
    build();
    EXPECT_FALSE(GlobalStuff::bRightToLeft);

    GlobalStuff::SaveRightToLeft = true;
    marker(50, "righttoleft:off");
    build();
    EXPECT_FALSE(GlobalStuff::bRightToLeft);
    SmfInit(0);
    build();
    EXPECT_TRUE(GlobalStuff::bRightToLeft);
}

namespace {

// A display whose item preparation fails at a chosen call.
class FailingKaraoke : public Karaoke
{
  public:
    using Karaoke::Karaoke;
    int failAt = -1;
    int calls = 0;
    void InitKaraokeTextNewText(int32_t index) override
    {
        if (calls++ == failAt) throw zel::OutOfBoundsException();
        Karaoke::InitKaraokeTextNewText(index);
    }
};

} // namespace

TEST_F(KaraokeTest, PaintLockReleasedAndSettingsRestoredAfterABuildError)
{
    const std::string log = openLog();
    GlobalStuff::SaveUnicode = true;
    GlobalStuff::SaveRightToLeft = false;
    marker(0, "unicode:off");
    marker(0, "righttoleft:on");
    lyric(100, "one");
    lyric(200, "two");
    plat::Window w;
    FailingKaraoke k(&w, "Karaoke");
    k.failAt = 1;
    k.InitKaraokeText(true, true);
    EXPECT_FALSE(k.bLock);
    EXPECT_TRUE(GlobalStuff::Unicode);
    EXPECT_TRUE(GlobalStuff::bRightToLeft); // the song asked for it
    EXPECT_EQ(k.TextCount, 1);
    EXPECT_EQ(countLines(coretest::readFile(log), "vrn.exe error in Karaoke.InitKaraokeText: OutOfBounds"), 1);
}

TEST_F(KaraokeTest, ShorterRebuildLeavesClearedRecords)
{
    lyric(100, "one");
    lyric(200, "two");
    lyric(300, "three");
    Karaoke& k = build();
    ASSERT_EQ(k.TextCount, 3);
    k.KaraokeText[2]->OnScreen = true;
    SmfInit(0);
    lyric(100, "solo");
    build();
    ASSERT_EQ(k.TextCount, 1);
    ASSERT_TRUE(k.KaraokeText[2]);
    EXPECT_EQ(at(k, 2).Text, "");
    EXPECT_EQ(at(k, 2).Ticks, 0);
    EXPECT_TRUE(at(k, 2).OnScreen); // kept until the next paint
}

TEST_F(KaraokeTest, TwentyThousandSyllablesShowTheFirstTenThousandWithOneLogLine)
{
    const std::string log = openLog();
    Karaoke& k = display(); // the window opens (and builds its display) before the song is loaded
    std::vector<Meta> song;
    for (int i = 0; i < 20000; ++i)
        song.push_back({100 + i * 10, 5, (i % 8 == 7) ? "la/" : "la "});
    loadSong(song);
    k.InitKaraokeText(true, true);
    EXPECT_EQ(k.TextCount, 10000);
    EXPECT_EQ(at(k, 9999).Ticks, 100 + 9999 * 10);
    EXPECT_FALSE(k.bLock);
    EXPECT_EQ(countLines(coretest::readFile(log), "more karaoke items than the display holds"), 1);

    // A chord-only song longer than the table, in mode 2: the table ends at its last slot.
    GlobalStuff::KaraokeMode = 2;
    std::vector<Meta> chords;
    for (int i = 0; i < 10100; ++i)
        chords.push_back({100 + i * 1000, 0x7F, chordC()});
    loadSong(chords);
    k.InitKaraokeText(true, true);
    EXPECT_EQ(k.TextCount, 10001);
    EXPECT_EQ(timesLogged(log, "more karaoke items than the display holds"), 2);
}

TEST_F(KaraokeTest, TenThousandSyllablesBuildAndLayOut)
{
    std::vector<Meta> song;
    for (int i = 0; i < 10000; ++i)
        song.push_back({100 + i * 10, 5, "s" + std::to_string(i) + ((i % 8 == 7) ? "/" : (i % 2 ? " " : ""))});
    loadSong(song);
    GlobalStuff::KaraokeMode = 3;
    Karaoke& k = display();
    k.InitKaraokeText(true, true); // bench/app_karaoke_bench times it
    ASSERT_EQ(k.TextCount, 10000);
    EXPECT_EQ(at(k, 0).Text, "s0-"); // every syllable differs: each is measured
    EXPECT_EQ(at(k, 9999).Top, 1249 * k.TextHeight);
}

TEST_F(KaraokeTest, TwinkleKaraokeFile)
{
    ZEL_TESTDATA_OR_SKIP(kar, "midi/twinkle.kar");
    const std::string bytes = coretest::readFile(kar);
    ASSERT_FALSE(bytes.empty());
    SmfLoad(0, bytes.data(), int32_t(bytes.size()));
    GlobalStuff::KaraokeNewVerseType = 1;
    Karaoke& k = build();
    ASSERT_GT(k.TextCount, 20);
    // The file opens with "\Twin": an empty verse item, then the syllables of the first line.
    EXPECT_EQ(at(k, 0).Text, "");
    EXPECT_TRUE(at(k, 0).NewVerse);
    EXPECT_EQ(at(k, 1).Text, "Twin");
    EXPECT_EQ(at(k, 2).Text, "kle, ");
    for (int i = 0; i < k.TextCount; ++i) {
        EXPECT_NE(at(k, i).Text.rfind('@', 0), 0u) << i; // no header text shown
        EXPECT_GT(at(k, i).Ticks, i == 0 ? -10000 : 0);
        if (i > 1) {
            EXPECT_GE(at(k, i).Ticks, at(k, i - 1).Ticks);
        }
    }
    int lineBreaks = 0;
    for (int i = 0; i < k.TextCount; ++i)
        lineBreaks += at(k, i).LineFeed;
    EXPECT_GT(lineBreaks, 3);
    // Line breaks lay the lines out one below the other.
    int lines = 0;
    for (int i = 1; i < k.TextCount; ++i)
        if (at(k, i).Top > at(k, i - 1).Top) ++lines;
    EXPECT_GE(lines, 3);
}

class KaraokePictures : public KaraokeTest
{
  protected:
    void SetUp() override
    {
        KaraokeTest::SetUp();
        folder_ = homePath_ + "/songs/";
        QDir().mkpath(QString::fromStdString(folder_));
        QImage img(4, 2, QImage::Format_RGB32);
        img.fill(Qt::red);
        img.save(QString::fromStdString(folder_ + "Stage 1.JPG"), "JPG");
        std::ofstream(folder_ + "fake.png") << "not a picture";
        std::ofstream(folder_ + "notes.txt") << "text";
        QDir().mkpath(QString::fromStdString(folder_ + "dir.png"));
        GlobalStuff::OpenedMidiFile = plat::FolderItem::FromPath(folder_ + "song.kar");
    }
    std::string folder_;
};

TEST_F(KaraokePictures, PictureMarkersLoadRegularPictureFilesOnly)
{
    const std::string log = openLog();
    display(); // the window opens (and builds its display) before the song has its markers
    marker(100, "Picture:Stage 1.JPG");
    marker(200, "picture:missing.jpg");
    marker(300, "picture:fake.png");
    marker(400, "picture:notes.txt");
    marker(500, "picture:dir.png");
    marker(600, "picture:" + folder_ + "Stage 1.JPG");
    marker(700, "picture:relative/Stage 1.JPG");
    Karaoke& k = build();
    ASSERT_EQ(k.PicturesCount, 2);
    EXPECT_EQ(k.KaraokePictures[0]->Ticks, 100);
    ASSERT_TRUE(k.KaraokePictures[0]->Pict);
    EXPECT_EQ(k.KaraokePictures[0]->Pict->Width(), 4);
    EXPECT_EQ(k.KaraokePictures[1]->Ticks, 600);
    EXPECT_FALSE(GlobalStuff::KaraokePicture);
    EXPECT_EQ(countLines(coretest::readFile(log), "ignored"), 5);

    GlobalStuff::OpenedMidiFile.reset(); // an untitled song has no folder for a bare name
    build();
    EXPECT_EQ(k.PicturesCount, 1);
}

TEST_F(KaraokePictures, MoreThanTheTableHoldsAreDropped)
{
    const std::string log = openLog();
    display(); // the window opens (and builds its display) before the song has its markers
    for (int i = 0; i < 110; ++i)
        marker(100 + i, "picture:Stage 1.JPG");
    Karaoke& k = build();
    EXPECT_EQ(k.PicturesCount, 101);
    EXPECT_EQ(countLines(coretest::readFile(log), "more picture changes"), 1);
}

namespace {

struct TextEvent
{
    int32_t id;
    int32_t tick;
    int32_t status;
    std::string text;
    bool operator==(const TextEvent&) const = default;
};

// The song's text, lyric, marker and chord events read one engine call at a time.
std::vector<TextEvent> textEventsOneByOne()
{
    std::vector<TextEvent> out;
    for (int32_t id = SmfGetNextEventId(0, 0); id != 0; id = SmfGetNextEventId(0, id)) {
        const int32_t status = SmfGetEventStatus(0, id);
        if (status != 1 && status != 5 && status != 6 && status != -2) continue;
        char buf[1024] = {};
        int32_t read = id;
        SmfGetEventValue1(0, &read, buf);
        out.push_back({id, SmfGetEventTicks(0, id), status, std::string(buf)});
    }
    return out;
}

// The same through the engine's walk, `batch` events a call.
std::vector<TextEvent> textEventsInBatches(int32_t batch)
{
    std::vector<TextEvent> out;
    std::vector<int32_t> ids(static_cast<size_t>(batch)), ticks(ids), statuses(ids);
    std::vector<char> text(1024);
    int32_t after = 0;
    do {
        int32_t last = -1;
        const int32_t n = SmfGetTextEvents(0, after, batch, ids.data(), ticks.data(), statuses.data(), text.data(),
                                           int32_t(text.size()), &last);
        std::size_t at = 0;
        for (int32_t i = 0; i < n; ++i) {
            const std::string value(text.data() + at);
            out.push_back({ids[size_t(i)], ticks[size_t(i)], statuses[size_t(i)], value});
            at += value.size() + 1;
        }
        EXPECT_TRUE(n > 0 || last == 0) << "a call that gives nothing ends the walk";
        after = last;
    } while (after != 0);
    return out;
}

} // namespace

// The engine's walk over the song's texts gives what the event-by-event walk gives, on the test data's real files
// and on a song whose texts fill the text buffer, in small and large batches.
TEST_F(KaraokeTest, TheEnginesTextWalkGivesWhatTheEventWalkGives)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi");
    std::vector<std::string> files;
    const QDir midi(QString::fromStdString(zeltest::testDataPath("midi")));
    for (const QString& name : midi.entryList({"*.mid", "*.kar"}, QDir::Files))
        files.push_back(midi.filePath(name).toStdString());
    files.push_back(""); // the made song
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        if (file.empty()) {
            std::vector<Meta> song;
            for (int i = 0; i < 300; ++i)
                song.push_back({i * 10,
                                i % 3 == 0   ? 5
                                : i % 3 == 1 ? 1
                                             : 6,
                                std::string(size_t(i % 2 ? 900 : 1), char('a' + i % 26))});
            song.push_back({4000, 0x7F, chordC()});
            song.push_back({4010, 5, std::string("cut\0here", 8)});
            loadSong(song);
        } else {
            const std::string bytes = coretest::readFile(file);
            ASSERT_GE(SmfLoad(0, bytes.data(), int32_t(bytes.size())), 0);
        }
        const std::vector<TextEvent> expected = textEventsOneByOne();
        EXPECT_EQ(textEventsInBatches(1), expected);
        EXPECT_EQ(textEventsInBatches(7), expected);
        EXPECT_EQ(textEventsInBatches(4096), expected);
    }
    ASSERT_GE(files.size(), 3u) << "the test data's MIDI files";
    // An unknown start gives nothing and ends the walk.
    int32_t id = 0, tick = 0, status = 0, last = 5;
    char text[1024];
    EXPECT_EQ(SmfGetTextEvents(0, 99999999, 1, &id, &tick, &status, text, 1024, &last), 0);
    EXPECT_EQ(last, 0);
}

// The display reads the song's texts from the engine once per song: a rebuild for a new size, or the window's
// activation, reads nothing again; an edit of the song does.
TEST_F(KaraokeTest, TheDisplayReadsTheSongOnceAndAgainOnlyWhenItChanged)
{
    std::vector<Meta> song;
    for (int i = 0; i < 50; ++i)
        song.push_back({100 + i * 10, 5, "la "});
    loadSong(song);
    Karaoke& k = shown();
    k.InitKaraokeText(true, true);
    const int32_t reads = k.SongTextReads();
    ASSERT_EQ(k.TextCount, 50);
    window().Width(window().Width() + 40);
    window().Event_Deactivate();
    window().Event_Activate();
    k.InitKaraokeText(true, true);
    EXPECT_EQ(k.SongTextReads(), reads);
    EXPECT_EQ(k.TextCount, 50);
    lyric(2000, "new ");
    window().Event_Activate();
    k.InitKaraokeText(true, true);
    EXPECT_EQ(k.SongTextReads(), reads + 1);
    EXPECT_EQ(k.TextCount, 51);
    EXPECT_EQ(at(k, 50).Text, "new ");
}

// A song with more lyrics than the display holds says so on the display once: not again at a rebuild of the same
// song nor after a File > Open that was cancelled, again for the next song loaded.
TEST_F(KaraokeTest, ASongCutShortIsToldOnce)
{
    std::vector<Meta> song;
    for (int i = 0; i < 10050; ++i)
        song.push_back({100 + i * 10, 5, "la "});
    loadSong(song);
    const std::string path = homePath_ + "/long.kar";
    ASSERT_TRUE(GlobalStuff::SaveMidiFile(plat::FolderItem::FromPath(path), 0));
    SmfInit(0);
    Karaoke& k = shown();
    EXPECT_EQ(k.Notice(), "");
    ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(path), 0));
    GlobalStuff::DisplaySequencerWindow(nullptr);
    EXPECT_EQ(k.Notice(), "This song has more lyrics than the display holds: only its first 10000 items are shown.");
    k.ClearNotice();
    window().Width(window().Width() + 40);
    k.InitKaraokeText(true, true);
    EXPECT_EQ(k.Notice(), "");
    plat::DialogScript::expectCancel();
    GlobalStuff::OpenMidiFile();
    EXPECT_EQ(k.TextCount, 10000);
    EXPECT_EQ(k.Notice(), "");
    ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(path), 0));
    GlobalStuff::DisplaySequencerWindow(nullptr);
    EXPECT_NE(k.Notice(), "");
}
