// Import of a MIDI or karaoke file into a song sheet: bar and beat marks in the karaoke items' chord texts,
// then the chord lines and lyric lines laid out from the items.

#include "WindowFixture.h"
#include "support/TestData.h"

#include "platform/Dialogs.h"
#include "shell/AppCommands.h"
#include "songsheet/SheetImport.h"

#include "core/Errors.h"
#include "songsheet/SheetText.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

using zel::sheet::annotateBarsAndBeats;
using zel::sheet::extractSheet;

namespace {

struct Item
{
    std::string text;
    std::string chord;
    int32_t ticks = 0;
    int32_t lineFeed = 0;
};

// Karaoke items made from the rows, and the pointers the import works on.
class Items
{
  public:
    explicit Items(const std::vector<Item>& rows)
    {
        for (const Item& r : rows) {
            auto k = std::make_unique<CKaraokeText>();
            k->Text = r.text;
            k->Chord = r.chord;
            k->Ticks = r.ticks;
            k->LineFeed = r.lineFeed;
            pointers_.push_back(k.get());
            owned_.push_back(std::move(k));
        }
    }
    std::vector<CKaraokeText*>& pointers() { return pointers_; }
    const std::string& chord(std::size_t i) const { return owned_[i]->Chord; }

  private:
    std::vector<std::unique_ptr<CKaraokeText>> owned_;
    std::vector<CKaraokeText*> pointers_;
};

// Ticks give the engine's time text through a table (tick -> "bar:beat:tick"), as a test stand-in.
zel::sheet::TimeOfTicks timeTable(std::map<int32_t, std::string> table)
{
    return [table](int32_t ticks) { return table.at(ticks); };
}

// "·" for a blank, as sheets are written in the examples.
std::string dots(std::string s)
{
    std::string out;
    for (char c : s) {
        if (c == ' ')
            out += "\xC2\xB7";
        else
            out += c;
    }
    return out;
}

std::vector<std::string> lines(const std::string& sheet)
{
    std::vector<std::string> out;
    std::string line;
    for (char c : sheet) {
        if (c == '\r') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    EXPECT_TRUE(line.empty()) << "every line of an imported sheet ends with character 13";
    return out;
}

std::string extract(const std::vector<Item>& rows)
{
    Items items(rows);
    std::string sheet;
    extractSheet(items.pointers(), sheet);
    std::string shown;
    for (const std::string& l : lines(sheet))
        shown += dots(l) + "\n";
    return shown;
}

} // namespace

// --- Bar and beat marks ---

TEST(ImportBarsAndBeats, NoItemsWriteNothing)
{
    Items items({});
    annotateBarsAndBeats(items.pointers(), 4, 480, [](int32_t) -> std::string {
        ADD_FAILURE() << "no time is asked without items";
        return "1:1:0";
    });
}

TEST(ImportBarsAndBeats, BarOneBeatOneGetsNoMarks)
{
    Items items({{"Hel", "C ", 0}});
    annotateBarsAndBeats(items.pointers(), 4, 480, timeTable({{0, "1:1:0"}}));
    EXPECT_EQ(items.chord(0), "C ");
}

TEST(ImportBarsAndBeats, AFirstItemLaterInTheSongCarriesAllMarks)
{
    Items items({{"Hel", "C ", 4320}});
    annotateBarsAndBeats(items.pointers(), 4, 480, timeTable({{4320, "3:2:0"}}));
    EXPECT_EQ(items.chord(0), "||,C ");
}

TEST(ImportBarsAndBeats, RoundingToTheNearestBeat)
{
    struct Case
    {
        const char* time;
        const char* expected;
    };
    // Division 480, four beats: more than half a beat counts for the next beat.
    const Case cases[] = {
        {"1:2:240", ",G "},
        {"1:2:241", ",,G "},
        {"1:4:300", "|G "},
        {"1:1:479", ",G "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Items items({{"a", "", 0}, {"b", "G ", 1}});
        annotateBarsAndBeats(items.pointers(), 4, 480, timeTable({{0, "1:1:0"}, {1, c.time}}));
        // The previous syllable has one character of room: the first mark stands behind it.
        const std::string expected = c.expected;
        EXPECT_EQ(items.chord(0), expected.substr(0, 1));
        EXPECT_EQ(items.chord(1), expected.substr(1));
    }
    // An odd division: the half tick counts (479 rounds from 240 on).
    Items odd({{"", "C ", 0}, {"", "G ", 1}});
    annotateBarsAndBeats(odd.pointers(), 4, 479, timeTable({{0, "1:1:0"}, {1, "1:2:240"}}));
    EXPECT_EQ(odd.chord(1), ",,G ");
}

TEST(ImportBarsAndBeats, BarsWithoutItemsGiveOneMarkEach)
{
    Items items({{"", "C ", 0}, {"", "G ", 1}});
    annotateBarsAndBeats(items.pointers(), 4, 480, timeTable({{0, "1:1:0"}, {1, "4:1:0"}}));
    EXPECT_EQ(items.chord(0), "C") << "an item that only carries a chord loses its trailing blank";
    EXPECT_EQ(items.chord(1), "|||G ");
}

TEST(ImportBarsAndBeats, SyllablesWithoutChordsWaitForTheNextChordOfTheBar)
{
    Items items({{"la", "C ", 0}, {"la", "", 1}, {"la", "", 2}, {"la", "G ", 3}});
    annotateBarsAndBeats(items.pointers(), 4, 480, timeTable({{0, "1:1:0"}, {1, "1:2:0"}, {2, "1:3:0"}, {3, "1:4:0"}}));
    EXPECT_EQ(items.chord(1), "");
    EXPECT_EQ(items.chord(2), ",,") << "the previous syllable takes the marks that fit behind it";
    EXPECT_EQ(items.chord(3), ",G ");
}

TEST(ImportBarsAndBeats, ASyllableThatStartsABarCarriesItsMarks)
{
    // Nothing fits behind the previous item (a chord as long as its syllable).
    Items items({{"ab", "Am", 0}, {"la", "", 1}});
    annotateBarsAndBeats(items.pointers(), 4, 480, timeTable({{0, "1:1:0"}, {1, "2:3:0"}}));
    EXPECT_EQ(items.chord(0), "Am");
    EXPECT_EQ(items.chord(1), "|,,");
}

TEST(ImportBarsAndBeats, TheMarksThatFitStandBehindThePreviousSyllable)
{
    {
        Items items({{"Hello", "", 0}, {"world", "", 1}});
        annotateBarsAndBeats(items.pointers(), 4, 480, timeTable({{0, "1:1:0"}, {1, "2:1:0"}}));
        EXPECT_EQ(items.chord(0), "    |");
        EXPECT_EQ(items.chord(1), "");
    }
    {
        Items items({{"Four", "C ", 0}, {"x", "G ", 1}});
        annotateBarsAndBeats(items.pointers(), 4, 480, timeTable({{0, "1:1:0"}, {1, "2:4:0"}}));
        EXPECT_EQ(items.chord(0), "C|,,");
        EXPECT_EQ(items.chord(1), ",G ");
    }
}

TEST(ImportBarsAndBeats, SeveralItemsOnOneBeatAddNoMarks)
{
    Items items({{"one", "C ", 0}, {"two", "", 1}, {"x", "G ", 2}});
    annotateBarsAndBeats(items.pointers(), 4, 480, timeTable({{0, "1:2:0"}, {1, "1:2:0"}, {2, "1:2:0"}}));
    EXPECT_EQ(items.chord(0), ",C ") << "the first item is never padded";
    EXPECT_EQ(items.chord(1), "   ") << "padded to its syllable before the chord that follows";
    EXPECT_EQ(items.chord(2), "G ");
}

TEST(ImportBarsAndBeats, AnEarlierItemAddsBeatsButNoBars)
{
    Items items({{"", "C ", 0}, {"", "G ", 1}, {"", "D ", 2}});
    annotateBarsAndBeats(items.pointers(), 4, 480, timeTable({{0, "3:1:0"}, {1, "2:3:0"}, {2, "3:4:0"}}));
    EXPECT_EQ(items.chord(0), "||C");
    EXPECT_EQ(items.chord(1), ",,G");
    EXPECT_EQ(items.chord(2), ",D ");
}

TEST(ImportBarsAndBeats, AMissingItemEndsTheRunKeepingEarlierMarks)
{
    Items first({{"", "G ", 5}});
    std::vector<CKaraokeText*> holeAfter = {first.pointers()[0], nullptr};
    EXPECT_THROW(annotateBarsAndBeats(holeAfter, 4, 480, timeTable({{5, "2:1:0"}})), zel::NilObjectException);
    EXPECT_EQ(first.chord(0), "|G ");
}

// --- The sheet from the items ---

TEST(ImportExtract, ChordsStandOverTheirSyllables)
{
    EXPECT_EQ(extract({{"Hel", "Cmaj7 ", 0, 0}, {"lo ", "", 0, 0}, {"world ", "G ", 0, 1}}),
              dots(".{a}Cmaj7 G     \n    Hello world \n.\n \n"));
    EXPECT_EQ(extract({{"Hi ", "C ", 0, 0}, {"", "F ", 0, 0}, {"you ", "G ", 0, 1}}),
              dots(".{a}C F  G   \n    Hi   you \n.\n \n"));
}

TEST(ImportExtract, DashesStayBeforeASyllableWithItsOwnChord)
{
    EXPECT_EQ(extract({{"Hel", "Cmaj7 ", 0, 0}, {"lo ", "G ", 0, 0}}), dots(".{a}Cmaj7 G  \n    Hel---lo \n"));
}

TEST(ImportExtract, AChordLosesItsBlankOnlyBeforeAMarkABlankOrNothing)
{
    // Before "|": the blank goes; before a chord name it stays; the last item keeps it.
    EXPECT_EQ(extract({{"a ", "C ", 0, 0}, {"b ", "|G ", 0, 0}}), dots(".{a}C |G \n    a b  \n"));
    EXPECT_EQ(extract({{"a ", "C ", 0, 0}, {"b ", "G ", 0, 0}}), dots(".{a}C G \n    a b \n"));
    EXPECT_EQ(extract({{"ab", "Cm ", 0, 0}}), dots(".{a}Cm \n    ab \n"));
}

TEST(ImportExtract, EdgeCases)
{
    EXPECT_EQ(extract({}), "") << "no items, an empty sheet";
    // A syllable without a chord takes up blanks before it: here the lyric line's indentation.
    EXPECT_EQ(extract({{"la", "", 0, 1}}), dots(".{a}\n  la\n.\n \n"))
        << "a closing line break ends with . and a blank";
    EXPECT_EQ(extract({{"la", "", 0, 1}, {"", "C ", 0, 1}}), dots(".{a}\n  la\n.C \n   \n.\n \n"))
        << "an empty syllable with a line break takes the ordinary path";
    EXPECT_EQ(extract({{"la ", "C ", 0, 2}, {"x", "", 0, 0}}), dots(".{a}C  \n    la \n.\n \n. \n x\n"));
}

TEST(ImportExtract, TheLastLineIsKeptAfterAChordWithoutSyllable)
{
    EXPECT_EQ(extract({{"Hi ", "C ", 0, 1}, {"you ", "G ", 0, 0}, {"", "D7 ", 0, 0}}),
              dots(".{a}C  \n    Hi \n.G D7  \n you   \n"));
    EXPECT_EQ(extract({{"la ", "", 0, 0}, {"", "E ", 0, 0}}), dots(".{a} E  \n la     \n"));
    EXPECT_EQ(extract({{"", "E ", 0, 0}}), dots(".{a} E  \n        \n")) << "a sheet of one chord is not empty";
}

TEST(ImportExtract, AMissingItemKeepsTheFinishedLines)
{
    Items items({{"la ", "C ", 0, 1}, {"x", "", 0, 0}});
    std::vector<CKaraokeText*> withHole = {items.pointers()[0], items.pointers()[1], nullptr};
    std::string sheet;
    EXPECT_THROW(extractSheet(withHole, sheet), zel::NilObjectException);
    EXPECT_EQ(sheet, ".{a}C  \r    la \r");
}

// --- The import command with a real karaoke file ---

namespace {

class ImportWindowTest : public zeltest::ZelTest
{
  protected:
    void SetUp() override
    {
        ZelTest::SetUp();
        plat::DialogScript::reset();
    }
    void TearDown() override
    {
        plat::DialogScript::reset();
        ZelTest::TearDown();
    }

    // The bar of a tick as the import rounds it: to the nearest beat.
    static int32_t roundedBar(int32_t ticks)
    {
        int32_t num = 0, den = 0, division = 0;
        SmfGetTimesig(95, &num, &den, &division);
        char buf[512] = {};
        SmfGetTimeA(95, ticks, buf);
        int32_t bar = 0, beat = 0, tick = 0;
        std::sscanf(buf, "%d:%d:%d", &bar, &beat, &tick);
        if (division / 2.0 < tick && beat + 1 > num) ++bar;
        return bar;
    }
};

std::string withoutFillers(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '-') out += c;
    return out;
}

} // namespace

TEST_F(ImportWindowTest, AKaraokeFileBecomesAStructuredSheet)
{
    ZEL_TESTDATA_OR_SKIP(kar, "midi/twinkle.kar");
    Zel& w = window();
    w.PopType.ListIndex(1);
    w.txtSong.Text("old sheet");
    w.bSongIsDirty = false;
    GlobalStuff::KaraokeMode = 1;
    plat::DialogScript::expectOpenFile(kar);
    EXPECT_TRUE(AppCommands::_FileImportMidiFile_Action());
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);
    EXPECT_EQ(GlobalStuff::KaraokeMode, 1);
    EXPECT_EQ(w.PopType.ListIndex(), 0) << "an imported sheet is structured";
    EXPECT_TRUE(w.bSongIsDirty);
    EXPECT_EQ(logText().find("error"), std::string::npos) << logText();

