/*
 * Drives a multi-line and a single-line field inside one window and checks them both through their
 * own methods and through the Qt widgets beneath them. Text, selection, colours and line numbers
 * share one count of characters from 0, in which a line break is a single position and reads back
 * as a return character. Input arrives as Qt key, focus and mouse events, and the fields'
 * callbacks record what reaches them. Several tests of wrapping, focus and scrolling show the
 * window first.
 */
#include "platform/EditField.h"
#include "platform/Window.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <gtest/gtest.h>

using uitest::RecordingApp;

namespace {

// The third constructor argument makes sheet a multi-line field over a QTextEdit; without it tempo
// is a single line over a QLineEdit. Each test starts with a fresh pair.
struct FieldFixture : ::testing::Test
{
    // Members are built in this order and destroyed in reverse: the window has to exist before the
    // fields that take its address, and it outlives them.
    RecordingApp app;
    plat::Window w;
    plat::EditField sheet{&w, "txtSong", true};
    plat::EditField tempo{&w, "txtTempo"};
    void SetUp() override
    {
        w.Width(400);
        w.Height(300);
        // The width of 300 decides where long lines break, so the wrapping tests depend on it.
        sheet.SetBounds(0, 0, 300, 120);
        tempo.SetBounds(0, 130, 80, 22);
    }
};

TEST_F(FieldFixture, MultiLineTextUsesReturnAsLineBreak)
{
    sheet.Text("C  G\nla la\r\nlast");
    EXPECT_EQ(sheet.Text(), "C  G\rla la\rlast");
    // 4 + 1 + 5 + 1 + 4 = 15: the "\r\n" pair counts as one position, like the single "\n".
    EXPECT_EQ(sheet.Length(), 15);
    sheet.Text("one\rtwo");
    // The widget itself holds "\n", so code that reads the QTextEdit directly sees other line
    // breaks than callers of Text().
    EXPECT_EQ(static_cast<QTextEdit*>(sheet.widget())->toPlainText(), "one\ntwo");
}

TEST_F(FieldFixture, SelectionStartLengthAndText)
{
    sheet.Text("Am\rla la la");
    // Positions 0 and 1 are "Am", 2 is the line break, and the second line begins at 3.
    sheet.SelStart(3);
    sheet.SelLength(5);
    EXPECT_EQ(sheet.SelStart(), 3);
    EXPECT_EQ(sheet.SelLength(), 5);
    EXPECT_EQ(sheet.SelText(), "la la");
    sheet.SelStart(0);
    sheet.SelLength(4);
    EXPECT_EQ(sheet.SelText(), "Am\rl");
    sheet.SelLength(100); // kept inside the text
    EXPECT_EQ(sheet.SelLength(), 11);
    int changes = 0;
    sheet.TextChange = [&] { ++changes; };
    sheet.SelStart(3);
    sheet.SelLength(2);
    // Replacing the selection takes one text out and puts another in, yet the handler must hear of
    // it once.
    sheet.SelText("LA");
    EXPECT_EQ(sheet.Text(), "Am\rLA la la");
    EXPECT_EQ(changes, 1);

    tempo.Text("120");
    tempo.SelStart(1);
    tempo.SelLength(2);
    EXPECT_EQ(tempo.SelText(), "20");
    tempo.SelText("00");
    EXPECT_EQ(tempo.Text(), "100");
}

TEST_F(FieldFixture, ColourOfACharacterRange)
{
    sheet.TextColor(plat::RGB(0, 0, 0x80));
    sheet.Text("C G Am F\rla la la la");
    // Start 2 and length 3 cover positions 2, 3 and 4, so 1 and 5 on either side must keep the
    // field's own colour.
    sheet.SetTextColorRange(2, 3, plat::RGB(255, 0, 0));
    EXPECT_EQ(sheet.TextColorAt(1), plat::RGB(0, 0, 0x80));
    EXPECT_EQ(sheet.TextColorAt(2), plat::RGB(255, 0, 0));
    EXPECT_EQ(sheet.TextColorAt(4), plat::RGB(255, 0, 0));
    EXPECT_EQ(sheet.TextColorAt(5), plat::RGB(0, 0, 0x80));
    int changes = 0;
    sheet.TextChange = [&] { ++changes; };
    sheet.SetTextColorRange(0, 100, plat::RGB(0, 128, 0)); // past the end: up to the end
    // The text has 8 + 1 + 11 = 20 characters, so 18 lies near the end of the second line, inside
    // the clipped range.
    EXPECT_EQ(sheet.TextColorAt(18), plat::RGB(0, 128, 0));
    EXPECT_EQ(changes, 0); // colouring is no change of the text
}

TEST_F(FieldFixture, LineNumbersOfPositions)
{
    // The lines start at 0, 6, 13 and 14; the third is empty and consists of its break at 13
    // alone.
    sheet.Text("first\rsecond\r\rfourth");
    EXPECT_EQ(sheet.LineCount(), 4);
    EXPECT_EQ(sheet.LineNumAtCharPos(0), 0);
    EXPECT_EQ(sheet.LineNumAtCharPos(5), 0); // the line break belongs to its line
    EXPECT_EQ(sheet.LineNumAtCharPos(6), 1);
    EXPECT_EQ(sheet.LineNumAtCharPos(13), 2);
    EXPECT_EQ(sheet.LineNumAtCharPos(14), 3);
    // A position past the end counts as the last line instead of failing.
    EXPECT_EQ(sheet.LineNumAtCharPos(999), 3);
    EXPECT_EQ(sheet.CharPosAtLineNum(1), 6);
    EXPECT_EQ(sheet.CharPosAtLineNum(3), 14);
    EXPECT_EQ(tempo.LineNumAtCharPos(2), 0);
}

TEST_F(FieldFixture, CharacterPositionsAtPoints)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + "\r";
    sheet.Text(text);
    sheet.ScrollPosition(0);
    const int lineHeight = sheet.widget()->fontMetrics().lineSpacing();
    // Left of each shown line: the first character of that line; scrolled, the lines move up.
    EXPECT_EQ(sheet.LineNumAtCharPos(sheet.CharPosAtXY(0, 1)), 0);
    // Two and a half line heights down lands in the middle of the third line, index 2, so small
    // differences in font metrics do not move the point onto a neighbour.
    const int third = sheet.LineNumAtCharPos(sheet.CharPosAtXY(0, 4 + 2 * lineHeight + lineHeight / 2));
    EXPECT_EQ(third, 2);
    sheet.ScrollPosition(10);
    EXPECT_EQ(sheet.LineNumAtCharPos(sheet.CharPosAtXY(0, 1)), 10);
    // Past the text: its end.
    sheet.Text("ab");
    EXPECT_EQ(sheet.CharPosAtXY(500, 500), 2);
    EXPECT_EQ(tempo.CharPosAtXY(0, 1), 0);
}

