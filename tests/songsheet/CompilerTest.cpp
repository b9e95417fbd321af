// The song-sheet compiler on the sheet grammar: chord lines, lyric lines, bars, beats, tails, part codes,
// commands, lyrics and highlight ranges.
#include "songsheet_test_support.h"

#include "songsheet/SheetCompiler.h"

using sheettest::Ev;
using sheettest::events;
using sheettest::eventsOf;
using zel::sheet::SheetCompiler;

namespace {

constexpr int32_t kSeq = 95;
constexpr int32_t D = 480;   // ticks per beat of a new sequence
constexpr int32_t B = 4 * D; // one 4/4 bar

class CompilerTest : public sheettest::SheetTest
{
  protected:
    // Each call fills sequence 95 anew, so a test may compile several sheets in a row and read
    // back just the last. The returned compiler is needed only for its working state; the events
    // are read from the sequence.
    SheetCompiler compile(const std::string& sheet, int32_t tempo = 120, const std::string& style = "")
    {
        SheetCompiler c(kSeq);
        c.Compile(sheet, tempo, style);
        return c;
    }
    std::vector<Ev> chords(const std::string& sheet)
    {
        compile(sheet);
        return eventsOf(kSeq, -2);
    }
};

// Status 5 is the type of a MIDI lyric meta event. The negative statuses used below are the
// sequence's own kinds: -4 part, -9 command, -8 highlight range, next to -2 chord and -3 style
// reference.
Ev lyric(int32_t tick, const std::string& text)
{
    return Ev{tick, 5, 0, 0, text};
}
Ev part(int32_t tick, const std::string& name)
{
    return Ev{tick, -4, 0, 0, name};
}
Ev command(int32_t tick, const std::string& text)
{
    return Ev{tick, -9, 0, 0, text};
}
Ev range(int32_t tick, int32_t offset, int32_t length)
{
    return Ev{tick, -8, offset, length, ""};
}

// Chord events carry the engine's numbers; only tick and name are compared.
std::vector<std::pair<int32_t, std::string>> ticksAndNames(const std::vector<Ev>& evs)
{
    std::vector<std::pair<int32_t, std::string>> out;
    for (const Ev& e : evs)
        out.emplace_back(e.tick, e.text);
    return out;
}
using TN = std::vector<std::pair<int32_t, std::string>>;

} // namespace

TEST_F(CompilerTest, ANewSequenceHasTheDivisionAndMeterTheTicksAssume)
{
    const SheetCompiler c = compile(".C|");
    EXPECT_EQ(c.seqNominator, 4);
    EXPECT_EQ(c.seqDivision, D);
    EXPECT_EQ(SmfGetTempo(kSeq), 120);
    compile(".C|", 96);
    EXPECT_EQ(SmfGetTempo(kSeq), 96);
}

TEST_F(CompilerTest, ASheetWithoutChordLinesHasOnlyTheOpeningCommandAndTheStyleReference)
{
    // A chord line has its dot in the very first column and lines end with a carriage return:
    // after "\n" or a blank the dot means nothing, so these sheets yield no bars, and not even a
    // part event.
    for (const char* sheet : {"", "Title\r\rsome words", "Title\n.C|G|", " .C|G|"}) {
        SCOPED_TRACE(sheet);
        compile(sheet, 120, "/styles/My Style.sty");
        const std::vector<Ev> expected = {command(0, "zel"), Ev{0, -3, 0, 0, "/styles/My Style.sty"}};
        EXPECT_EQ(events(kSeq), expected);
    }
    compile(".C|", 120, "");
    EXPECT_EQ(eventsOf(kSeq, -3), (std::vector<Ev>{Ev{0, -3, 0, 0, ""}})) << "no style: the path stays empty";
}

TEST_F(CompilerTest, BarsFollowEachOtherAcrossChordLines)
{
    // A bar is 4 * 480 = 1920 ticks, so the four chords fall on 0, 1920, 3840 and 5760, and the
    // line break between G and Am adds no time.
    const TN expected = {{0, "C"}, {B, "G"}, {2 * B, "Am"}, {3 * B, "F"}};
    EXPECT_EQ(ticksAndNames(chords(".C|G|\r.Am|F|")), expected) << "chord lines in a row";
    EXPECT_EQ(ticksAndNames(chords("My song\r\r.C|G|\rla la\rnote\r.Am|F|\rla\r")), expected)
        << "title, lyric and note lines are not bars";
}

