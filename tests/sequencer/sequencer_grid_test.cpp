/*
 * Drives the sequencer window's channel grid and bar grid by calling their mouse, wheel, key and
 * menu handlers with pixel positions, then checks the song, the MIDI messages sent and what the
 * grids show. Tests put events into song 0 and refresh the channel grid, which stores the ids of
 * the chased events in GlobalStuff::SeqChannel; knobs, fields and secondary clicks then work on
 * those ids. A capture count taken before an action marks where its messages begin. Mutes, the
 * recording flag and the contextual-click flag are global, so they have to be put back after use.
 */
#include "documents/Documents.h"
#include "platform/FolderItem.h"
#include "playback/playback_test_support.h"
#include "support/EventCount.h"
#include "support/TestData.h"

#include "event_list/SeqEventList.h"
#include "piano_roll/SeqRoll.h"
#include "platform/Control.h"
#include "platform/Dialogs.h"
#include "platform/Menu.h"
#include "platform/System.h"
#include "sequencer/Sequencer.h"
#include "shell/AppCommands.h"
#include "staff/SeqStaff.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

using playbacktest::Bytes;
using playbacktest::captured;

// The channel grid has 11 columns and a header row ahead of channel 0, so the element for channel
// c, column k has the index 11 * (c + 1) + k. The patch field of channel 6 is 11 * 7 + 2 = 79.
class SequencerGridTest : public playbacktest::PlaybackTest
{
  protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        seq_ = &Sequencer::instance();
        seq_->Show();
    }
    // The click flag and the mutes outlive the window and would change the next test. The views
    // opened from the menus are looked up with existing(), so that closing them does not create
    // them first.
    void TearDown() override
    {
        plat::IsContextualClick(false);
        for (int32_t c = 0; c < 16; ++c)
            SetChannelMute(c, 0);
        if (SeqEventList* v = SeqEventList::existing()) v->Close();
        if (SeqStaff* v = SeqStaff::existing()) v->Close();
        if (SeqRoll* v = SeqRoll::existing()) v->Close();
        if (Sequencer* s = Sequencer::existing()) s->Close();
        PlaybackTest::TearDown();
    }
    // The centre of a cell of channel c, column k, in grid coordinates.
    static int cx(int k)
    {
        // The columns differ in width, so their left edges are listed. The point lies 2 pixels
        // inside the edge: column 5 gives 293 + 2 = 295.
        const int lefts[11] = {5, 23, 185, 221, 257, 293, 347, 365, 383, 401, 419};
        return lefts[k] + 2;
    }
    // The header is 25 pixels high and the rows 18, so channel 3 gives 25 + 54 + 2 = 81.
    static int cy(int c) { return 25 + 18 * c + 2; }
    // The contextual flag is raised for this one call and dropped again, so that a later direct
    // call of SeqView_MouseDown is a primary click. The result tells whether the grid goes on to
    // track a drag.
    bool press(int k, int c, bool contextual = false)
    {
        plat::IsContextualClick(contextual);
        const bool tracked = seq_->SeqView_MouseDown(cx(k), cy(c));
        plat::IsContextualClick(false);
        return tracked;
    }
    // The id is passed by value because SmfGetEventDB writes through its pointer, setting -1 for
    // an event that is gone; the caller's id stays intact. For a controller event the second value
    // is its setting.
    static int32_t value2(int32_t id)
    {
        int32_t v1 = 0, v2 = 0, v3 = 0;
        SmfGetEventDB(0, &id, &v1, &v2, &v3);
        return v2;
    }
    static int32_t eventCount()
    {
        int32_t n = 0;
        // Event ids start at 100, so a smaller result ends the walk.
        for (int32_t id = SmfGetNextEventId(0, 0); id >= 100; id = SmfGetNextEventId(0, id))
            ++n;
        return n;
    }
    Sequencer* seq_ = nullptr;
};

using testsupport::EventCount;