TEST_F(FieldFixture, WrappedLinesCount)
{
    w.Show();
    std::string longLine;
    for (int i = 0; i < 60; ++i)
        longLine += "word ";
    // The long line has 60 * 5 = 300 characters and "end" follows its break. The text has only two
    // lines of its own, so a count above 2 shows that displayed rows are counted.
    sheet.Text(longLine + "\rend");
    const int lines = sheet.LineCount();
    EXPECT_GT(lines, 2);
    EXPECT_EQ(sheet.LineNumAtCharPos(sheet.Length() - 1), lines - 1);
    // The last character of the long line sits on the row just above "end", hence lines - 2.
    EXPECT_EQ(sheet.LineNumAtCharPos(int(longLine.size()) - 1), lines - 2);
}

TEST_F(FieldFixture, ScrollPositionIsTheFirstVisibleLine)
{
    w.Show();
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "line " + std::to_string(i) + "\r";
    sheet.Text(text);
    EXPECT_EQ(sheet.ScrollPosition(), 0);
    sheet.ScrollPosition(20);
    EXPECT_EQ(sheet.ScrollPosition(), 20);
    sheet.ScrollPosition(0);
    EXPECT_EQ(sheet.ScrollPosition(), 0);
}

TEST_F(FieldFixture, KeyDownGetsTheKeyAndCanSwallowIt)
{
    std::vector<std::string> keys;
    // The handler runs before the character is typed, and its result decides: true swallows the
    // key, false lets the field have it. Up has no text of its own and arrives as the character
    // with code 30.
    tempo.KeyDown = [&](const std::string& key) {
        keys.push_back(key);
        return key == "x"; // handled: not typed
    };
    uitest::key(tempo.widget(), Qt::Key_1, "1");
    uitest::key(tempo.widget(), Qt::Key_X, "x");
    uitest::key(tempo.widget(), Qt::Key_Up);
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "x", std::string(1, char(30))}));
    EXPECT_EQ(tempo.Text(), "1");
}

