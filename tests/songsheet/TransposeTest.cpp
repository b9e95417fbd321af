// Structured transposition: chord names on chord lines move by semitones; nothing else of the sheet changes.
#include "songsheet_test_support.h"

#include "songsheet/SheetCompiler.h"
#include "songsheet/SheetTranspose.h"
#include "songsheet/Zel.h"

#include <QTest>

using zel::sheet::isChordName;
using zel::sheet::transposeSheet;

namespace {
class TransposeTest : public sheettest::SheetTest
{
};
} // namespace

TEST(TransposeChordNames, WhatReadsAsAChordName)
{
    for (const char* yes : {"C", "Am", "F#m7", "Bbmaj7", "CM7", "CMAJ7", "Cdim", "Caug", "Csus4", "Cadd9", "C7(b9)",
                            "Am7(11)", "C#m7b5", "C/G", "C/Bb", "D/F#", "EB", "Cm6", "C1+5"}) {
        EXPECT_TRUE(isChordName(yes)) << yes;
    }
    for (const char* no : {"", "Bridge", "Hello", "H", "c", "/G", "C/X", "C/g", "Cmm", "C77", "Gone", "A-", "{a}C"}) {
        EXPECT_FALSE(isChordName(no)) << no;
    }
}

TEST_F(TransposeTest, RootsMoveAsTheEngineNamesThem)
{
    struct Case
    {
        const char* sheet;
        int32_t delta;
        const char* expected;
    };
    const Case cases[] = {
        {".C|G|", 1, ".C#|Ab|"},
        {".B|", 1, ".C|"},
        {".C|", -1, ".B|"},
        {".Am7|Cmaj7|", 1, ".Bbm7|C#maj7|"},
        {".{a}C|", 1, ".{a}C#|"},
        {".{*t3}D|", 2, ".{*t3}E|"},
        {".am|", 1, ".Bbm|"},
        {".C, G|", 1, ".C#, Ab|"},
        {".Bridge|C|", 1, ".Bridge|C#|"},
        {".C G", 1, ".C# Ab"},
        {".C|G|", 12, ".C|G|"},
        {".C|G|", -13, ".B|F#|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        EXPECT_EQ(transposeSheet(c.sheet, c.delta), c.expected);
    }
}

TEST_F(TransposeTest, ASlashBassMovesWithTheRoot)
{
    EXPECT_EQ(transposeSheet(".C/G|", 2), ".D/A|");
    EXPECT_EQ(transposeSheet(".C/G |", 1), ".C#/Ab|");
    EXPECT_EQ(transposeSheet(".Am/C|", -2), ".Gm/Bb|");
}

// A longer name takes up the blanks after it, a shorter one gives blanks back: the bar and beat marks keep
// their columns over the lyrics wherever there is room; one blank stays between two words.
TEST_F(TransposeTest, ALongerOrShorterNameKeepsTheMarksInTheirColumns)
{
    struct Case
    {
        const char* sheet;
        int32_t delta;
        const char* moved;
    };
    const Case cases[] = {
        {".C  |G  |\rHello world", 1, ".C# |Ab |\rHello world"},
        {".C# |Ab |\rHello world", 1, ".D  |A  |\rHello world"},
        {".EB |", 1, ".E  |"},
        {".C#", 1, ".D"},
        {".D#7,,G7|", 1, ".E7 ,,Ab7|"},
        {".C G   |", 1, ".C# Ab |"},
        {".C   G |", 1, ".C#  Ab|"},
        // No room: the rest of the line moves, as little as it can.
        {".C|G|", 1, ".C#|Ab|"},
        {".C G |", 1, ".C# Ab|"},
        {".C|G  |", 1, ".C#|Ab|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        EXPECT_EQ(transposeSheet(c.sheet, c.delta), c.moved);
    }
}

// Each lyric word stays in its bar and beat whatever the transposition, where the chord line has room.
TEST_F(TransposeTest, LyricsStayInTheirBars)
{
    const std::string sheets[] = {
        ".C   |C   |G   |C   |\rOh   my   dar- ling",
        ".C  ,F  ,|G7  ,C  ,|\rOh  my  dar-ling, oh my dar- ling",
        ".Am   |Dm   |E7   |Am   |\rOh   my   dar- ling",
    };
    for (const std::string& sheet : sheets) {
        zel::sheet::SheetCompiler c(95);
        c.Compile(sheet, 120, "");
        const std::vector<sheettest::Ev> lyrics = sheettest::eventsOf(95, 5);
        ASSERT_FALSE(lyrics.empty());
        for (int32_t delta = -11; delta <= 11; ++delta) {
            SCOPED_TRACE(sheet + " by " + std::to_string(delta));
            const std::string moved = transposeSheet(sheet, delta);
            zel::sheet::SheetCompiler again(95);
            again.Compile(moved, 120, "");
            EXPECT_EQ(sheettest::eventsOf(95, 5), lyrics) << moved;
        }
    }
}

// Twelve steps one by one give back the sheet exactly where its names have room to grow.
TEST_F(TransposeTest, TwelveStepsGiveBackTheSheet)
{
    for (const std::string& sheet :
         {std::string(".D7 ,,G7 |C  |\r la la"), std::string(".C  |G  |Am |F  |\rHello world"),
          std::string(".{i}Bb/D  |F#m7b5, E7 |\r"), std::string(".C |G |\r.Am |F |"), std::string(".C# ,,Ab7 |Eb |")}) {
        for (const int32_t step : {1, -1}) {
            SCOPED_TRACE(sheet + (step > 0 ? " up" : " down"));
            std::string s = sheet;
            for (int i = 0; i < 12; ++i)
                s = transposeSheet(s, step);
            EXPECT_EQ(s, sheet);
        }
    }
}

TEST_F(TransposeTest, OnlyChordLinesChange)
{
    const std::string sheet = "Amazing Grace\r.G   |C   |\rA bad day\rText .C|G|\r\r";
    EXPECT_EQ(transposeSheet(sheet, 2), "Amazing Grace\r.A   |D   |\rA bad day\rText .C|G|\r\r");
    EXPECT_EQ(transposeSheet("", 1), "");
    EXPECT_EQ(transposeSheet(".Café olé|", 1), ".Café olé|") << "words that are no chords stay";
    EXPECT_EQ(transposeSheet(".É|C|\rÇa", 1), ".É|C#|\rÇa");
}

TEST_F(TransposeTest, TheButtonsTransposeTheWindowsSheet)
{
    Zel& w = Zel::instance();
    w.txtSong.Text(".C |G |\rla la");
    w.bPlayList = true;
    w.btnTransposeUp_Action();
    EXPECT_EQ(w.txtSong.Text(), ".C#|Ab|\rla la");
    EXPECT_FALSE(w.bPlayList) << "transposing ends a list play";
    w.btnTransposeDown_Action();
    EXPECT_EQ(w.txtSong.Text(), ".C |G |\rla la") << "back where it was";
    w.btnTransposeDown_Action();
    EXPECT_EQ(w.txtSong.Text(), ".B |F#|\rla la");
}

// "+" pressed some times and "-" as many (or the other way round) gives back the sheet as it was, column for
// column, also where a name had no room to grow and moved the rest of its line; an edit made in between is kept.
TEST_F(TransposeTest, ATranspositionAndItsInverseGiveBackTheSheet)
{
    Zel& w = Zel::instance();
    w.Show();
    const auto press = [&w](plat::PushButton& button, int times) {
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(button.widget(), Qt::LeftButton);
    };
    const std::string sheets[] = {
        ".A7sus4, A7|\rla  la la",
        ".C/G   |D/F# |Bb/D |Am7/G |\rOh   my   dar- ling",
        ".D7,,G7|C  ,F |Bbsus4,Bb|\rla  la la  la la",
        ".Asus4 |Dsus4 ,D |Esus4, E7|\rShe'll be com-ing round",
        ".C|G|Am|F|\r",
        ".F#m7b5|B7|Em|\rla la la",
        ".{i}Bb/D  |F#m7b5, E7 |\r.Ab |Db, Eb |\rla la",
    };
    for (const std::string& sheet : sheets) {
        for (const int times : {1, 2, 5, 11}) {
            for (const bool upFirst : {true, false}) {
                SCOPED_TRACE(sheet + (upFirst ? " up and down " : " down and up ") + std::to_string(times));
                w.txtSong.Text(sheet);
                press(upFirst ? w.btnTransposeUp : w.btnTransposeDown, times);
                EXPECT_NE(w.txtSong.Text(), sheet);
                press(upFirst ? w.btnTransposeDown : w.btnTransposeUp, times);
                EXPECT_EQ(w.txtSong.Text(), sheet);
            }
        }
    }
    // The user's change between two transpositions stays: the next one starts from the sheet as it now is.
    w.txtSong.Text(".A7sus4, A7|\rla  la la");
    press(w.btnTransposeUp, 1);
    const std::string edited = w.txtSong.Text() + "\rla";
    w.txtSong.Text(edited);
    press(w.btnTransposeDown, 1);
    EXPECT_EQ(w.txtSong.Text(), zel::sheet::transposeSheet(edited, -1));
}

TEST_F(TransposeTest, AnUnstructuredSheetIsTransposedChordByChord)
{
    Zel& w = Zel::instance();
    w.txtSong.Text(".C|G|");
    w.PopType.ListIndex(1);
    w.Transpose(1);
    EXPECT_EQ(w.txtSong.Text(), ".C|G|") << "a structured chord line is no chord-name line";
    w.txtSong.Text("C G Am");
    w.Transpose(1);
    EXPECT_EQ(w.txtSong.Text(), "C# Ab Bbm");
}

// --- Unstructured songs: the chord finder visits each chord name and its root moves ---

namespace {
class UnstructuredTransposeTest : public sheettest::SheetTest
{
  protected:
    static std::string note(int32_t n)
    {
        std::array<char, 512> name{};
        ChordNoteA(n, name.data());
        return name.data();
    }
    std::string transposed(const std::string& sheet, int32_t delta)
    {
        Zel& w = Zel::instance();
        w.PopType.ListIndex(1);
        w.txtSong.Text(sheet);
        w.Transpose(delta);
        EXPECT_FALSE(w.bNoStart) << "the chord finder sounds chords again";
        return w.txtSong.Text();
    }
};
} // namespace

TEST_F(UnstructuredTransposeTest, RootsAndBassesMoveSuffixesStay)
{
    ASSERT_EQ(note(1), "C#");
    ASSERT_EQ(note(10), "Bb");
    EXPECT_EQ(transposed("C  Am7  F#m7b5  Bb/D", 1), "C#  Bbm7  Gm7b5  B/Eb");
    EXPECT_EQ(transposed("C  Am7  F#m7b5  Bb/D", -1), "B  Abm7  Fm7b5  A/C#");
}

// Both kinds of transposition move a slash chord's bass the same way, and twelve steps give back the sheet.
TEST_F(UnstructuredTransposeTest, BothKindsMoveTheBassAlike)
{
    EXPECT_EQ(transposed("Bb/D", 1), "B/Eb");
    EXPECT_EQ(transposeSheet(".Bb/D|", 1), ".B/Eb|");
    std::string s = "C/E  Am7/G  Bb/D\rla la\r";
    for (int i = 0; i < 12; ++i)
        s = transposed(s, 1);
    EXPECT_EQ(s, "C/E  Am7/G  Bb/D\rla la\r");
}

TEST_F(UnstructuredTransposeTest, NotesWrapAroundTheOctave)
{
    EXPECT_EQ(transposed("C", -1), note(11));
    EXPECT_EQ(transposed("B", 1), note(0));
}

TEST_F(UnstructuredTransposeTest, OnlyChordNameLinesBelowTheFirstLine)
{
    EXPECT_EQ(transposed("A Song\rC G\rI see a C there\r  Dm7   G7\r", 2),
              "B Song\rD A\rI see a C there\r  Em7   A7\r");
    EXPECT_EQ(transposed("Verse\rla la\r.C  ,G\r", 1), "Verse\rla la\r.C  ,G\r") << "no chord names";
    EXPECT_EQ(transposed("", 1), "");
}

TEST_F(UnstructuredTransposeTest, TheAccompanimentStopsAndNothingSounds)
{
    Zel& w = Zel::instance();
    w.chkAutoStart.Value(false);
    w.lblChord.Text("E");
    EXPECT_EQ(transposed("C G", 1), "C# Ab");
    EXPECT_EQ(w.lblChord.Text(), "E") << "the finder sounded nothing";
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_GE(w.textPos, w.txtSong.Length());
}

TEST_F(UnstructuredTransposeTest, ANameTheEngineCannotReadKeepsItsRoot)
{
    // "C/" and "Cadd" read as chord names but give the engine no note: they stay, the next chord moves.
    EXPECT_EQ(transposed("C/ Cadd G\rCb E", -1), "C/ Cadd F#\rBb Eb");
}