TEST_F(SequencerGridTest, MuteAndSoloSendTheirMessagesAndHints)
{
    Sequencer& s = *seq_;
    int32_t from = TestCaptureCount();
    EXPECT_TRUE(press(0, 3));
    EXPECT_EQ(GetChannelMute(3), 1);
    const auto muted = captured(from);
    ASSERT_GE(muted.size(), 3u);
    // A mute silences the channel in this order: all notes off (123), all sound off (120), then
    // the pitch bend at its centre, 64 * 128 = 8192.
    EXPECT_EQ(muted[0], (Bytes{0xB3, 123, 0}));
    EXPECT_EQ(muted[1], (Bytes{0xB3, 120, 0}));
    EXPECT_EQ(muted[2], (Bytes{0xE3, 0, 64}));
    EXPECT_EQ(s.SeqView.GetInfo(11 * 4, false, true),
              "Channel 4 muted, leftclick to mute/unmute, rightclick to solo/unsolo");

    from = TestCaptureCount();
    EXPECT_TRUE(press(0, 3));
    EXPECT_EQ(GetChannelMute(3), 0);
    for (const Bytes& m : captured(from))
        EXPECT_FALSE(m.size() == 3 && (m[0] & 0xF0) == 0xE0) << "no pitch bend reset on an unmute";

    from = TestCaptureCount();
    // A contextual click solos: it mutes the other 15 channels and returns false, as there is
    // nothing to drag. Channel 3 was already audible and stays so, hence it is missing from the
    // list of centred bends.
    EXPECT_FALSE(press(0, 3, true));
    for (int32_t c = 0; c < 16; ++c)
        EXPECT_EQ(GetChannelMute(c), c == 3 ? 0 : 1) << c;
    std::vector<int> centred;
    for (const Bytes& m : captured(from))
        if (m.size() == 3 && (m[0] & 0xF0) == 0xE0 && m[1] == 0 && m[2] == 64) centred.push_back(m[0] & 15);
    EXPECT_EQ(centred, (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));

    // A second solo click on the one audible channel turns all the others on again.
    EXPECT_FALSE(press(0, 3, true));
    for (int32_t c = 0; c < 16; ++c)
        EXPECT_EQ(GetChannelMute(c), 0) << c;

    // With every channel muted beforehand, the solo has to open channel 5 itself and not merely
    // mute the rest.
    for (int32_t c = 0; c < 16; ++c)
        SetChannelMute(c, 1);
    press(0, 5, true);
    for (int32_t c = 0; c < 16; ++c)
        EXPECT_EQ(GetChannelMute(c), c == 5 ? 0 : 1) << c;
}

// A drag sets the value at the mouse-down plus the pixels moved upwards, held to 0 to 127. From
// 100, 60 up gives 127, 110 down gives 0 and 5 up gives 105. The last step shows that it counts
// from the mouse-down and not from the step before, which had reached 0.
TEST_F(SequencerGridTest, KnobDragsAndWheelSetTheController)
{
    Sequencer& s = *seq_;
    const int32_t vol = add(0, 176 + 2, 7, 100);
    s.SeqView.Refresh(true);
    // The knob must have found this event, otherwise the drag would add a new one and the id
    // checked below would never change.
    ASSERT_EQ(GlobalStuff::SeqChannel[2]->VolEventId, vol);

    const int x = cx(7);
    int32_t from = TestCaptureCount();
    const int y = cy(2);
    ASSERT_TRUE(s.SeqView_MouseDown(x, y));
    EXPECT_EQ(s.ValueMouseDown, 100);
    s.SeqView_MouseDrag(x, y);
    EXPECT_EQ(captured(from).size(), 0u) << "a click without a drag sends nothing";
    s.SeqView_MouseDrag(x, y - 60);
    EXPECT_EQ(value2(vol), 127);
    s.SeqView_MouseDrag(x, y + 110);
    EXPECT_EQ(value2(vol), 0);
    s.SeqView_MouseDrag(x, y - 5);
    EXPECT_EQ(value2(vol), 105);
    EXPECT_EQ(captured(from).back(), (Bytes{0xB2, 7, 105}));
    s.SeqView_MouseUp(x, y);
    EXPECT_EQ(s.SeqViewY, -1);

    from = TestCaptureCount();
    EXPECT_TRUE(s.SeqView_MouseWheel(x, y, 0, 0));
    EXPECT_EQ(captured(from).size(), 0u);
    EXPECT_EQ(value2(vol), 105);
    s.SeqView_MouseWheel(x, y, 0, 1);
    EXPECT_EQ(value2(vol), 106);
    // The wheel moves the value by one per call in the direction of the sign, so -3 goes from 106
    // to 105. A movement of 0 sends nothing, though the call still returns true.
    s.SeqView_MouseWheel(x, y, 0, -3);
    EXPECT_EQ(value2(vol), 105);
    EXPECT_FALSE(s.SeqView_MouseWheel(cx(5), y, 0, 1));

    // A press on the events cell is tracked like one on a knob, but dragging from it must not
    // reach the volume.
    ASSERT_TRUE(press(5, 2));
    s.SeqView_MouseDrag(cx(5), y - 30);
    EXPECT_EQ(value2(vol), 105);
}

