// Positions between the sheet's text and the song player's field after a character outside the Basic
// Multilingual Plane (an emoji): the sounding bar's colour, the bar that Play starts from at the caret and the
// chord that Next Chord selects all land on the text the user sees. The user's caret and what the user sees
// are read from the Qt field itself.

#include "WindowFixture.h"

#include "songsheet/SheetCompiler.h"
#include "songsheet/songsheet_test_support.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <string>
#include <vector>

using zeltest::ZelTest;

namespace {

const std::string kEmoji = "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units inside Qt

class ZelSheetPositions : public ZelTest
{
  protected:
    static QTextEdit& field(Zel& w) { return *static_cast<QTextEdit*>(w.txtSong.widget()); }

    // Puts the caret where the user would click: before the first occurrence of `before` in the field's text.
    static void caretBefore(Zel& w, const QString& before, int offset = 0)
    {
        QTextEdit& e = field(w);
        const int at = e.toPlainText().indexOf(before);
        ASSERT_GE(at, 0);
        QTextCursor c = e.textCursor();
        c.setPosition(at + offset);
        e.setTextCursor(c);
    }

    // The colour the user sees on the first character of `text` in the field.
    static QColor colourSeenAt(Zel& w, const QString& text)
    {
        QTextEdit& e = field(w);
        const int at = e.toPlainText().indexOf(text);
        QTextCursor c(e.document());
        c.setPosition(at);
        c.setPosition(at + 1, QTextCursor::KeepAnchor);
        return c.charFormat().foreground().color();
    }
};

} // namespace

TEST_F(ZelSheetPositions, EachBarsColourFallsOnItsOwnTextAfterAnEmoji)
{
    Zel& w = window();
    w.txtSong.Text(kEmoji + " Song\r.C  |G  |Am |F  |\rla la la la\r");
    zel::sheet::SheetCompiler compiler(95);
    compiler.Compile(w.txtSong.Text(), 120, "");
    std::vector<std::string> seen;
    for (const sheettest::Ev& e : sheettest::eventsOf(95, -8)) {
        w.txtSong.SelStart(e.d1);
        w.txtSong.SelLength(e.d2);
        seen.push_back(w.txtSong.SelText());
    }
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], "C  ");
    EXPECT_EQ(seen[1], "|G  ");
    EXPECT_EQ(seen[2], "|Am ");
    EXPECT_EQ(seen[3], "|F  ");

    // The follower's colouring of the third bar: "Am" turns red, its neighbours do not.
    const auto highlights = sheettest::eventsOf(95, -8);
    w.txtSong.SetTextColorRange(highlights[2].d1, highlights[2].d2, plat::Color::fromRgb(0xFF0000));
    EXPECT_EQ(colourSeenAt(w, "Am"), QColor(255, 0, 0));
    EXPECT_EQ(colourSeenAt(w, "G "), QColor(0, 0, 0x80));
    EXPECT_EQ(colourSeenAt(w, "F "), QColor(0, 0, 0x80));
}

TEST_F(ZelSheetPositions, PlayFromTheCaretStartsAtTheCaretsBarAfterAnEmoji)
{
    Zel& w = activeWindow();
    w.txtSong.Text(kEmoji + " Song\r.C  |G  |Am |F  |\rla la la la\r");
    zel::sheet::SheetCompiler compiler(95);
    compiler.Compile(w.txtSong.Text(), 120, "");
    const int32_t bar = compiler.seqNominator * compiler.seqDivision;
    // The caret on the blank after "Am", the last character of the third bar.
    caretBefore(w, "Am ", 2);
    w.selStart = w.txtSong.SelStart();
    w.selLength = w.txtSong.SelLength();
    int32_t fromBar = 0, toBar = 0;
    w.FindPlayRange(fromBar, toBar);
    EXPECT_EQ(fromBar, 3);
    EXPECT_EQ(w.ticksFrom, 2 * bar);
}

TEST_F(ZelSheetPositions, NextChordSelectsTheChordAfterAnEmoji)
{
    Zel& w = activeWindow();
    w.PopType.ListIndex(1);
    w.chkAutoStart.Value(false);
    w.txtSong.Text(kEmoji + " C G Am\rla la la\r");
    caretBefore(w, " Am"); // right after "G"
    w.DoAction(30);
    EXPECT_EQ(w.lblChord.Text(), "Am");
    EXPECT_EQ(field(w).textCursor().selectedText(), "Am") << "the selection is the chord that sounds";
    w.DoAction(30);
    EXPECT_EQ(w.lblChord.Text(), "");
}

// At the window's design size a long chord line stays one line over its lyric line: the field scrolls sideways.
TEST_F(ZelSheetPositions, ALongChordLineStaysOneLineOverItsLyrics)
{
    Zel& w = activeWindow();
    std::string chords = ".";
    std::string lyrics = " ";
    for (int i = 0; i < 12; ++i) {
        chords += "Am7     |";
        lyrics += "la la la ";
    }
    w.txtSong.Text(chords + "\r" + lyrics + "\r");
    QApplication::processEvents();
    EXPECT_EQ(w.txtSong.LineNumAtCharPos(int(chords.size()) - 1), 0) << "the chord line is not wrapped";
    EXPECT_EQ(w.txtSong.LineNumAtCharPos(int(chords.size()) + 1), 1);
    EXPECT_EQ(w.txtSong.LineCount(), 3);
    QTextEdit& e = *static_cast<QTextEdit*>(w.txtSong.widget());
    EXPECT_GT(e.horizontalScrollBar()->maximum(), 0) << "the rest of the line is reached by scrolling sideways";
}
