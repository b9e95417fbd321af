// The chord finder of the unstructured mode: which words are chord names, the sheet read word by word, and
// the chords of chord-name lines taken one by one.

#include "WindowFixture.h"
#include "support/TestData.h"

#include "documents/Documents.h"

#include "songsheet/SheetChordFinder.h"
#include "songsheet/SheetText.h"

#include <QFile>

using zeltest::ZelTest;

namespace {

class ChordFinderTest : public ZelTest
{
  protected:
    // The window in unstructured mode with the sheet, scanning from its start.
    Zel& sheet(const std::string& text)
    {
        Zel& w = window();
        w.PopType.ListIndex(1);
        w.txtSong.Text(text);
        w.textPos = 0;
        w.textLen = 0;
        return w;
    }

    // What a caller does after each chord: the scan goes on after it.
    static std::string next(Zel& w)
    {
        // NextChord leaves textPos on the chord it found. Without this step the scan would meet
        // the same word again.
        w.textPos += w.textLen;
        return w.NextChord();
    }
};

} // namespace

TEST_F(ChordFinderTest, WhichWordsAreChordNames)
{
    Zel& w = window();
    // The root is a capital A to G with an optional sharp or flat. After the slash the bass may be
    // missing, as in "C/", but if given it is a capital note name too.
    for (const char* yes : {"C", "C#m7", "Bb", "Bbmaj7", "CMAJ7", "Cm7b5", "Am(9)", "C7sus4", "C69", "Cadd9", "C7(b9)",
                            "Dm/C", "C/Bb", "C/F#", "C/", "Cb", "Gdim", "Faug", "Ebm7(11)"})
        EXPECT_TRUE(w.NextChordCheck(yes)) << yes;
    // Words with a leading ".", "|" or "," fail, and this is what keeps lines with timing marks
    // out of the scan. "C/H" and "C/e" fail on the bass alone, while plausible names such as
    // "Csus2" are simply not in the accepted set.
    for (const char* no : {"c", "H", "/E", "C/e", "C77", "Csus2", "C5", "C11", "C13", "C+", ".C", "|G", ",Am", "",
                           "Title", "Am7b5b5", "C/H"})
        EXPECT_FALSE(w.NextChordCheck(no)) << no;
}

TEST_F(ChordFinderTest, WordsAreReadAcrossLineEnds)
{
    // Offsets: "ab" 0, "cd" 4, the carriage return 6, the tab 7, "ef" 8; the text is 10 characters
    // long.
    Zel& w = sheet("ab  cd\r\tef");
    EXPECT_EQ(w.NextChordWord(), "ab");
    EXPECT_EQ(w.textPos, 0);
    EXPECT_EQ(w.textLen, 2);
    w.textPos += w.textLen;
    EXPECT_EQ(w.NextChordWord(), "cd");
    EXPECT_EQ(w.textPos, 4);
    w.textPos += w.textLen;
    // An impossible value, so that the 6 read below must have been written by the call. It is the
    // offset of the carriage return, not of the first character after it.
    w.textLineStart = -1;
    EXPECT_EQ(w.NextChordWord(), "ef") << "a tab separates words as a blank does";
    EXPECT_EQ(w.textPos, 8);
    EXPECT_EQ(w.textLineStart, 6) << "the line after the line end is under test";
    EXPECT_TRUE(w.textChordLine);
    w.textPos += w.textLen;
    w.textChordLine = false;
    EXPECT_EQ(w.NextChordWord(), "");
    EXPECT_EQ(w.textLen, 2) << "the end of the text keeps the last length";
    EXPECT_GT(w.textPos, w.txtSong.Length());
}

TEST_F(ChordFinderTest, ASheetSteppedChordByChord)
{
    Zel& w = sheet("Title\rC   G\rla la la\rAm  F");
    w.bNoStart = true;
    struct Step
    {
        const char* chord;
        int32_t pos;
    };
    // "Title" takes offsets 0 to 4 and its carriage return 5, so C stands at 6; "la la la" fills
    // 12 to 19, which puts Am at 21.
    const Step steps[] = {{"C", 6}, {"G", 10}, {"Am", 21}, {"F", 25}};
    EXPECT_EQ(w.NextChord(), steps[0].chord);
    EXPECT_EQ(w.textPos, steps[0].pos);
    EXPECT_EQ(w.textLen, 1);
    for (std::size_t i = 1; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].chord);
        EXPECT_EQ(next(w), steps[i].chord);
        EXPECT_EQ(w.textPos, steps[i].pos);
        EXPECT_EQ(w.textLen, int32_t(std::string(steps[i].chord).size()));
    }
    EXPECT_EQ(next(w), "") << "no wrap-around at the end of the text";
    EXPECT_GE(w.textPos, w.txtSong.Length());
    EXPECT_EQ(next(w), "");
}

TEST_F(ChordFinderTest, TheRestOfTheStartingLineIsTakenWithoutTest)
{
    Zel& w = sheet("A day in the life\rC G");
    w.bNoStart = true;
    // "A" is a chord name although its line is lyrics: the line in which the scan starts is not
    // judged as a whole, only word by word.
    EXPECT_EQ(w.NextChord(), "A");
    EXPECT_EQ(w.textPos, 0);
    EXPECT_EQ(next(w), "C") << "the rest of the lyric line holds no chord name";
}

TEST_F(ChordFinderTest, LinesWithTimingMarksOrWordsArePassedOver)
{
    // "la C la" is passed over in spite of its C, because one word that is no chord name rules out
    // a whole line. The empty line does no harm, and blanks around names are ignored: D stands at
    // 24, after two blanks.
    Zel& w = sheet("intro\r.C  ,G\rla C la\r\r  D   G/B  \rEm");
    w.bNoStart = true;
    EXPECT_EQ(w.NextChord(), "D");
    EXPECT_EQ(w.textPos, 24);
    EXPECT_EQ(next(w), "G/B");
    EXPECT_EQ(next(w), "Em");
    EXPECT_EQ(next(w), "");
}

