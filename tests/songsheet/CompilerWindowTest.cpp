// The window's compilation: the sheet, tempo and style of the window become sequence 95 with its style loaded
// and the accompaniment generated; the sheet's export as a MIDI file.
#include "songsheet_test_support.h"
#include "support/TestData.h"

#include "core/GlobalStuff.h"
#include "songsheet/Zel.h"

#include "platform/Application.h"
#include "platform/Thread.h"

#include <QElapsedTimer>

#include <filesystem>

using sheettest::Ev;
using sheettest::eventsOf;

namespace {

class CompilerWindowTest : public sheettest::SheetTest
{
  protected:
    Zel& window()
    {
        Zel& w = Zel::instance();
        w.txtTempo.Text("100");
        return w;
    }
};

int32_t countNotes(int32_t seq)
{
    int32_t notes = 0;
    // Counts note-on events, 0x90 to 0x9F for the sixteen channels. The sheet's own events have
    // other statuses, so any hit comes from the generated accompaniment.
    for (const Ev& e : sheettest::events(seq))
        if (e.status >= 0x90 && e.status <= 0x9F) ++notes;
    return notes;
}

} // namespace

TEST_F(CompilerWindowTest, PlayableSequenceFromTheSheetWithItsStyle)
{
    ZEL_TESTDATA_OR_SKIP(prs, "styles/16beat.S556.prs");
    Zel& w = window();
    w.songStyleName = prs;
    w.txtSong.Text("Song\r.{i}C|G|\rla la\r.Am|F|{e}C|");
    // CreateSeq expects the sheet's sequence to be the current one already and leaves it current,
    // so the caller has to set it before and reset it after.
    GlobalStuff::CurrentSeqId = 95;
    w.CreateSeq();
    EXPECT_FALSE(GlobalStuff::bStyleMissing);
    EXPECT_EQ(SmfGetTempo(95), 100);
    EXPECT_EQ(eventsOf(95, -3), (std::vector<Ev>{Ev{0, -3, 0, 0, w.songStyleName}}));
    EXPECT_GT(countNotes(95), 0) << "the engine generated the accompaniment";
    EXPECT_EQ(eventsOf(95, -2).size(), 5u);
    // The last mark stands at offset 30, counted from 0; line ends, braces and the letters in them
    // take their places too.
    EXPECT_EQ(w.selStart, 30) << "the last highlight range compiled: the final tail";
    EXPECT_EQ(w.selLength, 1);
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 95) << "the caller sets it back";
}

TEST_F(CompilerWindowTest, AMissingStyleIsReportedAndTheSheetStillCompiles)
{
    Zel& w = window();
    w.songStyleName = data_ + "Styles/Nowhere.sty";
    w.txtSong.Text(".C|G|");
    GlobalStuff::CurrentSeqId = 95;
    // The answer has to be queued before the call, since CreateSeq shows the message while it
    // runs.
    plat::DialogScript::expectMessage("OK");
    w.CreateSeq();
    EXPECT_TRUE(GlobalStuff::bStyleMissing);
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Style " + w.songStyleName + " doesn't exist.");
    // The chords are compiled without the style; only the notes, which need it, are missing.
    EXPECT_EQ(eventsOf(95, -2).size(), 2u);
    EXPECT_EQ(countNotes(95), 0);
}

TEST_F(CompilerWindowTest, TheExportedMidiFileCarriesTheSheetsEvents)
{
    ZEL_TESTDATA_OR_SKIP(prs, "styles/16beat.S556.prs");
    Zel& w = window();
    w.songStyleName = prs;
    w.txtSong.Text(".C   |G   |\rHello world again\r.Am  |F   |\rSing along");
    const std::string target = data_ + "export";
    plat::DialogScript::expectSaveFile(target);
    EXPECT_TRUE(GlobalStuff::SaveFileAs(3));
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);
    const std::string bytes = coretest::readFile(target + ".mid");
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(bytes.substr(0, 4), "MThd");

    // Loaded into another sequence than 95, so that what is read below comes from the file and not
    // from the compilation.
    SmfLoad(98, bytes.data(), int32_t(bytes.size()));
    std::vector<std::pair<int32_t, std::string>> lyrics;
    for (const Ev& e : eventsOf(98, 5))
        lyrics.emplace_back(e.tick, e.text);
    int32_t division = 0, num = 0, den = 0;
    SmfGetTimesig(98, &num, &den, &division);
    // The bar is computed from the file's own division, so the ticks hold whatever resolution the
    // file has; beats times division fits the 4/4 meter of a new sheet.
    const int32_t bar = num * division;
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {1, "Hello "}, {bar, "world "}, {2 * bar, "again "}, {2 * bar + 1, "Sing "}, {3 * bar, "along "}};
    EXPECT_EQ(lyrics, expected);
    std::vector<std::pair<int32_t, std::string>> chords;
    for (const Ev& e : eventsOf(98, -2))
        chords.emplace_back(e.tick, e.text);
    const std::vector<std::pair<int32_t, std::string>> expectedChords = {
        {0, "C"}, {bar, "G"}, {2 * bar, "Am"}, {3 * bar, "F"}};
    EXPECT_EQ(chords, expectedChords);
    EXPECT_EQ(eventsOf(98, -4), (std::vector<Ev>{Ev{0, -4, 0, 0, "Main A"}}));
    EXPECT_GT(countNotes(98), 0) << "the accompaniment is in the file";
    EXPECT_EQ(SmfGetTempo(98), 100);
}