// Ctrl with a letter types a control character on X11 (Ctrl+A gives 1, the code of Home): the field's shortcut
// acts and the handler is not told of a named key.
TEST_F(FieldFixture, ACtrlShortcutIsNotTheNamedKeyOfItsCharacter)
{
    std::vector<std::string> keys;
    sheet.KeyDown = [&](const std::string& key) {
        keys.push_back(key);
        return true; // would swallow it
    };
    sheet.Text("C  G\rla la");
    sheet.SelStart(0);
    const struct
    {
        int qtKey;
        const char* text;
    } shortcuts[] = {{Qt::Key_A, "\x01"}, {Qt::Key_C, "\x03"}, {Qt::Key_D, "\x04"}};
    for (const auto& s : shortcuts) {
        // The event is built by hand because it needs both the Ctrl modifier and the control
        // character as its text.
        QKeyEvent e(QEvent::KeyPress, s.qtKey, Qt::ControlModifier, QString::fromLatin1(s.text));
        QApplication::sendEvent(sheet.widget(), &e);
    }
    EXPECT_TRUE(keys.empty()) << keys.size();
    EXPECT_EQ(sheet.SelLength(), sheet.Length()); // Ctrl+A selected all
    // Home itself is still the named key
    uitest::key(sheet.widget(), Qt::Key_Home);
    EXPECT_EQ(keys, std::vector<std::string>{std::string(1, char(1))});
}

// A Return typed into an empty field (a new song sheet) makes a line, whatever the field's alignment; so does
// each one after it.
TEST_F(FieldFixture, AReturnTypedIntoAnEmptyFieldMakesALine)
{
    for (const int alignment : {0, 1, 2, 3}) {
        SCOPED_TRACE(alignment);
        sheet.Alignment(alignment);
        sheet.Text("");
        // The counter starts after the field is emptied, so only the typed Return is counted.
        int changes = 0;
        sheet.TextChange = [&] { ++changes; };
        uitest::key(sheet.widget(), Qt::Key_Return, "\r");
        EXPECT_EQ(sheet.Text(), "\r");
        EXPECT_EQ(changes, 1);
        uitest::key(sheet.widget(), Qt::Key_Return, "\r");
        uitest::key(sheet.widget(), Qt::Key_A, "a");
        EXPECT_EQ(sheet.Text(), "\r\ra");
        // The handler refers to a counter that ends with this round; left in place, the next
        // round's Text("") could call it after the counter is gone.
        sheet.TextChange = nullptr;
    }
    // 3 means right-aligned. It is set before the text to check that replacing the whole text does
    // not reset it.
    sheet.Alignment(3);
    sheet.Text("one\rtwo");
    auto* doc = static_cast<QTextEdit*>(sheet.widget())->document();
    EXPECT_EQ(doc->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight)
        << "the alignment holds for the text set";
}

TEST_F(FieldFixture, FocusEventsAndReadOnly)
{
    std::vector<std::string> log;
    tempo.GotFocus = [&] { log.push_back("tempo got"); };
    tempo.LostFocus = [&] { log.push_back("tempo lost"); };
    sheet.GotFocus = [&] { log.push_back("sheet got"); };
    w.Show();
    w.widget()->activateWindow();
    QApplication::processEvents();
    log.clear(); // showing the window focuses its first field
    // The sheet has no LostFocus handler here, so if it loses the focus at this step, nothing is
    // logged.
    tempo.SetFocus();
    sheet.SetFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"tempo got", "tempo lost", "sheet got"}));
    EXPECT_EQ(w.Focus(), &sheet);
    sheet.ReadOnly(true);
    EXPECT_TRUE(sheet.ReadOnly());
    uitest::key(sheet.widget(), Qt::Key_A, "a");
    EXPECT_EQ(sheet.Text(), "");
    tempo.Alignment(3);
    EXPECT_TRUE(static_cast<QLineEdit*>(tempo.widget())->alignment() & Qt::AlignRight);
}

} // namespace

