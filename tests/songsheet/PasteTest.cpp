// Pasting a chord text into the song sheet: with the keys the manual names (Ctrl+A, then Ctrl+V) and every other
// way to paste.

#include "WindowFixture.h"

#include "core/MenuBar1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

namespace {

// The sheet's text control and its document.
QTextEdit* sheetEdit(Zel& w)
{
    return static_cast<QTextEdit*>(w.txtSong.widget());
}

// Chooses Paste in the context menu once it is open; `chosen` tells when it was.
void chooseContextPaste(const std::shared_ptr<bool>& chosen, int triesLeft = 10000)
{
    QTimer::singleShot(0, [chosen, triesLeft] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (triesLeft > 0) chooseContextPaste(chosen, triesLeft - 1);
            return;
        }
        for (QAction* a : menu->actions())
            if (a->text().remove('&').startsWith("Paste")) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                *chosen = true;
                return;
            }
        menu->close();
    });
}

} // namespace

// Every way to paste (the two paste keys, the field's context menu, Edit > Paste) replaces the selected sheet with
// the clipboard's text once, as one undo step, the caret after it.
TEST_F(ZelPaste, EveryPastePathInsertsTheTextOnceAsOneUndoStep)
{
    Zel& w = activeWindow();
    QTextEdit* edit = sheetEdit(w);
    QWidget* field = w.txtSong.widget();
    struct Path
    {
        const char* name;
        std::function<void()> paste;
    };
    const std::vector<Path> paths{
        {"Ctrl+V", [&] { QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [&] { QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"context menu",
         [&] {
             const auto chosen = std::make_shared<bool>(false);
             chooseContextPaste(chosen);
             QWidget* viewport = edit->viewport();
             QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 20), viewport->mapToGlobal(QPoint(20, 20)));
             QApplication::sendEvent(viewport, &e);
             ASSERT_TRUE(runUntil([&] { return *chosen && !QApplication::activePopupWidget(); }));
         }},
        {"Edit > Paste", [] { MenuItemNamed("EditPaste").qaction()->trigger(); }},
    };
    char verse = 'a';
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        const std::string before = ".C   |G   |\r la   la";
        w.txtSong.Text(before);
        w.widget()->activateWindow(); // the context menu took it
        w.txtSong.SetFocus();
        ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == field; }));
        const std::string text = chordText(70'000, verse++);
        QApplication::clipboard()->setText(QString::fromStdString(text));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w.txtSong.SelLength(), w.txtSong.Length());
        path.paste();
        EXPECT_TRUE(w.txtSong.Text() == asSheet(text)) << "the sheet differs from the pasted text";
        EXPECT_EQ(w.txtSong.SelStart(), w.txtSong.Length());
        EXPECT_EQ(w.txtSong.SelLength(), 0);
        // One undo gives back the sheet from before the paste.
        edit->undo();
        EXPECT_EQ(w.txtSong.Text(), before);
    }
}
