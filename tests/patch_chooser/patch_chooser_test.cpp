// The patch chooser: its lists in each mode, the filter, and the write-back to a song's program event with
// the audition on the MIDI output.

#include "documents/documents_test_support.h"

#include "instruments/Instruments.h"
#include "patch_chooser/PatchName.h"
#include "platform/System.h"

#include "core/CSeqChannel.h"
#include "playback/Playback.h"
#include "sequencer/Sequencer.h"

#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"

#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// A bank number is MSB * 128 + LSB, so Patch[130] is bank 1/2 and Patch[257] is bank 2/1. No Patch
// line refers to [Gone], so Ghost must not turn up in a list. The two blanks before Strings are
// deliberate: the numbered lists keep them and the list by name drops them.
const char* const kChooserIns = ".Patch Names\n[Piano Set]\n5=Grand\n7=Bright\n[Strings Plus]\n5=  Strings\n7=Slow\n"
                                "[Far]\n7=Top\n[Gone]\n5=Ghost\n.Instrument Definitions\nPatch[0]=Piano Set\n"
                                "Patch[130]=Strings Plus\nPatch[257]=Far\n";

// An opener with a fixed instrument that records what the chooser writes back.
class RecordingOpener : public PatchOpener
{
  public:
    plat::Window window;
    // -1 stands for no program or no bank, which is what a test gets unless it sets a field.
    int32_t patch = -1, msb = -1, lsb = -1;
    // One entry for each write-back: program, MSB, LSB, then 1 for a General MIDI choice or 0 for
    // one from the instrument file.
    std::vector<std::array<int32_t, 4>> writes;

    plat::Window& CallingWindow() override { return window; }
    void ReadPatch(int32_t& p, int32_t& m, int32_t& l) override
    {
        p = patch;
        m = msb;
        l = lsb;
    }
    void WritePatch(int32_t p, int32_t m, int32_t l, bool gm) override { writes.push_back({p, m, l, gm ? 1 : 0}); }
};

// Each test starts with chooser.ins loaded and one patch marked deleted, so four patches in three
// banks can be listed. The expected rows in the tests depend on exactly this set.
class PatchChooser : public doctest::DocumentsTest
{
  protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        startEdition(1);
        doctest::writeFile(path("chooser.ins"), kChooserIns);
        GlobalStuff::LoadIns(item(path("chooser.ins")));
        // The index follows the order of the file, where Bright is the second patch. A patch
        // inserted before it in kChooserIns would move the deletion to another one.
        GlobalStuff::InsPatches[1]->Deleted = true; // "Bright" is gone
    }
    void TearDown() override
    {
        // A test may leave the chooser open, and the chooser is one shared instance that would
        // carry over into the next test. The opener it was given is a local of the test body and
        // no longer exists here.
        if (PatchName* chooser = PatchName::existing()) chooser->Close();
        DocumentsTest::TearDown();
    }

    // Opens the chooser in a mode for an opener, as an activation does.
    PatchName& activate(PatchOpener& opener, int32_t mode)
    {
        // The mode and the opener have to be in place before Event_Activate, which fills the lists
        // and selects from them. An open chooser is reused, so a test can activate it again with
        // another opener or mode.
        GlobalStuff::PatchNameOption = mode;
        PatchName& chooser = PatchName::instance();
        chooser.Opener = &opener;
        chooser.Event_Activate();
        return chooser;
    }
    static std::vector<std::string> shown(const plat::ListBox& list)
    {
        std::vector<std::string> out;
        // Column 2 holds the text of a row in the patch list and in the bank list alike, so one
        // helper serves both.
        for (int row = 0; row < list.ListCount(); ++row)
            out.push_back(list.Cell(row, 2));
        return out;
    }
    static std::string selected(const plat::ListBox& list)
    {
        // A list without a selection has index -1. The word "none" keeps that case apart from a
        // row with an empty text.
        return list.ListIndex() < 0 ? "none" : list.Cell(list.ListIndex(), 2);
    }
};