TEST_F(SequencerGridTest, AKnobWithoutAnEventAddsOneAtTheSongsStart)
{
    Sequencer& s = *seq_;
    // The note makes the song reach bar 6, so that bar 3 in the From field lies inside it. The new
    // event must still go to tick 0 and not to bar 3.
    add(barTick(6), 144 + 4, 60, 100);
    s.txtFrom.Text("3");
    s.SeqView.Refresh(true);
    const int32_t before = eventCount();
    const int y = cy(4);
    ASSERT_TRUE(s.SeqView_MouseDown(cx(6), y));
    s.SeqView_MouseDrag(cx(6), y - 10);
    ASSERT_EQ(eventCount(), before + 1);
    const int32_t id = GlobalStuff::SeqChannel[4]->ModEventId;
    ASSERT_GE(id, 100);
    int32_t walk = id, d1 = 0, d2 = 0, d3 = 0;
    SmfGetEventDB(0, &walk, &d1, &d2, &d3);
    EXPECT_EQ(d1, 1);
    EXPECT_EQ(d2, GlobalStuff::ctrlDefault1 + 10);
    EXPECT_EQ(SmfGetEventTicks(0, id), 0);
    // Later steps of the drag change that event.
    s.SeqView_MouseDrag(cx(6), y - 12);
    // The first step stored the new event's id in the channel's record, so the second step edits
    // that event. The value is again counted from the mouse-down, 12 above the default and not 10
    // + 12.
    EXPECT_EQ(eventCount(), before + 1);
    EXPECT_EQ(value2(id), GlobalStuff::ctrlDefault1 + 12);
}

// The chased event was deleted behind the grid's back: the turn is heard and written as a new event.
TEST_F(SequencerGridTest, AKnobWhoseChasedEventIsGoneWritesANewOne)
{
    Sequencer& s = *seq_;
    const std::string log = openLog();
    int32_t vol = add(barTick(2), 176 + 3, 7, 90);
    s.txtFrom.Text("2");
    s.SeqView.Refresh(true);
    ASSERT_EQ(GlobalStuff::SeqChannel[3]->VolEventId, vol);
    // There is no refresh after the deletion, so the channel's record still holds the dead id when
    // the wheel turns.
    SmfDeleteEvent(0, &vol);
    const int32_t before = eventCount();
    const int32_t from = TestCaptureCount();
    s.SeqView_MouseWheel(cx(7), cy(3), 0, 1);
    // The deleted event's 90 can no longer be read, so the turn starts from the controller's
    // default.
    const uint8_t turned = uint8_t(GlobalStuff::ctrlDefault7 + 1);
    EXPECT_EQ(captured(from).front(), (Bytes{0xB3, 7, turned}));
    ASSERT_EQ(eventCount(), before + 1);
    const int32_t added = GlobalStuff::SeqChannel[3]->VolEventId;
    ASSERT_GE(added, 100);
    EXPECT_NE(added, vol);
    EXPECT_EQ(SmfGetEventTicks(0, added), 0);
    EXPECT_EQ(value2(added), turned);
    // The log is released before it is read, so that its text has reached the file.
    GlobalStuff::LogFile.reset();
    EXPECT_NE(coretest::readFile(log).find("Invalid eventId in StyleEditor.Sequencer.ElementSetValue"),
              std::string::npos);
}

// The program change found for channel 2 shows which bar the text was read as: bar 3 or later
// finds the late one, bar 1 the early one. Numbers past the end, even 1e20, which no integer here
// can hold, count as a late bar, while empty text, nan, words and negative numbers fall back to
// the start.
TEST_F(SequencerGridTest, TheFromFieldReadsHugeAndNonNumbersWithinRange)
{
    Sequencer& s = *seq_;
    const int32_t early = add(0, 0xC2, 3);
    const int32_t late = add(barTick(3), 0xC2, 9);
    add(barTick(4), 0x92, 60, 100);
    struct Case
    {
        const char* typed;
        int32_t patchEvent;
    };
    for (const Case& c : {Case{"99", late}, Case{"1e20", late}, Case{"4", late}, Case{"", early}, Case{"nan", early},
                          Case{"-1e20", early}, Case{"abc", early}}) {
        SCOPED_TRACE(c.typed);
        s.txtFrom.Text(c.typed);
        // Setting the text alone changes nothing here; leaving the field is what applies it.
        s.txtFrom_LostFocus();
        EXPECT_EQ(GlobalStuff::SeqChannel[2]->PatchEventId, c.patchEvent);
    }
}