TEST_F(CompilerTest, AnOpenTailJoinsTheNextLinesFirstBar)
{
    // ".C|G," then ".Am|F|": C, then G with Am on its second beat, then F.
    const TN expected = {{0, "C"}, {B, "G"}, {B + D, "Am"}, {2 * B, "F"}};
    // The two pieces are read as one bar "G,Am": G at 1920 and Am one beat later at 2400. A lyric
    // line between them does not close the bar.
    EXPECT_EQ(ticksAndNames(chords(".C|G,\r.Am|F|")), expected);
    EXPECT_EQ(ticksAndNames(chords(".C|G,\rwords\r.Am|F|\r")), expected);
}

TEST_F(CompilerTest, TheLastTailIsABarOfItsOwnUnlessBlank)
{
    EXPECT_EQ(ticksAndNames(chords(".C|G")), (TN{{0, "C"}, {B, "G"}}));
    EXPECT_EQ(ticksAndNames(chords(".C|G\r")), (TN{{0, "C"}, {B, "G"}}));
    EXPECT_EQ(ticksAndNames(chords(".C")), (TN{{0, "C"}}));
    compile(".C|   ");
    EXPECT_EQ(eventsOf(kSeq, -4).size(), 1u) << "a tail of blanks is no bar";
}

TEST_F(CompilerTest, AnEmptyFirstBarTakesItsTime)
{
    compile(".|C|");
    EXPECT_EQ(eventsOf(kSeq, -4), (std::vector<Ev>{part(0, "Main A")}));
    EXPECT_EQ(ticksAndNames(eventsOf(kSeq, -2)), (TN{{B, "C"}}));
}

TEST_F(CompilerTest, BeatsOfABar)
{
    struct Case
    {
        const char* bar;
        TN expected;
    };
    // Commas count the beats, so an empty place still takes its 480 ticks: in "C,,G" G falls on
    // 960. The fifth name in a bar is dropped, and blanks around names are trimmed.
    const Case cases[] = {
        {"C", {{0, "C"}}},
        {"C, G", {{0, "C"}, {D, "G"}}},
        {",G", {{D, "G"}}},
        {"C,,G", {{0, "C"}, {2 * D, "G"}}},
        {"C, G, Am, F, Dm", {{0, "C"}, {D, "G"}, {2 * D, "Am"}, {3 * D, "F"}}},
        {"C,", {{0, "C"}}},
        {" Bbmaj7 ,  F#m ", {{0, "Bbmaj7"}, {D, "F#m"}}},
        {"C, Hello, G", {{0, "C"}, {2 * D, "G"}}}, // not a chord: the beat stays empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        EXPECT_EQ(ticksAndNames(chords(std::string(".") + c.bar + "|")), c.expected);
    }
}

TEST_F(CompilerTest, PartCodesChooseThePartAndTheLevel)
{
    // An event is written only where the part changes. The intro lasts for its bar, G falls back
    // to Main A at 1920, Am at 3840 needs no event, and the ending starts at 5760.
    compile(".{i}C|G|Am|{e}F|");
    EXPECT_EQ(eventsOf(kSeq, -4), (std::vector<Ev>{part(0, "Intro A"), part(B, "Main A"), part(3 * B, "Ending A")}));

    // The level letter B stays in force until another one comes: the later {f}, {i} and {E} give
    // Fill In BB, Intro B and Ending B. Upper and lower case are the same.
    compile(".{b}C|G|{f}Am|{i}F|{E}C|");
    EXPECT_EQ(eventsOf(kSeq, -4), (std::vector<Ev>{part(0, "Main B"), part(2 * B, "Fill In BB"), part(3 * B, "Intro B"),
                                                   part(4 * B, "Ending B")}));

    compile(".{fc}C|{cf}D|{D}E|");
    EXPECT_EQ(eventsOf(kSeq, -4), (std::vector<Ev>{part(0, "Fill In CC"), part(2 * B, "Main D")}));

    compile(".{ie}C|");
    EXPECT_EQ(eventsOf(kSeq, -4), (std::vector<Ev>{part(0, "Ending A")})) << "the last part letter counts";
}

TEST_F(CompilerTest, OnlyTheLastGroupOfABarCounts)
{
    // The last group, {a}, sets the part and is cut out of the text. The earlier {i} stays in it
    // and spoils the chord name.
    compile(".{i}C {a}G|");
    EXPECT_EQ(eventsOf(kSeq, -4), (std::vector<Ev>{part(0, "Main A")}));
    EXPECT_TRUE(eventsOf(kSeq, -2).empty()) << "'{i}C G' is no chord name";

    compile(".C}x{|");
    EXPECT_EQ(eventsOf(kSeq, -4), (std::vector<Ev>{part(0, "Main A")}));
    EXPECT_TRUE(eventsOf(kSeq, -2).empty()) << "no group: the braces stay in the chord text";
}