    const std::string sheet = w.txtSong.Text();
    const std::vector<std::string> rows = lines(sheet);
    ASSERT_GE(rows.size(), 4u);
    ASSERT_EQ(rows.size() % 2, 0u) << "chord line and lyric line pairs";
    EXPECT_EQ(rows[0].rfind(".{a}", 0), 0u);

    // Every chord line stands over a lyric line of the same width; the lyrics are the items' texts in order,
    // and every chord of the file is in a chord line.
    std::string lyrics;
    std::string chordLines;
    for (std::size_t i = 0; i < rows.size(); i += 2) {
        EXPECT_EQ(rows[i][0], '.') << i;
        EXPECT_EQ(zel::sheet::toChars(rows[i]).size(), zel::sheet::toChars(rows[i + 1]).size()) << i;
        lyrics += rows[i + 1];
        chordLines += rows[i] + " ";
    }
    std::string texts;
    std::size_t bars = 0;
    const Karaoke& k = w.Karaoke;
    ASSERT_GT(k.TextCount, 10);
    for (int32_t i = 0; i < k.TextCount; ++i) {
        texts += k.KaraokeText[std::size_t(i)]->Text;
        const std::string& chord = k.KaraokeText[std::size_t(i)]->Chord;
        bars += std::size_t(std::count(chord.begin(), chord.end(), '|'));
    }
    EXPECT_NE(texts.find("Twinkle"), std::string::npos) << texts;
    EXPECT_EQ(withoutFillers(lyrics), withoutFillers(texts));
    // One bar mark per bar up to the last item.
    const int32_t lastBar = roundedBar(k.KaraokeText[std::size_t(k.TextCount - 1)]->Ticks);
    EXPECT_EQ(bars, std::size_t(lastBar - 1));
    EXPECT_EQ(std::size_t(std::count(chordLines.begin(), chordLines.end(), '|')), bars);

    // The sheet compiles: its bars are the file's bars.
    GlobalStuff::CurrentSeqId = 95;
    w.CreateSeq();
    GlobalStuff::CurrentSeqId = 0;
    EXPECT_EQ(logText().find("error"), std::string::npos) << logText();
}