// General MIDI rows stand in program order from 0, so the row index is the program number: program
// 40 selects row 40 and the last row reads 127.
TEST_F(PatchChooser, GeneralMidiListHasEveryProgramAndSelectsTheOpeners)
{
    RecordingOpener opener;
    opener.patch = 40;
    PatchName& chooser = activate(opener, 0);
    ASSERT_EQ(chooser.PatchList.ListCount(), 128);
    EXPECT_EQ(chooser.PatchList.ListIndex(), 40);
    EXPECT_EQ(chooser.PatchList.Cell(127, 0), "127");
    EXPECT_FALSE(chooser.PatchList.Cell(0, 2).empty());
    EXPECT_FALSE(chooser.BankList.Visible());
    // The second activation reads the opener again. Without a program it must clear the selection
    // of row 40 and not leave it standing.
    opener.patch = -1;
    chooser.Event_Activate();
    EXPECT_EQ(chooser.PatchList.ListIndex(), -1);
}

// Runs both voice lists against openers with a full, a missing and an unknown bank. The chooser
// stays open between the cases, so each activation must also replace the rows and selection of the
// case before.
TEST_F(PatchChooser, VoiceListByNumberAndByNameSelectTheOpenersPatch)
{
    struct Case
    {
        int32_t mode, patch, msb, lsb;
        std::vector<std::string> rows;
        const char* selected;
    };
    // The text is program[MSB/LSB]=name, ordered by program and then by bank. Bright is absent
    // because it is deleted, Ghost because its group belongs to no bank.
    const std::vector<std::string> byNumber = {"005[000/000]=Grand", "005[001/002]=  Strings", "007[001/002]=Slow",
                                               "007[002/001]=Top"};
    // Sorted by the name without its leading blanks; with them, Strings would come before Grand.
    const std::vector<std::string> byName = {"Grand", "Slow", "Strings", "Top"};
    const Case cases[] = {
        {1, 7, 1, 2, byNumber, "007[001/002]=Slow"},
        {1, 5, -1, 0, byNumber, "005[000/000]=Grand"}, // no bank: the first row of the program
        {1, 5, 9, 9, byNumber, "none"},                // a bank nobody has
        {2, 5, 1, 2, byName, "Strings"},
        {2, 7, 2, 1, byName, "Top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.patch));
        RecordingOpener opener;
        opener.patch = c.patch;
        opener.msb = c.msb;
        opener.lsb = c.lsb;
        PatchName& chooser = activate(opener, c.mode);
        EXPECT_EQ(shown(chooser.PatchList), c.rows);
        EXPECT_EQ(selected(chooser.PatchList), c.selected);
        EXPECT_EQ(chooser.PatchList.Left(), 20);
    }
    // This opener has no program, since only the bank name in column 3 matters here. Row 2 by name
    // is Strings, which comes from bank 130.
    RecordingOpener opener;
    PatchName& chooser = activate(opener, 2);
    EXPECT_EQ(chooser.PatchList.Cell(2, 3), "Strings Plus") << "the bank's name beside the patch's";
}

// The opener's MSB 1 and LSB 2 give 1 * 128 + 2 = 130, which selects the second bank; program 7 is
// then looked up among that bank's patches only.
TEST_F(PatchChooser, BanksModeListsTheBanksAndThePatchesOfTheSelectedOne)
{
    RecordingOpener opener;
    opener.patch = 7;
    opener.msb = 1;
    opener.lsb = 2;
    PatchName& chooser = activate(opener, 3);
    EXPECT_TRUE(chooser.BankList.Visible());
    EXPECT_EQ(shown(chooser.BankList), (std::vector<std::string>{"Piano Set", "Strings Plus", "Far"}));
    // Column 0 carries the combined bank number, padded to five digits.
    EXPECT_EQ(chooser.BankList.Cell(1, 0), "00130");
    EXPECT_EQ(selected(chooser.BankList), "Strings Plus");
    EXPECT_EQ(shown(chooser.PatchList), (std::vector<std::string>{"005=  Strings", "007=Slow"}));
    EXPECT_EQ(selected(chooser.PatchList), "007=Slow");
    // Setting the index from code is enough to refill the patch list; no new activation is needed.
    chooser.BankList.ListIndex(2); // another bank: its first row when the program is not there
    EXPECT_EQ(shown(chooser.PatchList), (std::vector<std::string>{"007=Top"}));
    EXPECT_EQ(selected(chooser.PatchList), "007=Top");

    // An MSB of -1 means no bank even though the LSB is still 2, and the first bank is selected
    // instead.
    opener.msb = -1;
    chooser.Event_Activate();
    EXPECT_EQ(selected(chooser.BankList), "Piano Set");
}

// The chooser is activated once and filtered four times in a row. After "str" has left one row,
// "002" must find three, which works only if each filter starts from the full list and not from
// the rows left over.
TEST_F(PatchChooser, FilterKeepsRowsContainingTheTextAndStartsFromTheFullList)
{
    RecordingOpener opener;
    PatchName& chooser = activate(opener, 1);
    const struct
    {
        const char* filter;
        // "str" finds Strings, so case does not count. "002" is matched against the whole row
        // text: it is the LSB of two rows and the MSB of Top. Three blanks count as no filter;
        // taken literally they would match nothing, as Strings has only two.
        std::vector<std::string> rows;
    } cases[] = {
        {"str", {"005[001/002]=  Strings"}},
        {"002", {"005[001/002]=  Strings", "007[001/002]=Slow", "007[002/001]=Top"}},
        {"   ", {"005[000/000]=Grand", "005[001/002]=  Strings", "007[001/002]=Slow", "007[002/001]=Top"}},
        {"T", {"005[001/002]=  Strings", "007[002/001]=Top"}},
    };
    for (const auto& c : cases) {
        chooser.txtFilter.Text(c.filter);
        chooser.btnFilter_Action();
        EXPECT_EQ(shown(chooser.PatchList), c.rows) << c.filter;
    }
}

// UpdatePatch takes a row of the list, not a program number. In the numbered list row 3 is program
// 7 in bank 2/1, while in the General MIDI list row 12 is program 12 itself.
TEST_F(PatchChooser, AChoiceIsWrittenToTheOpenerAsProgramAndBank)
{
    RecordingOpener opener;
    PatchName& chooser = activate(opener, 1);
    chooser.UpdatePatch(3); // 007[002/001]=Top
    ASSERT_EQ(opener.writes.size(), 1u);
    EXPECT_EQ(opener.writes[0], (std::array<int32_t, 4>{7, 2, 1, 0}));
    // A choice that is written also closes the chooser, so the reference taken above must not be
    // used after this point.
    EXPECT_EQ(PatchName::existing(), nullptr) << "the chooser closes";

    RecordingOpener gm;
    activate(gm, 0).UpdatePatch(12);
    ASSERT_EQ(gm.writes.size(), 1u);
    // A General MIDI choice comes with bank 0/0 and the last value 1, which tells it from a patch
    // of an instrument file in bank 0.
    EXPECT_EQ(gm.writes[0], (std::array<int32_t, 4>{12, 0, 0, 1}));

    // A program no MIDI message can carry is not written, and the chooser stays open.
    doctest::writeFile(path("high.ins"), ".Patch Names\n[A]\n200=High\n.Instrument Definitions\nPatch[0]=A\n");
    // Loading replaces the instruments of the fixture, so the list has a single row. Its program
    // 200 is above 127, the highest value a MIDI data byte can hold.
    GlobalStuff::LoadIns(item(path("high.ins")));
    RecordingOpener high;
    PatchName& chooser2 = activate(high, 1);
    ASSERT_EQ(chooser2.PatchList.ListCount(), 1);
    chooser2.UpdatePatch(0);
    EXPECT_TRUE(high.writes.empty());
    EXPECT_NE(PatchName::existing(), nullptr);
}

// Follows one choice through the real opener: the program event it creates in the song, the
// messages heard on the output, and the event read back by a second activation.
TEST_F(PatchChooser, ASongChannelGetsItsProgramEventAndHearsTheChoice)
{
    plat::Window caller;
    TestCaptureOpen();
    // Collects the captured short messages in the order sent. The buffer starts zeroed, so a
    // program change of two bytes shows 0 as its third value; messages of other lengths are left
    // out.
    const auto sent = [] {
        std::vector<std::array<int, 3>> out;
        for (int32_t i = 0; i < TestCaptureCount(); ++i) {
            uint8_t b[8] = {};
            int32_t len = 0;
            int64_t due = 0, at = 0;
            if (TestCaptureGet(i, b, sizeof b, &len, &due, &at) == 0 && (len == 2 || len == 3))
                out.push_back({b[0], b[1], b[2]});
        }
        return out;
    };

    SequencePatchOpener opener;
    opener.Window = &caller;
    opener.SeqId = GlobalStuff::CurrentSeqId;
    // Channels count from 0 here, so 3 gives the status bytes 192 + 3 = 195 for a program change
    // and 176 + 3 = 179 for a controller.
    GlobalStuff::SelectedChannel = 3;
    PatchName& chooser = activate(opener, 1);
    // The channel has no program event yet, so the chooser starts without a program or bank.
    EXPECT_EQ(chooser.patch, -1);
    EXPECT_EQ(chooser.bankNr, -1);
    chooser.UpdatePatch(3); // program 7 in bank 257
    // The write-back stores the id of the new event in the opener. The second activation below
    // relies on it to find the same event.
    ASSERT_GT(opener.EventId, 0) << "a program event is made at tick 0";
    EXPECT_EQ(SmfGetEventStatus(opener.SeqId, opener.EventId), 192 + 3);
    int32_t p = 0, m = 0, l = 0;
    SmfGetPatchMsbLsb(opener.SeqId, opener.EventId, &p, &m, &l);
    EXPECT_EQ((std::array<int32_t, 3>{p, m, l}), (std::array<int32_t, 3>{7, 2, 1}));
    // The order matters: controller 0 with the MSB and controller 32 with the LSB must come before
    // the program change, because a synthesizer applies the bank when the program change arrives.
    EXPECT_EQ(sent(), (std::vector<std::array<int, 3>>{{179, 0, 2}, {179, 32, 1}, {195, 7, 0}}));

    // The same event again, read back into the chooser.
    PatchName& again = activate(opener, 1);
    EXPECT_EQ(again.patch, 7);
    // MSB 2 and LSB 1 are put together again as 2 * 128 + 1 = 257.
    EXPECT_EQ(again.bankNr, 257);

    // No channel: nothing is sent, whatever the choice.
    TestCaptureOpen();
    zel::patches::audition(-1, 0, 0, 5);
    zel::patches::audition(16, 0, 0, 5);
    // The channel is valid this time, but 128 does not fit in a seven-bit data byte, so the whole
    // audition is dropped and not sent in part.
    zel::patches::audition(0, 128, 0, 5);
    EXPECT_TRUE(sent().empty());
    TestCaptureClose();
}

// Clicks the sequencer grid through its mouse handler. The chooser runs and closes while the click
// is being handled, so a timer has to make the choice from inside.
TEST_F(PatchChooser, AClickOnAChannelsInstrumentOpensTheChooserForThatChannel)
{
    for (auto& channel : GlobalStuff::SeqChannel)
        channel = std::make_shared<CSeqChannel>();
    Sequencer& sequencer = Sequencer::instance();
    sequencer.SeqView.CreateElements(false);
    // A cell's centre; cells count 11 per row from the header row.
    auto clickCell = [&](int32_t position) {
        const auto cell = sequencer.SeqView.Element(position);
        ASSERT_TRUE(cell);
        sequencer.SeqView_MouseDown(cell->left + cell->width / 2, cell->top + cell->height / 2);
    };

    // The header row: no channel, no chooser.
    clickCell(1);
    // Position 1 is the instrument column of the header row, which belongs to no channel.
    EXPECT_EQ(GlobalStuff::SelectedChannel, -1);
    EXPECT_EQ(PatchName::existing(), nullptr);

    // Channel 3's instrument cell: the chooser opens; its GM row 7 is clicked once the list is filled.
    GlobalStuff::PatchNameOption = 0;
    int tries = 0;
    bool chosen = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        PatchName* chooser = PatchName::existing();
        // The row count alone is not enough: the fill may still be running when all 128 rows are
        // there, so both conditions must hold before a row is clicked.
        if (chooser && chooser->PatchList.ListCount() == 128 && !chooser->Filling()) {
            // Stopped before the click, so that no later tick acts on a chooser that is closing.
            timer.stop();
            chosen = true;
            chooser->PatchList_CellClick(7, 2, 5, 5);
        } else if (++tries > 1000) {
            if (chooser) chooser->btnCancel_Action(); // taken once a running fill has ended
            if (!PatchName::existing()) timer.stop();
        }
    });
    timer.start();
    TestCaptureOpen();
    // Eleven cells to a row and row 0 as the header put channel index 3 in row 4, so its
    // instrument cell is 11 * 4 + 1 = 45.
    clickCell(11 * 4 + 1);
    EXPECT_EQ(GlobalStuff::SelectedChannel, 3);
    ASSERT_TRUE(chosen) << "the chooser was not filled";
    std::vector<std::array<int, 3>> sent;
    for (int32_t i = 0; i < TestCaptureCount(); ++i) {
        uint8_t b[8] = {};
        int32_t len = 0;
        int64_t due = 0, at = 0;
        if (TestCaptureGet(i, b, sizeof b, &len, &due, &at) == 0 && (len == 2 || len == 3))
            sent.push_back({b[0], b[1], b[2]});
    }
    TestCaptureClose();
    // Bank 0/0 is sent even for a General MIDI choice, ahead of program 7.
    EXPECT_EQ(sent, (std::vector<std::array<int, 3>>{{179, 0, 0}, {179, 32, 0}, {195, 7, 0}}));
    EXPECT_EQ(PatchName::existing(), nullptr);
    sequencer.Close();
}

} // namespace