namespace {

TEST_F(FieldFixture, MouseDownOnceForAPressInTheTextArea)
{
    w.Show();
    int downs = 0;
    sheet.MouseDown = [&](int, int) {
        ++downs;
        return false;
    };
    // A QTextEdit takes mouse input on its viewport, a child widget. A press there could be seen
    // by both widgets, but the handler must run once.
    QWidget* viewport = static_cast<QTextEdit*>(sheet.widget())->viewport();
    uitest::press(viewport, {10, 10});
    uitest::release(viewport, {10, 10});
    EXPECT_EQ(downs, 1);
}

} // namespace

// Positions count characters: a character outside the Basic Multilingual Plane (an emoji, two UTF-16 units
// inside Qt) is one position, in the selection, the colours and the line positions alike.
TEST_F(FieldFixture, AnEmojiIsOnePosition)
{
    const std::string emoji = "\xF0\x9F\x98\x80"; // U+1F600
    sheet.Text(emoji + " .C|G|\r" + emoji + emoji + "la");
    // Positions: emoji 0, space 1, "." 2, "C" 3, "|" 4, "G" 5, "|" 6, break 7, two emoji 8 and 9,
    // "la" 10 and 11. In UTF-16 units everything after the first emoji would be off by one.
    EXPECT_EQ(sheet.Length(), 12);
    sheet.SelStart(3);
    sheet.SelLength(2);
    EXPECT_EQ(sheet.SelStart(), 3);
    EXPECT_EQ(sheet.SelLength(), 2);
    EXPECT_EQ(sheet.SelText(), "C|");
    sheet.SelStart(8);
    sheet.SelLength(2);
    EXPECT_EQ(sheet.SelText(), emoji + emoji) << "a selection never splits a character";
    EXPECT_EQ(sheet.SelLength(), 2);

    // Set after the text this time: positions 4 and 6 show that the colour also reaches text
    // already in the field.
    sheet.TextColor(plat::RGB(0, 0, 0x80));
    sheet.SetTextColorRange(5, 1, plat::RGB(255, 0, 0));
    EXPECT_EQ(sheet.TextColorAt(4), plat::RGB(0, 0, 0x80));
    EXPECT_EQ(sheet.TextColorAt(5), plat::RGB(255, 0, 0)) << "the G";
    EXPECT_EQ(sheet.TextColorAt(6), plat::RGB(0, 0, 0x80));

    EXPECT_EQ(sheet.LineNumAtCharPos(7), 0);
    EXPECT_EQ(sheet.LineNumAtCharPos(8), 1);
    EXPECT_EQ(sheet.CharPosAtLineNum(1), 8);

    tempo.Text(emoji + "120");
    tempo.SelStart(1);
    tempo.SelLength(2);
    EXPECT_EQ(tempo.SelText(), "12");
    EXPECT_EQ(tempo.SelStart(), 1);
    EXPECT_EQ(tempo.Length(), 4);
}

// Without wrapping, a line longer than the field stays one line and the field scrolls sideways.
TEST_F(FieldFixture, AFieldThatDoesNotWrapScrollsSideways)
{
    w.Show();
    std::string longLine = ".";
    for (int i = 0; i < 40; ++i)
        longLine += "C    |";
    EXPECT_TRUE(sheet.WrapLines()) << "multi-line fields wrap unless told otherwise";
    sheet.WrapLines(false);
    EXPECT_FALSE(sheet.WrapLines());
    // The long line has 1 + 40 * 6 = 241 characters, so its break is at 241 and the next line
    // starts at 242.
    sheet.Text(longLine + "\rla la");
    EXPECT_EQ(sheet.LineCount(), 2);
    EXPECT_EQ(sheet.LineNumAtCharPos(int(longLine.size()) - 1), 0);
    EXPECT_EQ(sheet.CharPosAtLineNum(1), int(longLine.size()) + 1);
    auto* e = static_cast<QTextEdit*>(sheet.widget());
    // Lets pending layout work finish before the range of the scroll bar is read.
    QCoreApplication::processEvents();
    EXPECT_GT(e->horizontalScrollBar()->maximum(), 0) << "the long line is reached by scrolling sideways";
    // Switching back lays out the text already in the field again, without setting it anew.
    sheet.WrapLines(true);
    EXPECT_GT(sheet.LineCount(), 2);
}
