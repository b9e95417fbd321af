// Extraction of lyrics and chords, hit-testing and pointer hints.

#include "core/ViewRegistry.h"
#include "karaoke_test_support.h"

using karaoketest::KaraokeTest;

namespace {

struct Syllable
{
    std::string text;
    std::string chord;
    int lineFeed;
};

} // namespace

class KaraokeExtract : public KaraokeTest
{
  protected:
    std::string extract(const std::vector<Syllable>& items, int what)
    {
        Karaoke& k = display();
        k.TextCount = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            CKaraokeText& t = put(k, int(i), items[i].text);
            t.Chord = items[i].chord;
            t.LineFeed = items[i].lineFeed;
        }
        window().Editor.Text("");
        k.Extract(what);
        return window().Editor.Text();
    }
};

TEST_F(KaraokeExtract, LyricsWithHyphensWithinWords)
{
    GlobalStuff::KaraokeMode = 0;
    EXPECT_EQ(
        extract({{"Hap", "", 0}, {"py ", "", 0}, {"birth", "", 0}, {"day", "", 1}, {"to ", "", 0}, {"you", "", 1}}, 1),
        "Hap-py birth-day\rto you\r");
}

TEST_F(KaraokeExtract, ChordsStandOverTheirSyllables)
{
    GlobalStuff::KaraokeMode = 3;
    const std::string out = extract({{"Hap", "C ", 0}, {"py ", "", 0}, {"birth", "G7 ", 0}, {"day", "", 1}}, 3);
    EXPECT_EQ(out, "C      G7       \rHap-py birth-day\r");
    EXPECT_EQ(out.find("G7"), 7u); // column 8
    EXPECT_EQ(out.find("birth") - out.find('\r') - 1, 7u);
}

TEST_F(KaraokeExtract, PaddingRules)
{
    GlobalStuff::KaraokeMode = 3;
    // No chords at all: a blank chord line as long as the lyric line.
    EXPECT_EQ(extract({{"la", "", 0}, {"la", "", 1}}, 3), "     \rla-la\r");
    // Only chords, no line feed: one chord line at the end.
    EXPECT_EQ(extract({{"", "C ", 0}, {"", "G ", 0}}, 2), "C G  \r");
    // A chord between two syllables widens both lines, also when only the lyrics are wanted.
    EXPECT_EQ(extract({{"one ", "C ", 0}, {"", "F ", 0}, {"two", "", 1}}, 3), "C F     \rone  two\r");
    EXPECT_EQ(extract({{"one", "C ", 0}, {"", "F ", 0}, {"two", "", 1}}, 1), "one two\r");
    // A line feed of 2 writes an empty line after its line.
    EXPECT_EQ(extract({{"a", "", 2}, {"b", "", 0}}, 1), "a\r\rb\r");
    EXPECT_EQ(extract({{"a", "", 2}}, 3), " \ra\r\r\r");
    // The last syllable, a syllable before an item without text, and modes 1 and 4 get no hyphen.
    EXPECT_EQ(extract({{"a", "", 0}, {"", "", 1}, {"b", "", 0}}, 1), "a\rb\r");
    GlobalStuff::KaraokeMode = 1;
    EXPECT_EQ(extract({{"Hap", "", 0}, {"py", "", 0}}, 1), "Happy\r");
    GlobalStuff::KaraokeMode = 4;
    EXPECT_EQ(extract({{"Hap", "", 0}, {"py", "", 0}}, 1), "Happy\r");
    GlobalStuff::KaraokeMode = 0;
    EXPECT_EQ(extract({{"Hap-", "", 0}, {"py", "", 0}}, 1), "Hap-py\r");
    // A text that ends with a chord-only item still has its last line written.
    EXPECT_EQ(extract({{"x", "", 0}, {"", "D ", 0}}, 3), " D  \rx   \r");
}

TEST_F(KaraokeExtract, NothingForNoItemsOrAnUnknownChoice)
{
    EXPECT_EQ(extract({}, 1), "");
    EXPECT_EQ(extract({{"la", "C ", 1}}, 0), "");
    EXPECT_EQ(extract({{"la", "C ", 1}}, 4), "");
}

TEST_F(KaraokeTest, ExtractAppendsToTheEditor)
{
    Karaoke& k = display();
    k.TextHeight = 20;
    put(k, 0, "la").LineFeed = 1;
    window().Editor.Text("before\r");
    k.Extract(1);
    EXPECT_EQ(window().Editor.Text(), "before\rla\r");
}

TEST_F(KaraokeTest, FindKaraokeBoundsIncluded)
{
    Karaoke& k = display();
    EXPECT_EQ(k.FindKaraoke(10, 10), -1);
    k.TextHeight = 40;
    put(k, 0, "a", 0, 20, 60);
    put(k, 1, "b", 0, 80, 30);
    put(k, 2, "c", 40, 20, 50);
    EXPECT_EQ(k.FindKaraoke(20, 0), 0);
    EXPECT_EQ(k.FindKaraoke(80, 40), 0); // right and bottom edges of item 0; touching item 1 and 2
    EXPECT_EQ(k.FindKaraoke(81, 10), 1);
    EXPECT_EQ(k.FindKaraoke(110, 40), 1);
    EXPECT_EQ(k.FindKaraoke(111, 10), -1);
    EXPECT_EQ(k.FindKaraoke(19, 10), -1);
    EXPECT_EQ(k.FindKaraoke(30, 41), 2);
    EXPECT_EQ(k.FindKaraoke(30, 81), -1);
}

