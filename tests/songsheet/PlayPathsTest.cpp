// The song player's Play as a musician reaches it: with the caret where typing left it, at once after a song
// was opened (the window's activation coming back late), and a song whose style file is refused.

#include "WindowFixture.h"
#include "support/TestData.h"

#include "documents/Documents.h"
#include "platform/Dialogs.h"
#include "shell/AppCommands.h"
#include "songsheet/SongFile.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <string>

namespace {

const plat::Color kSung = plat::Color::fromRgb(0xFF0000);

class ZelPlayPaths : public zeltest::ZelTest
{
  protected:
    void SetUp() override
    {
        ZelTest::SetUp();
        GlobalStuff::ProductCode = 4;
        TestCaptureOpen();
    }
    void TearDown() override
    {
        ZelTest::TearDown();
        TestCaptureClose();
    }

    // The style of the tests copied into the home folder; empty when the test data is missing.
    std::string style()
    {
        const std::string source = zeltest::testDataPath("styles/LingusFunk.S066.sty");
        const std::string copy = homePath_ + "/LingusFunk.S066.sty";
        if (!QFile::exists(QString::fromStdString(copy)) &&
            !QFile::copy(QString::fromStdString(source), QString::fromStdString(copy)))
            return {};
        return copy;
    }

    std::string songFile(const std::string& name, const zel::songfile::SongFileData& song)
    {
        const std::string path = homePath_ + "/" + name;
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string bytes = zel::songfile::encodeSongFile(song);
        f.write(bytes.data(), qint64(bytes.size()));
        return path;
    }

    static void waitActive(QWidget* w)
    {
        w->activateWindow();
        ASSERT_TRUE(runUntil([w] { return QApplication::activeWindow() == w->window(); }));
    }
};

} // namespace

TEST_F(ZelPlayPaths, PlayWithTheCaretAtTheEndOfTheSheetPlaysFromTheFirstBar)
{
    const std::string sty = style();
    if (sty.empty()) GTEST_SKIP() << "no test data";
    for (const char* sheet : {".C   |G   |Am  |F   |\r la   la   la   la", ".C   |G   |Am  |F   |\r", ".C   |G   |"}) {
        SCOPED_TRACE(sheet);
        Zel& w = activeWindow();
        w.songStyleName = sty;
        w.txtTempo.Text("240");
        w.txtSong.Text(sheet);
        w.txtSong.SetFocus();
        ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == w.txtSong.widget(); }));
        QTest::keyClick(w.txtSong.widget(), Qt::Key_End, Qt::ControlModifier); // where typing leaves the caret
        ASSERT_EQ(w.txtSong.SelStart(), w.txtSong.Length());
        plat::DialogScript::reset();
        allowClick();
        QTest::mouseClick(w.btnPlay.widget(), Qt::LeftButton);
        EXPECT_TRUE(plat::DialogScript::shown().empty());
        EXPECT_EQ(w.btnPlay.Caption(), "Stop");
        EXPECT_EQ(IsPlaying(), 1) << logText();
        EXPECT_EQ(w.ticksFrom, 0) << "the song plays from its first bar";
        // The first bar is sung.
        EXPECT_TRUE(runUntil([&] { return w.txtSong.TextColorAt(1) == plat::Color::fromRgb(0xFF0000); }));
        allowClick();
        QTest::mouseClick(w.btnPlay.widget(), Qt::LeftButton);
        EXPECT_EQ(IsPlaying(), 0);
        ASSERT_TRUE(runUntil([] { return !GlobalStuff::bZelPlaying; }));
    }
}