namespace {
// Compiles the window's sheet on a cooperative thread, as the follower does for the next song of a list.
class CompileThread : public plat::Thread
{
  public:
    bool done = false;
    int turnsOfOthers = 0;
    // Has to be set before Run, because Event_Run reads it at once, and the counter must outlive
    // the thread.
    int* ticker = nullptr;

  protected:
    void Event_Run() override
    {
        const int before = *ticker;
        // As the follower does: the sheet's sequence is made the current one where the compilation starts.
        GlobalStuff::CurrentSeqId = GlobalStuff::kSongSheetSeq;
        Zel::instance().CreateSeq();
        // The counter grows only when another thread gets a turn, so a difference above 0 shows
        // that CreateSeq yielded on the way.
        turnsOfOthers = *ticker - before;
        done = true;
    }
};

class Ticker : public plat::Thread
{
  public:
    int ticks = 0;
    bool stop = false;

  protected:
    void Event_Run() override
    {
        while (!stop) {
            ++ticks;
            // Threads here take turns by yielding; without this the loop would keep its turn and
            // stop could never be set.
            YieldToNext();
        }
    }
};
} // namespace

TEST_F(CompilerWindowTest, OnACooperativeThreadTheOtherThreadsRunBetweenLines)
{
    ZEL_TESTDATA_OR_SKIP(prs, "styles/16beat.S556.prs");
    Zel& w = window();
    w.songStyleName = prs;
    std::string sheet;
    // Four chords a round make 4 * 20 = 80, the number expected at the end.
    for (int i = 0; i < 20; ++i)
        sheet += ".C|G|Am|F|\rla la la la\r";
    w.txtSong.Text(sheet);
    // The window's own events (its activation, which gives the sheet's sequence back) run before the
    // compilation's first turn, as they may on a busy machine.
    plat::DoEvents(0);
    Ticker ticker;
    ticker.Run();
    CompileThread compile;
    compile.ticker = &ticker.ticks;
    compile.Run();
    QElapsedTimer t;
    t.start();
    while (!compile.done && t.elapsed() < 60000) // only a guard against a hang
        plat::DoEvents(5);
    // The loop ends at its next turn, which DoEvents gives it before ticker and compile leave the
    // scope.
    ticker.stop = true;
    plat::DoEvents(20);
    ASSERT_TRUE(compile.done);
    EXPECT_GT(compile.turnsOfOthers, 0);
    EXPECT_EQ(eventsOf(95, -2).size(), 80u);
}

TEST_F(CompilerWindowTest, ALoadedStylesTempoGoesToTheOpenSheetsTempoFieldAndTheSong)
{
    ZEL_TESTDATA_OR_SKIP(prs, "styles/16beat.S556.prs");
    Zel& w = window();
    // Field and song start from the same tempo, which must differ from the style's, or the check
    // could not tell whether anything was carried over.
    w.txtTempo.Text("47");
    SmfSetTempo(GlobalStuff::CurrentSeqId, 47);
    GlobalStuff::bUseTempoOfStyleInSong = true;
    int32_t id = 0;
    GlobalStuff::LoadStyle(plat::FolderItem::FromPath(prs), id, -1, -1, "");
    ASSERT_GE(id, 0);
    // The sequence of a loaded style is its id plus 100.
    const int32_t styleTempo = SmfGetTempo(id + 100);
    ASSERT_NE(styleTempo, 47);
    EXPECT_EQ(w.txtTempo.Text(), std::to_string(styleTempo));
    EXPECT_EQ(SmfGetTempo(GlobalStuff::CurrentSeqId), styleTempo);
    // The request holds for one load and is cleared by it.
    EXPECT_FALSE(GlobalStuff::bUseTempoOfStyleInSong);
}
