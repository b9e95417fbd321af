// What the song player's Play tells the user: a song with no style or a missing one, an empty sheet, and a
// built-in synthesizer that is not heard.

#include "WindowFixture.h"
#include "support/SilentAudioOutput.h"
#include "support/TestData.h"

#include "documents/Documents.h"
#include "engine/tqseq_testing.h"
#include "platform/Dialogs.h"

#include <QFile>
#include <QTest>

#include <array>
#include <chrono>
#include <thread>

using zeltest::ZelTest;

namespace {

class ZelPlayMessages : public ZelTest
{
  protected:
    void SetUp() override
    {
        ZelTest::SetUp();
        GlobalStuff::ProductCode = 4; // as the start-up of the song player's edition sets it
    }

    // Play clicked with the sheet as it is (a message box answered with OK when one is expected); the texts of
    // the message boxes shown.
    std::vector<std::string> clickPlay(Zel& w, bool boxExpected = false)
    {
        plat::DialogScript::reset();
        if (boxExpected) plat::DialogScript::expectMessage("OK");
        allowClick();
        w.btnPlay_Action();
        std::vector<std::string> texts;
        for (const auto& shown : plat::DialogScript::shown())
            texts.push_back(shown.text);
        return texts;
    }

    // The engine started again on the silent output (see SilentAudioOutput) until its port list marks the
    // synthesizer as not heard; the name it lists last.
    std::string synthesizerNotHeard()
    {
        ObjectsClose();
        ObjectsInit(4);
        SmfInit(0);
        SmfInit(95);
        MidiPortSendShort(0xC0, 0, 0); // starts the synthesizer now
        std::string name;
        runUntil([&] {
            int32_t index = 0;
            std::array<char, 512> text{};
            MidiPortGetNameDest(&index, text.data());
            name = text.data();
            return name == "Built-in synthesizer (no audio device)";
        });
        return name;
    }
};

} // namespace

TEST_F(ZelPlayMessages, PlayWithoutAStyleSaysNoneIsChosenAndTheButtonStaysPlay)
{
    struct Case
    {
        const char* what;
        const char* sheet;
    };
    for (const Case& c : {Case{"an empty sheet", ""}, Case{"a sheet of chords", ".C   |G   |\r la   la"}}) {
        SCOPED_TRACE(c.what);
        Zel& w = window();
        w.songStyleName.clear();
        w.txtSong.Text(c.sheet);
        const auto texts = clickPlay(w, true);
        ASSERT_EQ(texts.size(), 1u) << logText();
        EXPECT_EQ(texts[0], "No style is chosen for this song: choose one with the Style button.");
        EXPECT_EQ(w.btnPlay.Caption(), "Play") << "nothing plays, so the button offers Play";
        EXPECT_EQ(IsPlaying(), 0);
        EXPECT_FALSE(GlobalStuff::bZelPlaying);
    }
}

TEST_F(ZelPlayMessages, PlayWithAMissingStyleNamesIt)
{
    Zel& w = window();
    w.songStyleName = homePath_ + "/gone/Swing.sty";
    w.txtSong.Text(".C   |G   |");
    const auto texts = clickPlay(w, true);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Style " + homePath_ + "/gone/Swing.sty doesn't exist.");
    EXPECT_EQ(w.btnPlay.Caption(), "Play");
    EXPECT_EQ(IsPlaying(), 0);
}

TEST_F(ZelPlayMessages, PlayWithAStyleAndAnEmptySheetEndsWithTheButtonOnPlay)
{
    ZEL_TESTDATA_OR_SKIP(sty, "styles/LingusFunk.S066.sty");
    const std::string style = homePath_ + "/LingusFunk.S066.sty";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sty), QString::fromStdString(style)));
    Zel& w = activeWindow();
    w.songStyleName = style;
    w.txtSong.Text("");
    const auto texts = clickPlay(w);
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(runUntil([&] { return w.btnPlay.Caption() == "Play" && IsPlaying() == 0; }))
        << "the button reads " << w.btnPlay.Caption() << " while the engine plays " << IsPlaying();
    EXPECT_TRUE(runUntil([&] { return !GlobalStuff::bZelPlaying; }));
}