namespace {

// Load asks for an instrument definition file in the data folder and lists its patches; a cancel keeps the lists.

TEST_F(PatchChooser, LoadAsksForAnInstrumentFileAndListsItsPatches)
{
    doctest::writeFile(path("other.ins"), ".Patch Names\n[Organ Set]\n3=Drawbar\n.Instrument Definitions\n"
                                          "Patch[0]=Organ Set\n");
    RecordingOpener opener;
    PatchName& chooser = activate(opener, 1);
    const std::vector<std::string> before = shown(chooser.PatchList);
    ASSERT_FALSE(before.empty());
    // The answer has to be queued before the button is pushed, since the dialog takes it while
    // Push runs.
    plat::DialogScript::expectCancel();
    chooser.btnLoad.Push();
    EXPECT_EQ(shown(chooser.PatchList), before);

    plat::DialogScript::expectOpenFile(path("other.ins"));
    chooser.btnLoad.Push();
    // The mode is still the list by number, and the patches of the new file replace the old ones
    // instead of joining them.
    EXPECT_EQ(shown(chooser.PatchList), (std::vector<std::string>{"003[000/000]=Drawbar"}));
    EXPECT_EQ(plat::CurrentMouseCursor(), plat::AppCursor::Arrow);
    const auto dialogs = plat::DialogScript::shown();
    // The cancelled dialog is recorded as well, hence two.
    ASSERT_EQ(dialogs.size(), 2u);
    for (const plat::DialogRecord& d : dialogs)
        EXPECT_EQ(d.title, "Select an instrument definition file");
}

} // namespace