TEST_F(CompilerTest, CommandsAreWrittenBeforeThePartAndTheChords)
{
    compile(".C|{*t3 *S}G|");
    const std::vector<Ev> all = events(kSeq);
    std::vector<Ev> atBar2;
    // Highlight ranges share the tick and are left out. No part event is expected, as the bar goes
    // on with Main A, which leaves two commands and the chord.
    for (const Ev& e : all)
        if (e.tick == B && e.status != -8) atBar2.push_back(e);
    ASSERT_EQ(atBar2.size(), 3u);
    EXPECT_EQ(atBar2[0], command(B, "t3"));
    EXPECT_EQ(atBar2[1], command(B, "S"));
    EXPECT_EQ(atBar2[2].status, -2);
    EXPECT_EQ(atBar2[2].text, "G");

    struct Case
    {
        const char* group;
        std::vector<std::string> commands;
        const char* part;
    };
    // A command is the character after the star with an optional digit. A zero is dropped, and a
    // letter after the command is read as a part or level code: "*tb" gives the command t and Main
    // B.
    const Case cases[] = {
        {"*x", {}, "Main A"},
        {"*ta", {"t"}, "Main A"},
        {"*t0", {"t"}, "Main A"},
        {"*tb", {"t"}, "Main B"},
        {"*d*b*i", {"d", "b", "i"}, "Main A"}, // i after "*" is a command, not the Intro letter
        {"*S9*Y1*o5", {"S9", "Y1", "o5"}, "Main A"},
        {"*db", {"d"}, "Main B"}, // the character after d is read as the group's next one
        {"*", {}, "Main A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        compile(std::string(".{") + c.group + "}C|");
        std::vector<std::string> got;
        for (const Ev& e : eventsOf(kSeq, -9))
            if (!(e.tick == 0 && e.text == "zel")) got.push_back(e.text);
        EXPECT_EQ(got, c.commands);
        EXPECT_EQ(eventsOf(kSeq, -4), (std::vector<Ev>{part(0, c.part)}));
    }
}

TEST_F(CompilerTest, LyricsAreCutAtTheBarMarks)
{
    // Counted from 0, the marks stand in columns 5 and 10. "Hello" starts in column 0 and "world"
    // in 6, so they go to bars one and two. The very first lyric sounds at tick 1, not 0, and each
    // piece ends with a blank.
    compile(".C   |G   |\rHello world");
    EXPECT_EQ(eventsOf(kSeq, 5), (std::vector<Ev>{lyric(1, "Hello "), lyric(B, "world ")}));

    compile(".C   |G   |\rHello world again");
    EXPECT_EQ(eventsOf(kSeq, 5), (std::vector<Ev>{lyric(1, "Hello "), lyric(B, "world "), lyric(2 * B, "again ")}))
        << "words after the last cut sound with the next bar";
}

TEST_F(CompilerTest, ANewLyricLineGetsItsMarkUnlessItSharesATick)
{
    compile(".C   |G   |\rHello world\r.Am  |F   |\rSing along");
    EXPECT_EQ(eventsOf(kSeq, 5), (std::vector<Ev>{lyric(1, "Hello "), lyric(B, "world "), lyric(2 * B, "/Sing "),
                                                  lyric(3 * B, "along ")}));

    // "again" starts in column 12, after the last mark, and already takes tick 3840. "Sing" then
    // moves to 3841 and loses the slash that marks a new lyric line.
    compile(".C   |G   |\rHello world again\r.Am  |F   |\rSing along");
    EXPECT_EQ(eventsOf(kSeq, 5), (std::vector<Ev>{lyric(1, "Hello "), lyric(B, "world "), lyric(2 * B, "again "),
                                                  lyric(2 * B + 1, "Sing "), lyric(3 * B, "along ")}));
}

TEST_F(CompilerTest, LyricEdgeCases)
{
    compile(".C G Am\rno bar marks here");
    EXPECT_TRUE(eventsOf(kSeq, 5).empty()) << "a chord line without bar marks cuts no lyrics";

    compile(".C|\r.G|");
    EXPECT_TRUE(eventsOf(kSeq, 5).empty()) << "a chord line directly above another has no lyric line";

    compile(".C   |G   |Am  |F   |\rShort");
    EXPECT_EQ(eventsOf(kSeq, 5), (std::vector<Ev>{lyric(1, "Short ")})) << "bars past the lyric line's end";

    compile(".C   |G   |\rOverlong word");
    EXPECT_EQ(eventsOf(kSeq, 5), (std::vector<Ev>{lyric(1, "Overlong "), lyric(B, "word ")}))
        << "a word across a bar mark stays with the bar in which it starts";

    compile(".C   |G   |\r   Hi there");
    EXPECT_EQ(eventsOf(kSeq, 5), (std::vector<Ev>{lyric(1, "Hi "), lyric(B, "there ")}));

    // The marks stand in columns 2 and 4, and "la" starts in column 2, right under the first mark,
    // so it belongs to the second bar.
    compile(".C|G|\r  la");
    EXPECT_EQ(eventsOf(kSeq, 5), (std::vector<Ev>{lyric(B, "la ")})) << "a first bar cut at column 1 has no words";

    // Each é takes two bytes in UTF-8 but one column, which puts "olé" in column 5, under the
    // mark.
    compile(".C   |\rCafé olé");
    EXPECT_EQ(eventsOf(kSeq, 5), (std::vector<Ev>{lyric(1, "Café "), lyric(B, "olé ")}))
        << "columns count characters, not bytes";
}

TEST_F(CompilerTest, TwoChordLinesThenTextGiveTheTextToTheSecond)
{
    compile(".C   |\r.G   |\rLa la\r");
    EXPECT_EQ(eventsOf(kSeq, 5), (std::vector<Ev>{lyric(B, "/La la ")}));
}

TEST_F(CompilerTest, HighlightRangesCoverEachBarWithItsOpeningMark)
{
    // The leading dot is not lit: the first range is the C alone. Two ranges share tick 3840, the
    // first line's tail and the second line's first bar.
    compile(".C|G|\r.Am|F|");
    // ".C|G|" offsets 0..4, CR 5; ".Am|F|" offsets 6..11.
    const std::vector<Ev> expected = {range(0, 1, 1),     range(B, 2, 2),     range(2 * B, 4, 2),
                                      range(2 * B, 7, 2), range(3 * B, 9, 2), range(4 * B, 11, 1)};
    EXPECT_EQ(eventsOf(kSeq, -8), expected)
        << "the tail after the last mark lights its mark and the CR; at the sheet's end only the mark";
}

TEST_F(CompilerTest, HighlightRangesSplitAtBeatMarks)
{
    compile(".C|C, G|\r");
    const std::vector<Ev> ranges = eventsOf(kSeq, -8);
    ASSERT_GE(ranges.size(), 3u);
    EXPECT_EQ(ranges[1], range(B, 2, 2)) << "'|C'";
    EXPECT_EQ(ranges[2], range(B + D, 4, 3)) << "', G'";

    // Six beats of 480 ticks start at 0, 480, 960, 1440, 1920 and 2400, of which four lie before
    // the bar's end at 1920. The seventh range is the final mark.
    compile(".C,D,E,F,G,A|");
    std::vector<Ev> first;
    for (const Ev& e : eventsOf(kSeq, -8))
        if (e.tick < B) first.push_back(e);
    EXPECT_EQ(first.size(), 4u) << "six beats: the ranges go on past the bar";
    EXPECT_EQ(eventsOf(kSeq, -8).size(), 7u);
    EXPECT_EQ(ticksAndNames(eventsOf(kSeq, -2)), (TN{{0, "C"}, {D, "D"}, {2 * D, "E"}, {3 * D, "F"}}))
        << "chords stop after four beats";
}

TEST_F(CompilerTest, HighlightOffsetsCountCharactersOfTheSheet)
{
    compile("Ça va\r.C|G|");
    const std::vector<Ev> ranges = eventsOf(kSeq, -8);
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges[0], range(0, 7, 1)) << "'Ça va' and its CR are six characters";
}