// A sheet of forty lines, longer than the window: with the caret at its end the view stands at the end, and Play
// plays from the first bar. The view comes back up to the sung line, and follows it down again.
TEST_F(ZelPlayPaths, TheViewBringsTheSungLineIntoViewInBothDirections)
{
    const std::string sty = style();
    if (sty.empty()) GTEST_SKIP() << "no test data";
    std::string sheet;
    for (int verse = 1; verse <= 20; ++verse)
        sheet += ".C       |G       |\r la la la la  verse " + std::to_string(verse) + "\r";
    Zel& w = activeWindow();
    w.songStyleName = sty;
    w.txtTempo.Text("600");
    w.txtSong.Text(sheet);
    auto* edit = static_cast<QTextEdit*>(w.txtSong.widget());
    // Whether the character at the position stands in the sheet's view.
    const auto inView = [edit](int position) {
        QTextCursor at(edit->document());
        at.setPosition(position);
        return edit->viewport()->rect().contains(edit->cursorRect(at));
    };
    const int firstBar = 1;
    const int lastBar = int(sheet.rfind(".C")) + 1;
    w.txtSong.SetFocus();
    ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == w.txtSong.widget(); }));
    QTest::keyClick(w.txtSong.widget(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(inView(lastBar));
    ASSERT_FALSE(inView(firstBar)) << "the sheet is longer than the window";

    allowClick();
    QTest::mouseClick(w.btnPlay.widget(), Qt::LeftButton);
    ASSERT_EQ(w.btnPlay.Caption(), "Stop") << logText();
    ASSERT_TRUE(runUntil([&] { return w.txtSong.TextColorAt(firstBar) == kSung || w.btnPlay.Caption() != "Stop"; }));
    EXPECT_TRUE(inView(firstBar)) << "the first bar sounds in view";
    EXPECT_FALSE(inView(lastBar));
    ASSERT_TRUE(runUntil([&] { return w.txtSong.TextColorAt(lastBar) == kSung || w.btnPlay.Caption() != "Stop"; }));
    EXPECT_TRUE(inView(lastBar)) << "the last bar sounds in view";
    allowClick();
    QTest::mouseClick(w.btnPlay.widget(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([] { return !GlobalStuff::bZelPlaying; }));
}

// The open dialog has the activation while the song opens; the window gets it back only after Play was clicked.
TEST_F(ZelPlayPaths, PlayRightAfterOpeningASongReadsStopWhileTheSongPlays)
{
    const std::string sty = style();
    if (sty.empty()) GTEST_SKIP() << "no test data";
    zel::songfile::SongFileData data;
    data.styleName = sty;
    data.tempo = 240;
    data.sheet = ".C   |G   |Am  |F   |C   |G   |Am  |F   |\r la   la   la   la";
    const std::string path = songFile("Opened.sng", data);
    Zel& w = activeWindow();
    w.bSongIsDirty = false;
    QWidget dialog;
    dialog.show();
    waitActive(&dialog);
    plat::DialogScript::reset();
    plat::DialogScript::expectOpenFile(path);
    EXPECT_TRUE(AppCommands::_FileOpenSong_Action());
    ASSERT_EQ(w.txtSong.Text(), data.sheet);
    allowClick();
    QTest::mouseClick(w.btnPlay.widget(), Qt::LeftButton);
    ASSERT_EQ(IsPlaying(), 1);
    dialog.hide();
    waitActive(w.widget());
    ASSERT_TRUE(runUntil([] { return GlobalStuff::bZelPlaying; }));
    EXPECT_EQ(IsPlaying(), 1) << "the song plays on";
    EXPECT_EQ(w.btnPlay.Caption(), "Stop");
    allowClick();
    QTest::mouseClick(w.btnPlay.widget(), Qt::LeftButton);
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_EQ(w.btnPlay.Caption(), "Play");
}

// A chord-by-chord song whose style file is refused: one message at the open naming both files; the label and
// the tempo show the style that plays; nothing of the refusal is left for a later message box.
TEST_F(ZelPlayPaths, AnUnstructuredSongWithARefusedStyleSaysSoOnceAndShowsTheStyleThatPlays)
{
    const std::string sty = style();
    if (sty.empty()) GTEST_SKIP() << "no test data";
    const std::string refused = homePath_ + "/Broken.sty";
    {
        QFile f(QString::fromStdString(refused));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MThd but no style at all");
    }
    Zel& w = activeWindow();
    zel::songfile::SongFileData first;
    first.styleName = sty;
    first.tempo = 100;
    first.sheet = "C    G\rla   la";
    first.songType = 1;
    plat::DialogScript::reset();
    plat::DialogScript::expectOpenFile(songFile("First.sng", first));
    EXPECT_TRUE(AppCommands::_FileOpenSong_Action());
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    ASSERT_EQ(w.lblStyle.Text(), "LingusFunk.S066.sty");
    const std::string styleTempo = w.txtTempo.Text();

    zel::songfile::SongFileData second = first;
    second.styleName = refused;
    second.tempo = 77;
    second.sheet = "Am   F\rlo   lo";
    const std::string secondPath = songFile("Second.sng", second);
    plat::DialogScript::reset();
    plat::DialogScript::expectOpenFile(secondPath);
    plat::DialogScript::expectMessage("OK");
    EXPECT_TRUE(AppCommands::_FileOpenSong_Action());
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text.rfind("The style " + refused + " of the song " + secondPath + " cannot be loaded: ", 0), 0u)
        << shown[1].text;
    EXPECT_NE(shown[1].text.find("The song plays with the style LingusFunk.S066.sty"), std::string::npos)
        << shown[1].text;
    EXPECT_EQ(w.txtSong.Text(), second.sheet);
    EXPECT_EQ(w.lblStyle.Text(), "LingusFunk.S066.sty") << "the label names the style that plays";
    EXPECT_EQ(w.txtTempo.Text(), styleTempo);
    EXPECT_EQ(w.songStyleName, refused) << "the song still names its own style";
    EXPECT_EQ(GlobalStuff::TakeEngineMessages(), "") << "nothing is left for a later message box";
}