// An empty tempo field means the style's tempo: the song plays at it, the field stays empty, and the engine has
// nothing to say of a tempo. With no style nothing plays, and only that is told.
TEST_F(ZelPlayMessages, AnEmptyTempoFieldPlaysAtTheStylesTempoAndTellsNothingOfATempo)
{
    ZEL_TESTDATA_OR_SKIP(sty, "styles/LingusFunk.S066.sty");
    const std::string style = homePath_ + "/LingusFunk.S066.sty";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sty), QString::fromStdString(style)));
    int32_t id = 5;
    GlobalStuff::LoadStyle(plat::FolderItem::FromPath(style), id, -1, -1, "");
    ASSERT_EQ(id, 5);
    const int32_t styleTempo = SmfGetTempo(105);
    ASSERT_NE(styleTempo, 120) << "a style whose tempo is not the sequence's own";
    struct Case
    {
        const char* what;
        std::string style;
        std::vector<std::string> told;
        int32_t tempo;
    };
    for (const Case& c :
         {Case{"a style", style, {}, styleTempo},
          Case{"no style", "", {"No style is chosen for this song: choose one with the Style button."}, -1}}) {
        SCOPED_TRACE(c.what);
        Zel& w = activeWindow();
        w.songStyleName = c.style;
        w.txtTempo.Text("");
        w.txtSong.Text(".C   |G   |Am  |F   |");
        EXPECT_EQ(clickPlay(w, !c.told.empty()), c.told);
        EXPECT_EQ(GlobalStuff::TakeEngineMessages(), "") << "nothing left for a later message box";
        EXPECT_EQ(w.txtTempo.Text(), "");
        if (c.tempo > 0) EXPECT_EQ(SmfGetTempo(95), c.tempo) << "the style's tempo";
        if (w.btnPlay.Caption() == "Stop") w.btnPlay_Action();
        ASSERT_TRUE(runUntil([&] { return w.btnPlay.Caption() == "Play" && !GlobalStuff::bZelPlaying; }));
    }
}

TEST_F(ZelPlayMessages, TheFirstPlayOnASynthesizerThatIsNotHeardSaysSoOnce)
{
    ZEL_TESTDATA_OR_SKIP(sty, "styles/LingusFunk.S066.sty");
    const std::string style = homePath_ + "/LingusFunk.S066.sty";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sty), QString::fromStdString(style)));
    // The synthesizer's audio output opens but takes no sound (until the test ends).
    const testsupport::SilentAudioOutput silent;
    const std::string name = synthesizerNotHeard();
    ASSERT_EQ(name, "Built-in synthesizer (no audio device)") << "the port list";

    Zel& w = activeWindow();
    w.songStyleName = style;
    w.txtTempo.Text("240");
    w.txtSong.Text(".C   |G   |Am  |F   |\r la   la   la   la");
    auto texts = clickPlay(w);
    ASSERT_EQ(texts.size(), 1u) << "playing " << IsPlaying() << "\n" << logText();
    EXPECT_NE(texts[0].find("No audio device"), std::string::npos) << texts[0];
    EXPECT_EQ(plat::DialogScript::pending(), 0u);
    EXPECT_EQ(w.btnPlay.Caption(), "Stop");
    EXPECT_EQ(IsPlaying(), 1) << "the song plays all the same";
    w.btnPlay_Action();
    ASSERT_TRUE(runUntil([&] { return w.btnPlay.Caption() == "Play" && !GlobalStuff::bZelPlaying; }));
    texts = clickPlay(w);
    EXPECT_TRUE(texts.empty()) << "said once: " << (texts.empty() ? "" : texts[0]);
    EXPECT_EQ(IsPlaying(), 1);
    w.btnPlay_Action();
}

// In the chord-by-chord mode with Auto Start, the Next Chord button's first chord starts the band: on a synthesizer
// that is not heard the first band says so, as Play does, and the next one says nothing; both play.
TEST_F(ZelPlayMessages, TheNextChordButtonsFirstBandOnASynthesizerThatIsNotHeardSaysSoOnce)
{
    ZEL_TESTDATA_OR_SKIP(sty, "styles/LingusFunk.S066.sty");
    const std::string style = homePath_ + "/LingusFunk.S066.sty";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sty), QString::fromStdString(style)));
    const testsupport::SilentAudioOutput silent;
    ASSERT_EQ(synthesizerNotHeard(), "Built-in synthesizer (no audio device)") << "the port list";
    int32_t styleId = -2;
    GlobalStuff::LoadStyle(plat::FolderItem::FromPath(style), styleId, -1, -1, style);
    ASSERT_GE(styleId, 0);
    GlobalStuff::CurrentStyleId = styleId;
    Zel& w = activeWindow();
    w.PopType.ListIndex(1);
    w.chkAutoStart.Value(true);
    w.txtSong.Text("C   G   Am   F");
    for (const size_t told : {1u, 0u}) {
        SCOPED_TRACE(told == 1 ? "the first band" : "the second band");
        w.txtSong.SelStart(0);
        w.txtSong.SelLength(0);
        plat::DialogScript::reset();
        QTest::mouseClick(w.btnNextChord.widget(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([] { return IsPlaying() == 1; })) << logText();
        EXPECT_EQ(w.btnPlay.Caption(), "Stop");
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), told);
        if (told == 1) EXPECT_EQ(shown[0].text.rfind("No audio device was found", 0), 0u) << shown[0].text;
        EXPECT_EQ(IsPlaying(), 1) << "the band plays all the same";
        allowClick();
        w.btnPlay_Action();
        ASSERT_TRUE(runUntil([] { return IsPlaying() == 0; }));
        EXPECT_EQ(w.btnPlay.Caption(), "Play");
    }
}
