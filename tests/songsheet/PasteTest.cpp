// Pasting a chord text into the song sheet with the keys the manual names: Ctrl+A, then Ctrl+V.

#include "WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <string>

namespace {

class ZelPaste : public zeltest::ZelTest
{
};

// A chord text of about `size` bytes: chord lines over lyric lines, as a song from the web looks.
std::string chordText(std::size_t size, char verse)
{
    std::string text;
    for (int line = 0; text.size() < size; ++line) {
        text += "Am      F       C       G7\n";
        text += std::string("verse ") + verse + " line " + std::to_string(line) + " la la la la la\n";
    }
    return text;
}

std::string asSheet(std::string text)
{
    for (char& c : text)
        if (c == '\n') c = '\r';
    return text;
}

} // namespace

TEST_F(ZelPaste, LargeChordTextsPastedOverTheWholeSheetWithCtrlAAndCtrlV)
{
    Zel& w = activeWindow();
    w.txtSong.Text(".C   |G   |\r la   la");
    w.txtSong.SetFocus();
    QWidget* field = w.txtSong.widget();
    ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == field; }));
    char verse = 'a';
    for (const std::size_t size : {10'000u, 70'000u, 350'000u, 70'000u}) {
        SCOPED_TRACE(size);
        const std::string text = chordText(size, verse++);
        QApplication::clipboard()->setText(QString::fromStdString(text));
        w.bSongIsDirty = false;
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        // Keys typed at once after the paste land behind it.
        QTest::keyClicks(field, QStringLiteral("Em"));
        const std::string sheet = w.txtSong.Text();
        EXPECT_EQ(sheet.size(), text.size() + 2);
        EXPECT_TRUE(sheet == asSheet(text) + "Em") << "the sheet differs from the pasted text";
        EXPECT_EQ(w.txtSong.SelStart(), w.txtSong.Length());
        EXPECT_TRUE(w.bSongIsDirty);
        QApplication::processEvents();
    }
}