namespace {

// A press (or release) at a window's content point, delivered as the window system delivers it; a delay of a
// few milliseconds after the last one makes two presses at one place a double click.
void mouseAt(plat::Window& w, QPoint local, bool press, int delay)
{
    // The event goes to the native window and Qt finds the widget under the point itself. The
    // point is therefore mapped from the content to the top-level window first.
    QWidget* top = w.widget()->window();
    const QPoint inTop = w.content()->mapTo(top, local);
    if (press)
        QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, inTop, delay);
    else
        QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, inTop, delay);
}

} // namespace

// Looks at the selected row twice, on two timer ticks, because a row that is in view when the
// chooser appears can still be scrolled away by layout work that runs afterwards.
TEST_F(PatchChooser, TheChooserOpensWithTheChannelsInstrumentSelectedInView)
{
    for (auto& channel : GlobalStuff::SeqChannel)
        channel = std::make_shared<CSeqChannel>();
    SmfInit(0);
    SmfAddEventNoPointer(0, 0, 0xC3, 19, 0, 0, ""); // Church Organ on channel 4
    Sequencer& sequencer = Sequencer::instance();
    // The window must really be shown: mouseAt needs its native window handle.
    sequencer.Show();
    GlobalStuff::SequencerSetBar(1);
    sequencer.SeqView.CreateElements(false);
    sequencer.SeqView.Refresh(true);
    const auto cell = sequencer.SeqView.Element(11 * 4 + 1);
    ASSERT_TRUE(cell);
    // The cell's position is relative to the grid, while mouseAt expects a point in the window's
    // content.
    const QPoint onCell = sequencer.SeqView.widget()->mapTo(
        sequencer.content(), QPoint(cell->left + cell->width / 2, cell->top + cell->height / 2));

    // The row's place in the list's viewport, looked at as soon as the chooser shows and again once the events
    // queued behind its showing (the view's delayed layout among them) have run.
    GlobalStuff::PatchNameOption = 0;
    enum class Seen { Nothing, Shown, Settled };
    Seen seen = Seen::Nothing;
    // -2 is neither a row nor the -1 of an empty selection, so a value that was never recorded
    // cannot pass for either.
    int selectedAtShow = -2, tries = 0;
    bool inViewAtShow = false, inViewLater = false;
    const auto rowInView = [](PatchName& chooser) {
        auto* view = qobject_cast<QTableWidget*>(chooser.PatchList.widget());
        if (!view) return false;
        const int row = chooser.PatchList.ListIndex();
        const int top = view->rowViewportPosition(row);
        // The whole row has to lie inside the viewport; one cut off at the top or bottom edge
        // counts as out of view.
        return row >= 0 && top >= 0 && top + view->rowHeight(row) <= view->viewport()->height();
    };
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        PatchName* chooser = PatchName::existing();
        const bool shown = chooser && chooser->PatchList.ListCount() == 128 && !chooser->Filling() &&
                           chooser->PatchList.widget()->isVisible();
        if (!shown) {
            if (++tries > 1000) {
                if (chooser) chooser->btnCancel_Action(); // taken once a running fill has ended
                if (!PatchName::existing()) timer.stop();
            }
            return;
        }
        // The first tick that finds the chooser filled and visible only records and returns. That
        // lets the event loop work off what is queued before the next tick measures again.
        if (seen == Seen::Nothing) {
            seen = Seen::Shown;
            selectedAtShow = chooser->PatchList.ListIndex();
            inViewAtShow = rowInView(*chooser);
            return;
        }
        seen = Seen::Settled;
        inViewLater = rowInView(*chooser);
        timer.stop();
        // Cancelling ends the chooser without a choice, which lets the mouse call that opened it
        // come to its end.
        chooser->btnCancel_Action();
    });
    timer.start();
    // The timer is already running, as the chooser opens while these mouse events are handled. The
    // delay of 1000 ms keeps the press from pairing with an earlier one as a double click.
    mouseAt(sequencer, onCell, true, 1000);
    mouseAt(sequencer, onCell, false, 1);
    EXPECT_EQ(GlobalStuff::SelectedChannel, 3);
    ASSERT_EQ(seen, Seen::Settled) << "the chooser was not shown filled";
    EXPECT_EQ(selectedAtShow, 19);
    EXPECT_TRUE(inViewAtShow) << "the channel's instrument is selected out of view";
    EXPECT_TRUE(inViewLater) << "the list's layout scrolled the instrument out of view";
    sequencer.Close();
}