TEST_F(SequencerGridTest, PatchFieldWritesProgramsAndBanks)
{
    Sequencer& s = *seq_;
    struct Case
    {
        std::string typed;
        bool written;
        int32_t program;
    };
    // A fraction is cut off, so 7.9 writes program 7. Empty text, words and numbers outside 0 to
    // 127 write no event, though the field still closes.
    const Case cases[] = {{"12", true, 12},  {"7.9", true, 7},  {"", false, 0},
                          {"abc", false, 0}, {"128", false, 0}, {"-1", false, 0}};
    for (const Case& c : cases) {
        // The song is emptied for each case, so an id of 100 or more proves that this entry wrote
        // the program change.
        SmfInit(0);
        s.SeqView.Refresh(true);
        ASSERT_TRUE(press(2, 6));
        ASSERT_TRUE(s.txtEdit.Visible()) << c.typed;
        EXPECT_TRUE(s.TextControlActive);
        s.txtEdit.Text(c.typed);
        const int32_t from = TestCaptureCount();
        // Character 13 is Return, which takes the text and hides the field. Character 27 further
        // down is Escape, which hides it and drops the text.
        s.txtEdit_KeyDown(std::string(1, char(13)));
        EXPECT_FALSE(s.txtEdit.Visible());
        EXPECT_FALSE(s.TextControlActive);
        const int32_t id = GlobalStuff::SeqChannel[6]->PatchEventId;
        EXPECT_EQ(id >= 100, c.written) << c.typed;
        if (!c.written) continue;
        int32_t program = -1, msb = -1, lsb = -1;
        SmfGetPatchMsbLsb(0, id, &program, &msb, &lsb);
        EXPECT_EQ(program, c.program);
        EXPECT_EQ(s.SeqView.Element(11 * 7 + 2)->caption, std::to_string(c.program));
        bool sent = false;
        for (const Bytes& m : captured(from))
            sent = sent || m == Bytes{0xC6, uint8_t(c.program)};
        EXPECT_TRUE(sent) << c.typed;
    }

    SmfInit(0);
    const int32_t pc = add(0, 192 + 1, 20);
    add(0, 176 + 1, 0, 3);
    s.SeqView.Refresh(true);
    // The msb field changes the bank select that goes with an existing program change, so the
    // program must still be 20 afterwards. Channel 9 at the end has no program change, and there
    // the field stays shut.
    ASSERT_TRUE(press(3, 1));
    s.txtEdit.Text("5");
    s.txtEdit_KeyDown(std::string(1, char(13)));
    int32_t program = -1, msb = -1, lsb = -1;
    SmfGetPatchMsbLsb(0, pc, &program, &msb, &lsb);
    EXPECT_EQ(program, 20);
    EXPECT_EQ(msb, 5);

    ASSERT_TRUE(press(2, 1));
    s.txtEdit.Text("33");
    s.txtEdit_KeyDown(std::string(1, char(27)));
    EXPECT_FALSE(s.txtEdit.Visible());
    EXPECT_FALSE(s.TextControlActive);
    SmfGetPatchMsbLsb(0, pc, &program, &msb, &lsb);
    EXPECT_EQ(program, 20);

    ASSERT_TRUE(press(3, 9));
    EXPECT_FALSE(s.txtEdit.Visible()) << "no program change: the msb field does not open";
}