class KaraokeHints : public KaraokeTest
{
  protected:
    void SetUp() override
    {
        KaraokeTest::SetUp();
        Karaoke& k = display();
        k.Width(600);
        k.TextHeight = 80;
        // Bar 12 in 4/4 at 480 ticks per quarter.
        CKaraokeText& a = put(k, 0, "Hel", 0, 20, 60);
        a.Chord = "Am ";
        a.Ticks = 11 * 1920 + 10;
        a.OnScreen = true;
        CKaraokeText& b = put(k, 1, "lo", 0, 80, 40);
        b.Ticks = 11 * 1920 + 500;
        b.OnScreen = true;
        CKaraokeText& c = put(k, 2, "hidden", 80, 20, 100);
        c.OnScreen = false;
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Karaoke);
    }
    std::string label() { return window().MouseDisplay.Text(); }
};

TEST_F(KaraokeHints, ChordAreaInTheUpperHalfInChordsAndLyricsMode)
{
    Karaoke& k = display();
    GlobalStuff::KaraokeMode = 3;
    k.Event_MouseMove(30, 10);
    EXPECT_TRUE(k.InChordArea);
    EXPECT_EQ(label(), "Rightclick to edit chord: Am  at bar: 12");
    k.Event_MouseMove(30, 60);
    EXPECT_FALSE(k.InChordArea);
    EXPECT_EQ(label(), "Rightclick to edit lyric: Hel at bar: 12");
    k.Event_MouseMove(90, 10); // chord area of an item without a chord
    EXPECT_TRUE(k.InChordArea);
    EXPECT_EQ(label(), "");
}

TEST_F(KaraokeHints, ModesDecideWhatThePointerPointsAt)
{
    Karaoke& k = display();
    GlobalStuff::KaraokeMode = 2;
    k.Event_MouseMove(30, 60);
    EXPECT_EQ(label(), "Rightclick to edit chord: Am  at bar: 12");
    k.Event_MouseMove(90, 60);
    EXPECT_EQ(label(), "");
    for (int mode : {0, 1, 4}) {
        GlobalStuff::KaraokeMode = mode;
        k.Event_MouseMove(30, 10);
        EXPECT_FALSE(k.InChordArea);
        EXPECT_EQ(label(), "Rightclick to edit lyric: Hel at bar: 12") << mode;
    }
}

TEST_F(KaraokeHints, HiddenItemsAndOtherViewsGiveNoHint)
{
    Karaoke& k = display();
    GlobalStuff::KaraokeMode = 0;
    k.Event_MouseMove(30, 100); // over the box of an item the last paint did not show
    EXPECT_EQ(label(), "");
    k.Event_MouseMove(30, 10);
    EXPECT_EQ(label(), "Rightclick to edit lyric: Hel at bar: 12");
    window().bFullscreen = true;
    k.Event_MouseMove(90, 10);
    EXPECT_EQ(label(), "Rightclick to edit lyric: Hel at bar: 12");
    k.Event_MouseExit();
    EXPECT_EQ(label(), "");
    window().bFullscreen = false;
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
    k.Event_MouseMove(30, 10);
    EXPECT_EQ(label(), "");
}

TEST_F(KaraokeHints, ScrolledAndSubtitleDisplaysHitTheItemDrawnUnderThePointer)
{
    Karaoke& k = display();
    GlobalStuff::KaraokeMode = 0;
    k.Offset = 80;
    k.KaraokeText[2]->OnScreen = true;
    k.Event_MouseMove(30, 10);
    EXPECT_EQ(label(), "Rightclick to edit lyric: hidden at bar: 1");
    k.Offset = 0;
    k.SubtitleVoid = 200;
    k.Event_MouseMove(30, 210);
    EXPECT_EQ(label(), "Rightclick to edit lyric: Hel at bar: 12");
}

TEST_F(KaraokeHints, RightToLeftHitTestingFollowsTheMirroring)
{
    Karaoke& k = display();
    GlobalStuff::KaraokeMode = 0;
    GlobalStuff::bRightToLeft = true;
    // Item 0 (Left 20, Width 60) is drawn at x 520 to 580 on a control 600 wide.
    k.Event_MouseMove(550, 10);
    EXPECT_EQ(label(), "Rightclick to edit lyric: Hel at bar: 12");
    EXPECT_EQ(k.FindKaraoke(k.TextX(550), 10), 0);
    k.Event_MouseMove(30, 10);
    EXPECT_EQ(label(), "");
    GlobalStuff::bRightToLeft = false;
    EXPECT_EQ(k.TextX(550), 550);
}