// The first press opens the chooser over the grid and the second lands on its patch list at the
// same screen point. That second press belongs to the double click and must not pick the row
// beneath it.
TEST_F(PatchChooser, ADoubleClickOnTheInstrumentCellOpensTheChooserWithoutChoosing)
{
    for (auto& channel : GlobalStuff::SeqChannel)
        channel = std::make_shared<CSeqChannel>();
    SmfInit(0);
    const int32_t program = SmfAddEventNoPointer(0, 0, 0xC3, 20, 0, 0, "");
    Sequencer& sequencer = Sequencer::instance();
    sequencer.Show();
    sequencer.SeqView.CreateElements(false);
    sequencer.SeqView.Refresh(true);
    const auto cell = sequencer.SeqView.Element(11 * 4 + 1);
    ASSERT_TRUE(cell);
    const QPoint inGrid(cell->left + cell->width / 2, cell->top + cell->height / 2);
    const QPoint onCell = sequencer.SeqView.widget()->mapTo(sequencer.content(), inGrid);
    // Both presses share this screen point; the chooser is moved to it, not the pointer.
    const QPoint global = sequencer.content()->mapToGlobal(onCell);

    GlobalStuff::PatchNameOption = 0;
    bool secondSent = false, listFilled = false;
    int tries = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        PatchName* chooser = PatchName::existing();
        if (!chooser || !chooser->Visible()) return;
        if (!secondSent && chooser->PatchList.ListCount() == 128 && !chooser->Filling()) {
            // The chooser's patch list lies under the pointer, as a chooser opened over the grid does.
            const QPoint inList(40, 60);
            const QPoint listAt = chooser->PatchList.widget()->mapTo(chooser->content(), inList);
            // The window's new corner is the screen point minus the list point's offset in the
            // window. With the pointer at (500, 400) and an offset of (60, 130), the corner goes
            // to (440, 270).
            chooser->widget()->window()->move(global - chooser->content()->mapTo(chooser->widget()->window(), listAt));
            QCoreApplication::processEvents();
            // The point is mapped back from the screen after the move has been processed, so it is
            // right wherever the window ended up. The delay of 1 ms makes this press the second
            // half of the double click.
            mouseAt(*chooser, chooser->content()->mapFromGlobal(global), true, 1);
            mouseAt(*chooser, chooser->content()->mapFromGlobal(global), false, 1);
            secondSent = true;
            listFilled = true;
            return;
        }
        // Once the second press is sent, the following ticks cancel the chooser until it is gone.
        if (secondSent || ++tries > 1000) {
            if (PatchName* still = PatchName::existing()) still->btnCancel_Action(); // taken once a fill has ended
            if (!PatchName::existing()) timer.stop();
        }
    });
    timer.start();
    mouseAt(sequencer, onCell, true, 1000);
    mouseAt(sequencer, onCell, false, 1);
    EXPECT_EQ(GlobalStuff::SelectedChannel, 3);
    ASSERT_TRUE(listFilled) << "the chooser was not filled";
    // The lookup takes the id by pointer, so it gets a copy and the original stays unchanged. A
    // row chosen by mistake would show up as a program other than 20 in this event.
    int32_t id = program, v1 = 0, v2 = 0, v3 = 0;
    SmfGetEventDB(0, &id, &v1, &v2, &v3);
    EXPECT_EQ(v1, 20) << "the second press of the double click chose a program";
    // A chooser that is gone and one that is merely hidden both pass.
    EXPECT_EQ(PatchName::existing() ? PatchName::existing()->Visible() : false, false);
    sequencer.Close();
}