TEST_F(SequencerGridTest, BarGridShowsTheOccupiedCellsAndItsMenuSelectsBarAndChannel)
{
    Sequencer& s = *seq_;
    add(barTick(2) + 10, 144 + 0, 60, 100);
    add(barTick(1), 192 + 3, 5);
    add(barTick(1) + 10, 144 + 3, 60, 100);
    s.BarView.Refresh(true);
    ASSERT_GT(s.BarViewNumberOfBars, 3);
    const int S = s.BarViewSquareSize, T = s.BarViewTopMargin, L = s.BarViewLeftMargin;
    auto cellColour = [&](int column, int row) {
        // The point 8, 15 lies inside the cell, clear of the lighter and darker edge lines, so it
        // gives the plain fill colour.
        const QRgb p = surface(s.BarView).pixel(L + column * S + 8, T + row * S + 15);
        return plat::Color(qRed(p), qGreen(p), qBlue(p));
    };
    const plat::Color occupied(0x40, 0x5B, 0x68), empty(0x69, 0x8F, 0xA3);
    EXPECT_EQ(cellColour(1, 0), occupied);
    EXPECT_EQ(cellColour(0, 0), empty);
    EXPECT_EQ(cellColour(0, 3), occupied);
    EXPECT_EQ(cellColour(2, 3), empty);
    // The song has just two bars and more than three columns are shown, so there is nothing to
    // scroll to.
    EXPECT_EQ(s.BarViewScrollBar.Maximum(), 1);
    // An occupied cell is raised: light top and left edges, dark bottom and right ones, in the 1-pixel gaps of
    // the grid's ground; an empty cell is flat.
    auto at = [&](int x, int y) { return surface(s.BarView).pixel(x, y) & 0xFFFFFFu; };
    for (const auto& [column, row] : {std::pair{1, 0}, std::pair{0, 3}}) {
        // A cell starts one pixel into its square and is S - 1 wide, which leaves the one-pixel
        // gap. Its last column is therefore x + w - 1, and x + w is already ground.
        const int x = L + column * S + 1, y = T + row * S + 1, w = S - 1;
        SCOPED_TRACE(testing::Message() << "cell " << column << "," << row);
        EXPECT_EQ(at(x, y + 5), 0x506B78u);
        EXPECT_EQ(at(x + 5, y), 0x506B78u);
        EXPECT_EQ(at(x + w - 1, y + 5), 0x304B58u);
        EXPECT_EQ(at(x + 5, y + w - 1), 0x304B58u);
        EXPECT_EQ(at(x + w, y + 5), 0x55788Au) << "the gap on its right";
        EXPECT_EQ(at(x + 5, y - 1), 0x55788Au) << "the gap above it";
    }
    EXPECT_EQ(at(L + 1, T + 1), 0x698FA3u) << "an empty cell's corner";

    s.BarViewFirstBar = 5;
    struct Click
    {
        int x, y;
        int bar, channel;
    };
    // With bar 5 first, x = 70 gives (70 - 17) / 18 = 2, bar 7, and x = 71 gives column 3, bar 8.
    // y = 312 gives (312 - 25) / 18 = 15, the last channel. x = 16 and y = 24 lie in the margins:
    // the menu stays empty and nothing is selected.
    for (const Click& c : {Click{70, 25, 7, 0}, Click{71, 312, 8, 15}, Click{16, 100, -1, -1}, Click{40, 24, -1, -1}}) {
        GlobalStuff::SelectedBar = -1;
        GlobalStuff::SelectedChannel = -1;
        plat::MenuItem base;
        EXPECT_TRUE(s.BarView_ConstructContextualMenu(base, c.x, c.y));
        EXPECT_EQ(GlobalStuff::SelectedBar, c.bar);
        EXPECT_EQ(GlobalStuff::SelectedChannel, c.channel);
        ASSERT_EQ(base.Count(), c.bar < 0 ? 0 : 4);
        if (c.bar < 0) continue;
        const char* texts[] = {"Event List", "Staff", "Piano Roll", "Play from here"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(base.Item(i)->Text(), texts[i]);
    }
}

TEST_F(SequencerGridTest, ALoadedSongShowsInTheBarGridFromItsFirstBarPaintedOnce)
{
    Sequencer& s = *seq_;
    // A song file with a note on channel 4 in bar 1 and one on channel 1 in bar 3.
    add(barTick(1), 144 + 3, 60, 100);
    add(barTick(3), 144 + 0, 62, 100);
    // SmfSavePrepare has to come first, as it returns the size that the buffer for
    // SmfSaveGetBuffer needs.
    const int32_t size = SmfSavePrepare(0, "grid.mid");
    ASSERT_GT(size, 0);
    std::string bytes(std::size_t(size), '\0');
    SmfSaveGetBuffer(0, bytes.data());
    QTemporaryDir dir;
    const std::string path = dir.filePath("grid.mid").toStdString();
    {
        // The file is closed at the end of this block, so all its bytes are written before a load
        // opens it.
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    const int S = s.BarViewSquareSize, T = s.BarViewTopMargin, L = s.BarViewLeftMargin;
    auto cellColour = [&](int column, int row) {
        const QRgb p = surface(s.BarView).pixel(L + column * S + 8, T + row * S + 15);
        return plat::Color(qRed(p), qGreen(p), qBlue(p));
    };
    const plat::Color occupied(0x40, 0x5B, 0x68), empty(0x69, 0x8F, 0xA3);

    struct Case
    {
        const char* name;
        bool throughMenu; // File > Open, else a load by another window (no redisplay of the sequencer after it)
    };
    for (const Case c : {Case{"File > Open", true}, Case{"a load without a redisplay", false}}) {
        SCOPED_TRACE(c.name);
        // GIVEN the sequencer on a long song of other notes, scrolled to its fifth bar
        SmfInit(0);
        // Sixty bars leave room to scroll to bar 5. Their notes lie on channel 8, which the saved
        // song does not use, so a mark left in that row would betray the old song.
        for (int32_t bar = 1; bar <= 60; ++bar)
            add(barTick(bar), 144 + 8, 64, 100);
        s.BarView.Refresh(true);
        s.BarViewScrollBar.Value(5);
        ASSERT_EQ(s.BarViewFirstBar, 5);
        EventCount count, listCount;
        // The filters go in after the scrolling, so that what is counted comes from the load.
        s.BarView.widget()->installEventFilter(&count);
        s.SeqView.widget()->installEventFilter(&listCount);

        // WHEN the song file is loaded
        if (c.throughMenu) {
            // The answers are queued before the action runs, in the order in which it will ask:
            // first whether to save, then which file.
            plat::DialogScript::expectMessage("No"); // the changed song is not saved
            plat::DialogScript::expectOpenFile(path);
            EXPECT_TRUE(AppCommands::_FileOpenMidiFile_Action());
        } else {
            ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(path), 0));
        }
        // Painting happens later through the event loop. The first paint is waited for, and then
        // the loop runs once more so that a second, unwanted one would be counted too.
        EXPECT_TRUE(waitFor([&] { return count.count > 0; }, 2000));
        plat::DoEvents(0);
        s.BarView.widget()->removeEventFilter(&count);
        s.SeqView.widget()->removeEventFilter(&listCount);

        // THEN the grid shows the loaded song from its first bar, painted once by the open, as is the channel list
        if (c.throughMenu) {
            EXPECT_EQ(count.count, 1);
            EXPECT_EQ(listCount.count, 1);
            EXPECT_EQ(s.SeqView.Element(11 * 4 + 5)->caption, "1") << "channel 4's note";
        }
        EXPECT_EQ(s.BarViewScrollBar.Value(), s.BarViewScrollBar.Minimum());
        EXPECT_EQ(s.BarViewFirstBar, 1);
        EXPECT_EQ(cellColour(0, 3), occupied);
        EXPECT_EQ(cellColour(2, 0), occupied);
        EXPECT_EQ(cellColour(0, 0), empty);
        EXPECT_EQ(cellColour(0, 8), empty);
    }
}