TEST_F(CompilerTest, TheWorkingStateAfterACompilation)
{
    const SheetCompiler c = compile(".C|G|\rla la\r.Am|");
    EXPECT_EQ(c.seqTicks, 3 * B);
    // Both values point past the three bars compiled: the bar number counts from 1 and names the
    // next one.
    EXPECT_EQ(c.seqBar, 4);
    EXPECT_EQ(c.level, "A");
    EXPECT_EQ(c.selStart, 15) << "the last range: the final tail's mark";
    EXPECT_EQ(c.selLength, 1);
    EXPECT_TRUE(c.chordLine.empty());
}

TEST(CompilerTempo, TheTempoFieldsText)
{
    using zel::sheet::tempoFromText;
    // Leading blanks are skipped, text after the number is ignored, fractions are rounded, and 0
    // stands for no number, so a caller can tell that case apart.
    EXPECT_EQ(tempoFromText("120"), 120);
    EXPECT_EQ(tempoFromText(" 96 bpm"), 96);
    EXPECT_EQ(tempoFromText("100.6"), 101);
    EXPECT_EQ(tempoFromText(""), 0);
    EXPECT_EQ(tempoFromText("fast"), 0);
}

TEST_F(CompilerTest, ScanningFindsChordLinesTheirLyricLinesAndHeldLines)
{
    SheetCompiler c(kSeq);
    const std::u32string sheet = U"Title\r.C|\rla\r.G|\r.Am|\rtext";
    // Positions here count from 1, unlike the offsets of the highlight ranges: "Title" and its
    // carriage return take 1 to 6, so ".C|" is found at 7.
    int32_t position = 1;
    c.CreateSeqNextChordline(sheet, position);
    EXPECT_EQ(c.chordLine, U".C|");
    EXPECT_EQ(c.chordLinePos, 7);
    EXPECT_EQ(c.lyricLine, U"la");
    EXPECT_EQ(c.lyricLinePos, 11);
    EXPECT_EQ(position, 14);

    c.CreateSeqNextChordline(sheet, position);
    EXPECT_EQ(c.chordLine, U".G|");
    EXPECT_EQ(c.chordLinePos, 14);
    EXPECT_EQ(c.lyricLine, U"") << "a chord line directly below is held, not taken as lyrics";
    EXPECT_EQ(c.lyricLinePos, 0);
    EXPECT_EQ(c.chordLineNext, U".Am|");
    EXPECT_EQ(c.lineStartNext, 18);
    // The scan has already read past the held line, whose text and start are kept for the next
    // call. Dropping them would lose ".Am|".
    EXPECT_EQ(position, 23);

    c.CreateSeqNextChordline(sheet, position);
    EXPECT_EQ(c.chordLine, U".Am|");
    EXPECT_EQ(c.chordLinePos, 18);
    EXPECT_EQ(c.lyricLine, U"text");
    EXPECT_EQ(c.lyricLinePos, 23);
    EXPECT_TRUE(c.chordLineNext.empty());

    c.CreateSeqNextChordline(sheet, position);
    EXPECT_TRUE(c.chordLine.empty()) << "no chord line is left";

    position = 1;
    c.CreateSeqNextChordline(U".C|\r", position);
    EXPECT_EQ(c.lyricLinePos, 5) << "after a final carriage return the empty last line is the lyric line";
    position = 1;
    c.CreateSeqNextChordline(U".C|", position);
    EXPECT_EQ(c.lyricLinePos, 0) << "a chord line as the sheet's last line has none";
    c.CreateSeqNextChordline(U".C|", position);
    EXPECT_TRUE(c.chordLine.empty());
}

