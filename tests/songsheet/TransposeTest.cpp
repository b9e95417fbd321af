// Structured transposition: chord names on chord lines move by semitones; nothing else of the sheet changes.
#include "songsheet_test_support.h"

#include "songsheet/SheetTranspose.h"
#include "songsheet/Zel.h"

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

TEST_F(TransposeTest, BarMarksKeepTheirColumnsWhereTheLineHasRoom)
{
    // A longer root takes a spare blank after its chord name; a shorter one leaves a blank.
    EXPECT_EQ(transposeSheet(".C  |G  |\rHello world", 1), ".C# |Ab |\rHello world");
    EXPECT_EQ(transposeSheet(".C# |Ab |\rHello world", 1), ".D  |A  |\rHello world");
    EXPECT_EQ(transposeSheet(".EB |", 1), ".E  |") << "'EB' is E flat";
    // No spare blank: the rest of the line moves; one blank between two chord names always stays.
    EXPECT_EQ(transposeSheet(".C|G|", 1), ".C#|Ab|");
    EXPECT_EQ(transposeSheet(".C G |", 1), ".C# Ab|");
    EXPECT_EQ(transposeSheet(".C#", 1), ".D") << "nothing is padded at the line end";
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
    w.txtSong.Text(".C|G|\rla la");
    w.bPlayList = true;
    w.btnTransposeUp_Action();
    EXPECT_EQ(w.txtSong.Text(), ".C#|Ab|\rla la");
    EXPECT_FALSE(w.bPlayList) << "transposing ends a list play";
    w.btnTransposeDown_Action();
    EXPECT_EQ(w.txtSong.Text(), ".C |G |\rla la") << "shorter names leave a blank: the marks keep their columns";
    w.btnTransposeDown_Action();
    EXPECT_EQ(w.txtSong.Text(), ".B |F#|\rla la");
}

TEST_F(TransposeTest, AnUnstructuredSheetIsLeftToTheUnstructuredMode)
{
    Zel& w = Zel::instance();
    w.txtSong.Text("C G Am");
    w.PopType.ListIndex(1);
    w.Transpose(1);
    EXPECT_EQ(w.txtSong.Text(), "C G Am");
}