TEST_F(SequencerGridTest, ADrumChannelOfARealSongShowsItsKitInTheChannelsAndTheBarGrid)
{
    ZEL_TESTDATA_OR_SKIP(file, "midi/twinkle.kar"); // drums on channel 10, program 0, no bank select
    ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(file), 0));
    Sequencer& s = *seq_;
    s.SeqView.Refresh(true);
    s.BarView.Refresh(true);
    // Program 0 is a piano on an ordinary channel, so the kit's name shows that channel 10 is
    // treated as drums. Its index 9 gives element 11 * 10 + 1, and the bar grid must carry the
    // same name.
    EXPECT_EQ(s.SeqView.Element(11 * 10 + 1)->caption, "Standard Kit");
    int32_t kind = 0;
    char label[512] = {};
    BarViewGetElement(9, &kind, label);
    EXPECT_STREQ(label, "Standard Kit");
}

TEST_F(SequencerGridTest, EventsCellMenuAndHeaderClicks)
{
    Sequencer& s = *seq_;
    struct Case
    {
        int x, y;
        int items;
    };
    // Of these points just the events cell has a menu. The volume knob, the header at y = 5 and x
    // = 500, to the right of the last column, leave it empty, yet the handler returns true for
    // them as well.
    for (const Case& c : {Case{cx(5), cy(7), 3}, Case{cx(7), cy(7), 0}, Case{cx(5), 5, 0}, Case{500, 40, 0}}) {
        plat::MenuItem base;
        EXPECT_TRUE(s.SeqView_ConstructContextualMenu(base, c.x, c.y));
        ASSERT_EQ(base.Count(), c.items) << c.x << "," << c.y;
        if (c.items == 0) continue;
        EXPECT_EQ(base.Item(0)->Text(), "Event List");
        EXPECT_EQ(base.Item(1)->Text(), "Piano Roll");
        EXPECT_EQ(base.Item(2)->Text(), "Staff");
        // Building the menu also records the clicked cell; the menu's action is later handed
        // nothing but the chosen item.
        EXPECT_EQ(s.ElementMouseDown->channel, 7);
    }
    GlobalStuff::SelectedChannel = 4;
    // A click in the header clears the channel selection, and one to the right of the columns
    // leaves no element marked as pressed. Neither starts a drag.
    EXPECT_FALSE(s.SeqView_MouseDown(cx(1), 10));
    EXPECT_EQ(GlobalStuff::SelectedChannel, -1);
    EXPECT_FALSE(s.SeqView_MouseDown(480, 10));
    EXPECT_EQ(s.ElementMouseDown, nullptr);
}