// A pasted sheet of 1,200,000 bar marks would take the ticks past what 32 bits hold: the sheet is compiled up to
// the longest song and the rest left out with a message.
TEST_F(CompilerTest, ASheetBeyondTheLongestSongIsCutWithAMessageAndNoOverflow)
{
    // 1,200,000 bars of 1920 ticks make 2,304,000,000, while a signed 32-bit number ends at
    // 2,147,483,647.
    const std::string sheet = "." + std::string(1'200'000, '|') + "\rla";
    const SheetCompiler c = compile(sheet);
    EXPECT_NE(c.limitMessage.find("too long"), std::string::npos) << c.limitMessage;
    EXPECT_NE(c.limitMessage.find(std::to_string(SheetCompiler::kMaxBars)), std::string::npos) << c.limitMessage;
    EXPECT_EQ(c.seqBar, SheetCompiler::kMaxBars + 1);
    EXPECT_EQ(c.seqTicks, SheetCompiler::kMaxBars * B);
    int32_t last = 0;
    for (const Ev& e : events(kSeq))
        last = std::max(last, e.tick);
    EXPECT_LE(last, SheetCompiler::kMaxBars * B);
    EXPECT_GE(last, (SheetCompiler::kMaxBars - 1) * B);

    // A short sheet after it compiles whole, without the message.
    EXPECT_TRUE(compile(".C|G|\rla la").limitMessage.empty());
}

// A single bar with more beat marks than ticks can count ends at the limit too.
TEST_F(CompilerTest, ABarWithMillionsOfBeatMarksEndsAtTheLimit)
{
    // 4,500,000 beats of 480 ticks make 2,160,000,000, again more than 32 signed bits hold, though
    // there is only one bar for a bar limit to count.
    const std::string sheet = ".C" + std::string(4'500'000, ',') + "|\r";
    const SheetCompiler c = compile(sheet);
    EXPECT_NE(c.limitMessage.find("too long"), std::string::npos);
    for (const Ev& e : events(kSeq))
        EXPECT_LE(std::int64_t(e.tick), SheetCompiler::kMaxTick);
}