TEST_F(ChordFinderTest, WithNoStartNothingSounds)
{
    Zel& w = sheet("C G");
    w.chkAutoStart.Value(false);
    // With auto start off a chord would normally replace this text, so the unchanged "Am" shows
    // that bNoStart suppressed it.
    w.lblChord.Text("Am");
    w.bNoStart = true;
    EXPECT_EQ(w.NextChord(), "C");
    EXPECT_EQ(w.lblChord.Text(), "Am");
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_EQ(w.btnPlay.Caption(), "Play");
}

TEST_F(ChordFinderTest, WithoutAutoStartEachChordSoundsAndShows)
{
    Zel& w = sheet("Verse\rC  Am7\rla la\rF/A\r");
    w.chkAutoStart.Value(false);
    EXPECT_EQ(w.NextChord(), "C");
    EXPECT_EQ(w.lblChord.Text(), "C");
    EXPECT_EQ(next(w), "Am7");
    EXPECT_EQ(w.lblChord.Text(), "Am7");
    EXPECT_EQ(next(w), "F/A");
    EXPECT_EQ(w.lblChord.Text(), "F/A");
    EXPECT_EQ(next(w), "");
    EXPECT_EQ(w.lblChord.Text(), "") << "the end of the text ends the sounding chord";
    EXPECT_EQ(IsPlaying(), 0) << "nothing starts the accompaniment";
}

TEST_F(ChordFinderTest, WithAutoStartTheChordGoesToTheLiveArranger)
{
    Zel& w = sheet("C G");
    w.chkAutoStart.Value(true);
    w.lblChord.Text("");
    // Nonzero on purpose, so the reset to 0 can be seen.
    w.prevBar = 7;
    w.prevBeat = 3;
    EXPECT_EQ(w.NextChord(), "C");
    EXPECT_EQ(w.prevBar, 0) << "a chord that may start the accompaniment starts a new count";
    EXPECT_EQ(w.prevBeat, 0);
    // Either outcome is accepted here, started or not, but the button and the arranger's thread
    // must agree with what IsPlaying reports.
    if (IsPlaying() == 1) {
        EXPECT_EQ(w.btnPlay.Caption(), "Stop");
        EXPECT_TRUE(runUntil([&] { return running(*app().ZelPlayUnstructured); }));
    } else {
        EXPECT_EQ(w.btnPlay.Caption(), "Play");
        EXPECT_FALSE(running(*app().ZelPlayUnstructured));
    }
    EXPECT_EQ(w.lblChord.Text(), "") << "the live arranger's dashboard shows the chord, not the finder";
}

TEST_F(ChordFinderTest, TheEndOfTheTextActivatesNothing)
{
    Zel& w = sheet("");
    w.chkAutoStart.Value(true);
    w.prevBar = 4;
    EXPECT_EQ(w.NextChord(), "");
    EXPECT_EQ(w.prevBar, 4) << "the empty word at the end gives no note";
}

TEST_F(ChordFinderTest, AutoStartStartsTheAccompanimentAndInsertTimingMarksTheChord)
{
    ZEL_TESTDATA_OR_SKIP(sty, "styles/LingusFunk.S066.sty");
    const std::string style = homePath_ + "/LingusFunk.S066.sty";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sty), QString::fromStdString(style)));
    int32_t styleId = -2;
    GlobalStuff::LoadStyle(plat::FolderItem::FromPath(style), styleId, -1, -1, style);
    ASSERT_GE(styleId, 0);
    GlobalStuff::CurrentStyleId = styleId;
    TestCaptureOpen();
    Zel& w = sheet("Song\rC       G       Am\rla la");
    w.chkAutoStart.Value(true);
    w.chkInsertTiming.Value(true);
    w.prevBar = 9;
    w.prevBeat = 9;
    EXPECT_EQ(w.NextChord(), "C");
    EXPECT_EQ(IsPlaying(), 1) << "the chord starts the live accompaniment";
    EXPECT_EQ(w.btnPlay.Caption(), "Stop");
    EXPECT_TRUE(running(*app().ZelPlayUnstructured));
    EXPECT_FALSE(w.prevBar == 9 && w.prevBeat == 9) << "the count starts again with the accompaniment";
    // The marks are those of the bar and beat where the accompaniment stood (counted from 0).
    std::u32string expected = zel::sheet::toChars("Song\rC       G       Am\rla la");
    // Bar and beat depend on how far the accompaniment has run, so the expected text is built from
    // the position the window recorded. The insertion starts at 5, the offset of C after "Song\r",
    // and moves pos on by the marks it inserts.
    int32_t pos = 5, prevBar = 0, prevBeat = 0;
    zel::sheet::insertTimingMarks(expected, pos, 1, w.prevBar, w.prevBeat, prevBar, prevBeat, nullptr);
    const std::string text = w.txtSong.Text();
    EXPECT_EQ(text, zel::sheet::toUtf8(expected));
    EXPECT_EQ(text.substr(0, 6), "Song\r.");
    EXPECT_EQ(w.textPos, pos);
    EXPECT_EQ(text.substr(std::size_t(w.textPos), 1), "C") << "the chord's place follows the inserted marks";

    // The arranger's thread may still run when StopPlaying returns, so its end is awaited before
    // the capture is closed.
    StopPlaying();
    ASSERT_TRUE(runUntil([&] { return !running(*app().ZelPlayUnstructured); }));
    TestCaptureClose();
}