TEST_F(SequencerGridTest, TheEndOfAPlayLeavesAClosedWindowClosed)
{
    add(0, 0xB0, 7, 90);
    seq_->Close();
    ASSERT_EQ(Sequencer::existing(), nullptr);
    // The playback object is not started; its reset is called directly, with the globals set as at
    // the end of a recording of one event. The reset has to look the window up without creating
    // it, or a closed sequencer would open again.
    CSequencerPlay thread;
    GlobalStuff::playbar = 3;
    GlobalStuff::SequencerRecording = true;
    GlobalStuff::SequencerRecordedEvents = 1;
    thread.EndOfPlaybackReset();
    GlobalStuff::SequencerRecording = false;
    GlobalStuff::SequencerRecordedEvents = 0;
    EXPECT_EQ(GlobalStuff::playbar, 0);
    EXPECT_EQ(Sequencer::existing(), nullptr);
    EXPECT_FALSE(GlobalStuff::OpenWindowSequencer);
}

TEST_F(SequencerGridTest, PlayIsIgnoredWithin500MsOfAStop)
{
    Sequencer& s = *seq_;
    add(0, 144, 60, 100);
    s.txtTempo.Text("");
    // The stop time is kept in milliseconds, hence the division. Setting it to now makes the first
    // press too early, and moving it back by 600 ms puts the second one past the limit of 500.
    GlobalStuff::StopPlayingAndWaitTime = int64_t(plat::Microseconds() / 1000.0);
    s.btnPlay_Action();
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_EQ(s.btnPlay.Caption(), "Play");
    GlobalStuff::StopPlayingAndWaitTime -= 600;
    s.btnPlay_Action();
    EXPECT_EQ(s.btnPlay.Caption(), "Stop");
    StopPlaying();
}

TEST_F(SequencerGridTest, SecondaryClicksRemoveTheChasedEventsAndResendTheChannels)
{
    Sequencer& s = *seq_;
    add(0, 0xC2, 5);
    add(0, 0xB2, 0, 1);
    add(0, 0xB2, 32, 2);
    add(0, 0xB2, 7, 90);
    s.SeqView.Refresh(true);
    const CSeqChannel& r = *GlobalStuff::SeqChannel[2];
    ASSERT_GE(r.PatchEventId, 100);
    ASSERT_GE(r.MsbEventId, 100);
    ASSERT_GE(r.LsbEventId, 100);
    // The ids are copied because r refers to the live record, which no longer names these events
    // once the clicks have removed them.
    const int32_t program = r.PatchEventId, lsb = r.LsbEventId;
    struct Case
    {
        int column;
        int removed; // events deleted by the click
    };
    // Bank MSB only; then the instrument cell takes the program and the LSB; a knob without an event nothing.
    for (const Case& c : {Case{3, 1}, Case{1, 2}, Case{8, 0}, Case{1, 0}}) {
        SCOPED_TRACE(c.column);
        const int32_t before = eventCount();
        const int32_t from = TestCaptureCount();
        EXPECT_FALSE(press(c.column, 2, true));
        EXPECT_EQ(eventCount(), before - c.removed);
        bool resent = false;
        // The volume of 90 is not removed by any of these clicks, so it must turn up in every
        // resend, even when nothing was deleted.
        for (const Bytes& m : captured(from))
            resent = resent || m == Bytes{0xB2, 7, 90};
        EXPECT_TRUE(resent) << "the channels are sent again";
        EXPECT_EQ(surface(s.lblInfo).pixel(3, 3) & 0xFFFFFFu, 0xCCCCCCu) << "the hint area is written";
    }
    int32_t gone = program;
    int32_t d1 = 0, d2 = 0, d3 = 0;
    SmfGetEventDB(0, &gone, &d1, &d2, &d3);
    EXPECT_EQ(gone, -1);
    gone = lsb;
    SmfGetEventDB(0, &gone, &d1, &d2, &d3);
    EXPECT_EQ(gone, -1);

    // The header row: nothing at all.
    const int32_t from = TestCaptureCount();
    // press() aims at channel rows, so for the header the flag is set and cleared by hand.
    plat::IsContextualClick(true);
    s.SeqView_MouseDown(cx(1), 10);
    plat::IsContextualClick(false);
    EXPECT_TRUE(captured(from).empty());
}

