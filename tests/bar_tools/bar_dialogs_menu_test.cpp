// The bar-range dialogs as the Edit menu opens them: a real MIDI file quantized, transposed, cut, pasted, given
// bars and rid of them, each step taken back by Undo; and the cut dialog's presets from the current view.

#include "shell/shell_test_support.h"
#include "support/TestData.h"

#include "bar_tools/BarRangeDialogs.h"
#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "event_list/SeqEventList.h"
#include "piano_roll/SeqRoll.h"
#include "platform/FolderItem.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <sstream>

namespace {

using shelltest::ShellTest;

// Walks sequence 0 by handing the engine back the id and tick it last returned, starting from
// zeros. The text holds tick, status and two data values; `d3` is fetched but not printed, so a
// difference in it alone would go unnoticed.
std::string songEvents()
{
    std::ostringstream out;
    int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
    for (;;) {
        SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3);
        // An id below 100 means there is no further event, so the test comes before the values are
        // printed.
        if (id < 100) break;
        out << tick << ' ' << status << ' ' << d1 << ' ' << d2 << '\n';
    }
    return out.str();
}

std::string songUndoText()
{
    // Zeroed, so the result is an empty string if the engine writes nothing.
    char buf[512] = {};
    SmfGetUndoDescription(0, buf);
    return buf;
}

// Runs a menu handler whose dialog shows modally; `fill` sets the dialog's controls once it shows, then OK is
// pushed. Returns whether the dialog showed.
template <class D> bool chooseAndConfirm(bool (*handler)(), std::function<void(D&)> fill)
{
    // Context object of the timer: if the handler returns without running an event loop,
    // destroying `alive` cancels the shot, which would otherwise use `shown` and `fill` after they
    // are gone.
    QObject alive;
    bool shown = false;
    // Queued before the handler is called, because a modal dialog blocks that call; the zero timer
    // then fires from the dialog's own event loop.
    QTimer::singleShot(0, &alive, [&] {
        if (D* d = D::existing()) {
            shown = true;
            if (fill) fill(*d);
            d->btnOK.Push();
        }
    });
    // The handler's own result is checked here; the return value only says whether a dialog of
    // type D was found.
    EXPECT_TRUE(handler());
    return shown;
}

class BarMenuTest : public ShellTest
{
  protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        GlobalStuff::ProductCode = 1;
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
        // Must be 0, the sequence that `songEvents` and `songUndoText` read.
        GlobalStuff::CurrentSeqId = 0;
    }
};

TEST_F(BarMenuTest, ARealSongIsEditedAndEachEditUndone)
{
    ZEL_TESTDATA_OR_SKIP(mid, "midi/mozart_aveverum.mid");
    ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(mid), 0));
    const std::string original = songEvents();
    ASSERT_FALSE(original.empty());

    struct Step
    {
        const char* undo;
        std::function<bool()> run;
    };
    // The order matters: every step works on the result of the one before, and the paste needs
    // what the cut put on the clipboard. `undo` is both the expected undo description and the
    // label in failure messages.
    const Step steps[] = {
        {"Quantize",
         [] {
             return chooseAndConfirm<seqQuantize>(AppCommands::_EditQuantize_Action,
                                                  [](seqQuantize& d) { d.popResolution.ListIndex(1); });
         }},
        {"Transpose",
         [] {
             return chooseAndConfirm<seqTranspose>(AppCommands::_EditTranspose_Action,
                                                   [](seqTranspose& d) { d.popSemitones.ListIndex(14); });
         }},
        {"Cut events",
         [] {
             return chooseAndConfirm<seqCopy>(AppCommands::_EditCutEvents_Action, [](seqCopy& d) {
                 d.txtFrom.Text("2");
                 d.txtThru.Text("3");
             });
         }},
        {"Paste events",
         [] {
             return chooseAndConfirm<seqPaste>(AppCommands::_EditPasteEvents_Action,
                                               [](seqPaste& d) { d.txtBar.Text("6"); });
         }},
        {"Insert bars",
         [] {
             // With insert the second field is a count, not a last bar: this puts two bars in at
             // bar 1. The delete step below uses the same dialog class, where 4 and 5 are the
             // first and last bar.
             return chooseAndConfirm<seqDelete>(AppCommands::_EditInsert_Action, [](seqDelete& d) {
                 d.txtBar1.Text("1");
                 d.txtBar2.Text("2");
             });
         }},
        {"Delete bars",
         [] {
             return chooseAndConfirm<seqDelete>(AppCommands::_EditDelete_Action, [](seqDelete& d) {
                 d.txtBar1.Text("4");
                 d.txtBar2.Text("5");
             });
         }},
    };
    std::vector<std::string> before;
    for (const Step& s : steps) {
        before.push_back(songEvents());
        EXPECT_TRUE(s.run()) << s.undo;
        EXPECT_EQ(songUndoText(), s.undo);
        // A step that changed nothing would make its undo check below meaningless.
        EXPECT_NE(songEvents(), before.back()) << s.undo;
    }
    EXPECT_EQ(GlobalStuff::ClipBoardId, 0);
    // Six steps start `i` at 6, and the body sees 5 down to 0. Comparing before the decrement ends
    // the loop without the unsigned index wrapping into the body.
    for (std::size_t i = std::size(steps); i-- > 0;) {
        EXPECT_TRUE(AppCommands::_EditUndo_Action());
        EXPECT_EQ(songEvents(), before[i]) << "after the undo of " << steps[i].undo;
    }
    EXPECT_EQ(songEvents(), original);
}

TEST_F(BarMenuTest, CutTakesItsPresetsFromTheCurrentView)
{
    SeqEventList& list = SeqEventList::instance();
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::EventList);
    struct Case
    {
        int channelRow;
        int typeRow;
        const char* channels;
        const char* kinds;
    };
    // Channel row 0 selects all sixteen channels and row n only the nth flag, so row 3 gives 0010
    // and then zeros. The first kind flag is set in all four cases, whatever the type row.
    const Case cases[] = {{0, 0, "1111111111111111", "1111111111111111"},
                          {3, 4, "0010000000000000", "1001000000100000"},
                          {0, 7, "1111111111111111", "1000100000011000"},
                          {16, 10, "0000000000000001", "1000000000000001"}};
    for (const Case& c : cases) {
        list.popIncludeChannels.SetIndexWithoutAction(c.channelRow);
        list.popIncludeTypes.SetIndexWithoutAction(c.typeRow);
        // The presets are taken up by a new dialog, so one left from the previous case has to go
        // before `instance()` is called.
        if (seqCopy* old = seqCopy::existing()) old->Close();
        seqCopy& d = seqCopy::instance();
        d.Type = "copy";
        const seqCopy::Args a = d.Call();
        EXPECT_EQ(a.channels, c.channels) << c.channelRow << "/" << c.typeRow;
        EXPECT_EQ(a.kinds, c.kinds) << c.channelRow << "/" << c.typeRow;
    }
    SeqRoll& roll = SeqRoll::instance();
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::PianoRoll);
    // Row 0 is channel 1 here, while in the event list it stands for all channels.
    roll.popRollChannel.SetIndexWithoutAction(0);
    // `existing()` is not null: the last case above called `Call()` without closing its dialog.
    seqCopy::existing()->Close();
    const seqCopy::Args a = seqCopy::instance().Call();
    EXPECT_EQ(a.channels, "1000000000000000");
    EXPECT_EQ(a.kinds, "1000000000000000");
}

} // namespace