TEST_F(SequencerGridTest, WhileRecordingAKnobOnlySoundsAndKeepsTheRecordingValue)
{
    Sequencer& s = *seq_;
    s.SeqView.Refresh(true);
    const int32_t before = eventCount();
    // While this flag is set, a turn goes out as a message and is kept in PanRecordingValue
    // instead of becoming an event. With no pan event in the song, the turn starts from the
    // default.
    GlobalStuff::SequencerRecording = true;
    const int32_t from = TestCaptureCount();
    s.SeqView_MouseWheel(cx(8), cy(2), 0, 1);
    GlobalStuff::SequencerRecording = false;
    EXPECT_EQ(captured(from), (std::vector<Bytes>{{0xB2, 10, uint8_t(GlobalStuff::ctrlDefault10 + 1)}}));
    EXPECT_EQ(GlobalStuff::SeqChannel[2]->PanRecordingValue, GlobalStuff::ctrlDefault10 + 1);
    EXPECT_EQ(eventCount(), before) << "the song is not changed";
}

} // namespace

namespace {

// Both grids' menus open each view on the clicked channel; the bar grid's also at the clicked bar.
TEST_F(SequencerGridTest, MenusOpenTheViewsOnTheClickedChannelAndBar)
{
    Sequencer& s = *seq_;
    for (int32_t bar = 1; bar <= 8; ++bar) {
        add(barTick(bar), 0x90 + 2, 60, 100);
        add(barTick(bar) + 100, 0x80 + 2, 60, 0);
        add(barTick(bar), 0x90 + 5, 64, 100);
        add(barTick(bar) + 100, 0x80 + 5, 64, 0);
    }
    s.BarView.Refresh(true);
    const int S = s.BarViewSquareSize, T = s.BarViewTopMargin, L = s.BarViewLeftMargin;
    // The two grids have handlers of different names, so they are passed in. The menu is built for
    // the given point, which also selects the channel, and the item is then found by its text. A
    // missing item fails the test instead of passing quietly.
    const auto choose = [](auto& construct, auto& action, int x, int y, const std::string& text) {
        plat::MenuItem base;
        construct(base, x, y);
        for (int i = 0; i < base.Count(); ++i)
            if (base.Item(i)->Text() == text) return action(*base.Item(i));
        ADD_FAILURE() << text << " not in the menu";
        return false;
    };
    const auto barMenu = [&](int column, int channel, const std::string& text) {
        auto construct = [&](plat::MenuItem& b, int x, int y) { return s.BarView_ConstructContextualMenu(b, x, y); };
        auto action = [&](plat::MenuItem& i) { return s.BarView_ContextualMenuAction(i); };
        choose(construct, action, L + column * S + 3, T + channel * S + 3, text);
    };
    const auto cellMenu = [&](int channel, const std::string& text) {
        auto construct = [&](plat::MenuItem& b, int x, int y) { return s.SeqView_ConstructContextualMenu(b, x, y); };
        auto action = [&](plat::MenuItem& i) { return s.SeqView_ContextualMenuAction(i); };
        choose(construct, action, cx(5), cy(channel), text);
    };

    // Bar grid: column 4 is bar 5.
    barMenu(4, 5, "Event List");
    SeqEventList& list = SeqEventList::instance();
    // The channel lists are offset differently. For channel index 5 the event list is at entry 6,
    // the staff at 7 and the piano roll at 5, so an index cannot be carried from one view to
    // another.
    EXPECT_EQ(list.popIncludeChannels.ListIndex(), 6);
    EXPECT_EQ(list.EventList.SelectedChannel, 6);
    EXPECT_EQ(list.EventList.FirstRowTicks, barTick(5));
    EXPECT_TRUE(list.Visible());
    barMenu(2, 2, "Staff");
    SeqStaff& staff = SeqStaff::instance();
    EXPECT_EQ(staff.popStaffChannel.ListIndex(), 4);
    // Column 2 is bar 3 while the grid starts at bar 1, and the staff's scroll bar holds the bar
    // number itself.
    EXPECT_EQ(staff.StaffXScrollBar.Value(), 3);
    barMenu(1, 5, "Piano Roll");
    EXPECT_EQ(SeqRoll::instance().popRollChannel.ListIndex(), 5);

    // Events cell: the event list from its top, on the channel.
    cellMenu(2, "Event List");
    // The event list is still open on channel index 5 at bar 5, so the second choice has to move
    // an existing window to channel index 2 and scroll it back to the top.
    EXPECT_EQ(list.popIncludeChannels.ListIndex(), 3);
    EXPECT_EQ(list.EventList.SelectedChannel, 3);
    EXPECT_EQ(list.EventListScrollBar.Value(), 0);
    cellMenu(5, "Staff");
    EXPECT_EQ(staff.popStaffChannel.ListIndex(), 7);
    cellMenu(2, "Piano Roll");
    EXPECT_EQ(SeqRoll::instance().popRollChannel.ListIndex(), 2);
}

} // namespace
