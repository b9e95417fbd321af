/*
 * Builds a SeqView grid in a window, feeds it song events and reads back its cells, hit tests,
 * hints and pixels. The grid is a header row of 11 cells followed by 16 channel rows of 11, so the
 * cell of channel c (from 0) in column k is at position 11 * (c + 1) + k; the tests compute
 * positions this way throughout. Events added to sequence 0 show in the cells after Refresh or
 * DrawElement. Several tests end by checking that bLock is released, since a call that kept it
 * would affect the next one.
 */
#include "playback/playback_test_support.h"

#include "channel_view/SeqView.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "instruments/Instruments.h"
#include "platform/FolderItem.h"
#include "platform/Picture.h"
#include "platform/Window.h"
#include "support/ShapingCount.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <string>

using testsupport::shapings;

namespace {

class SeqViewTest : public playbacktest::PlaybackTest
{
  protected:
    // Makes a fresh view and sets its window kind and row height before CreateElements lays out
    // the cells. A second call replaces the view, so a reference from an earlier call must not be
    // used afterwards.
    SeqView& grid(zel::WindowCode containingWindow, int32_t rowHeight = 18)
    {
        view_ = std::make_unique<SeqView>(&window_, "SeqView");
        view_->ContainingWindow = containingWindow;
        view_->ChannelElementHeight = rowHeight;
        view_->CreateElements(true);
        window_.Show();
        return *view_;
    }
    static plat::Color pixel(SeqView& v, int x, int y)
    {
        const QRgb p = surface(v).pixel(x, y);
        return plat::Color(qRed(p), qGreen(p), qBlue(p));
    }

    // Declared before the view, so it is destroyed after it: the view holds a pointer to this
    // window.
    plat::Window window_;
    std::unique_ptr<SeqView> view_;
};

TEST_F(SeqViewTest, CellsTileTheGridAndTheHitTestFindsThem)
{
    SeqView& v = grid(zel::WindowCode::Sequencer);
    EXPECT_EQ(v.Width(), 437);
    EXPECT_EQ(v.Height(), 313);
    // Each left is the previous left plus the previous width: 5 + 18 = 23, 23 + 162 = 185, up to
    // 419 + 18 = 437, the width of the view. A gap or overlap would break the hit test at the
    // borders.
    const int lefts[11] = {5, 23, 185, 221, 257, 293, 347, 365, 383, 401, 419};
    const int widths[11] = {18, 162, 36, 36, 36, 54, 18, 18, 18, 18, 18};
    const char* captions[11] = {"m", "instrument", "pat", "msb", "lsb", "events", "m", "v", "p", "r", "c"};
    for (int k = 0; k < 11; ++k) {
        const auto header = v.Element(k);
        EXPECT_EQ(header->left, lefts[k]);
        EXPECT_EQ(header->width, widths[k]);
        EXPECT_EQ(header->top, 7);
        EXPECT_EQ(header->type, 1);
        EXPECT_EQ(header->caption, captions[k]);
        // The row of the last channel: its top is 7 + 16 * 18 = 295, and 295 + 18 = 313 is the
        // height of the view.
        const auto cell = v.Element(11 * 16 + k);
        EXPECT_EQ(cell->top, 295);
        EXPECT_EQ(cell->type, k + 2);
        EXPECT_EQ(cell->channel, 15);
        EXPECT_EQ(cell->picture, k >= 6 ? plat::Picture::Resource("knob.bmp") : nullptr);
    }
    // 187 = 11 * 17 is the first position after the last cell and gives null, while 201 throws.
    EXPECT_EQ(v.Element(187), nullptr);
    EXPECT_THROW(v.Element(201), zel::OutOfBoundsException);

    struct Hit
    {
        int x, y, position;
    };
    // Left and top borders belong to a cell, right and bottom ones to the next. Point (347, 43)
    // lies in column 6, which starts at 347, and in row 2, which starts at 7 + 2 * 18 = 43, so its
    // position is 2 * 11 + 6 = 28.
    const Hit hits[] = {{5, 7, 0},      {4, 7, -1},   {5, 6, -1},  {436, 312, 186}, {437, 312, -1},
                        {436, 313, -1}, {30, 25, 12}, {22, 24, 0}, {23, 24, 1},     {347, 43, 28}};
    for (const Hit& h : hits) {
        const auto e = v.GetElement(h.x, h.y, true);
        if (h.position < 0) {
            EXPECT_EQ(e, nullptr) << h.x << "," << h.y;
            continue;
        }
        ASSERT_NE(e, nullptr) << h.x << "," << h.y;
        EXPECT_EQ(e->index, h.position);
        EXPECT_EQ(e, v.Element(h.position));
    }
    EXPECT_EQ(v.GetElement(30, 25, false)->width, 162);
    // Cell 13 was not hit and its index is still 0, not 13: the hit test fills the index in, the
    // layout does not.
    EXPECT_EQ(v.Element(13)->index, 0);
    EXPECT_FALSE(v.bLock);
}

TEST_F(SeqViewTest, StyleEditorGridAndOtherRowHeights)
{
    SeqView& tall = grid(zel::WindowCode::Sequencer, 20);
    // The columns add up to 24 row heights, so the width is 5 + 24 * 20 = 485; the height is 5 +
    // 17 * 20 = 345 because the top margin is 5 here, not 7.
    EXPECT_EQ(tall.Width(), 485);
    EXPECT_EQ(tall.Height(), 345);
    EXPECT_EQ(tall.Element(0)->top, 5);
    EXPECT_EQ(tall.Element(11)->top, 25);
    EXPECT_EQ(tall.Element(12)->width, 180);

    SeqView& style = grid(zel::WindowCode::StyleEditor);
    EXPECT_EQ(style.Element(0)->caption, "");
    EXPECT_EQ(style.Element(1)->caption, "instrument");
    EXPECT_EQ(style.GetElement(5, 7, true)->index, 0);
    bool simple = true;
    // The callback captures a local by reference, so the view must not call it once this test has
    // returned.
    style.styleSimple = [&simple] { return simple; };
    // With a simple style the first row stands for channel index 8 instead of 0. Eight rows from
    // 25 end at 25 + 8 * 18 = 169, so 169 no longer hits, and neither does 24, the last line of
    // the header.
    EXPECT_EQ(style.GetElement(30, 25, true)->channel, 8);
    for (int y : {0, 24, 169, 312})
        EXPECT_EQ(style.GetElement(30, y, true), nullptr) << y;
}

TEST_F(SeqViewTest, KnobDotsFollowTheValueOnA300DegreeSweep)
{
    struct Dot
    {
        int value;
        double x, y;
    };
    // The points lie 5 pixels from (9, 9), the middle of the 18 by 18 cell: 0 is 30 degrees left
    // of straight down, 64 almost at the top and 127 about 30 degrees right of straight down.
    for (const Dot& d : {Dot{0, 6.50, 13.33}, Dot{64, 9.09, 4.00}, Dot{127, 11.52, 13.32}}) {
        double x = 0, y = 0;
        SeqView::KnobDot(d.value, 0, 0, 18, 18, x, y);
        EXPECT_NEAR(x, d.x, 0.01) << d.value;
        EXPECT_NEAR(y, d.y, 0.01) << d.value;
    }

    SeqView& v = grid(zel::WindowCode::Sequencer);
    // Without a volume event the knob shows this default, so the dot is looked for at the place of
    // value 0, in the duller colour. With an event of 127 it moves to the other end and turns
    // white.
    GlobalStuff::ctrlDefault7 = 0;
    CSeqChannel& r = *GlobalStuff::SeqChannel[0];
    const int32_t knob = 11 + 7; // volume knob of channel 0
    v.DrawElement(knob, false, true);
    const auto cell = v.Element(knob);
    EXPECT_EQ(pixel(v, cell->left + 6, cell->top + 13), plat::Color(0xAA, 0xBB, 0xCC));
    r.VolEventId = add(0, 176, 7, 127);
    v.DrawElement(knob, false, true);
    EXPECT_EQ(pixel(v, cell->left + 11, cell->top + 13), plat::Color(0xFF, 0xFF, 0xFF));
    EXPECT_FALSE(v.bLock);
}

TEST_F(SeqViewTest, HintsNameTheChannelTheCellAndTheValue)
{
    SeqView& v = grid(zel::WindowCode::Sequencer);
    CSeqChannel& ten = *GlobalStuff::SeqChannel[9];
    SetChannelMute(0, 1);
    struct Case
    {
        int position;
        std::string hint;
    };
    const Case withoutEvents[] = {
        {3, ""},
        {11, "Channel 1 muted, leftclick to mute/unmute, rightclick to solo/unsolo"},
        {22, "Channel 2 not muted, leftclick to mute/unmute, rightclick to solo/unsolo"},
        {12, "Channel 1 instrument, leftclick to edit, rightclick to clear"},
        {13, "Channel 1 patchnumber, leftclick to edit, rightclick to clear"},
        {14, "Channel 1 msb part of banknumber, leftclick to edit, rightclick to clear"},
        {15, "Channel 1 lsb part of banknumber, leftclick to edit, rightclick to clear"},
        {16, "Channel 1 events, rightclick to edit in list, roll or staff window"},
        {11 * 9 + 18, "Channel 10 volume (no value), drag up and down to change value"},
        {11 * 9 + 20, "Channel 10 reverb (no value), drag up and down to change value"},
    };
    for (const Case& c : withoutEvents)
        EXPECT_EQ(v.GetInfo(c.position, false, true), c.hint) << c.position;

    ten.VolEventId = add(0, 176 + 9, 7, 100);
    EXPECT_EQ(v.GetInfo(11 * 9 + 18, false, true), "Channel 10 volume=100, drag up and down to change value");
    // The second argument of GetInfo chooses the source: false reads the volume event (100), true
    // the recording value (64). A recording value of -1 reads as no value.
    ten.VolRecordingValue = 64;
    EXPECT_EQ(v.GetInfo(11 * 9 + 18, true, true), "Channel 10 volume=64, drag up and down to change value");
    ten.ModRecordingValue = -1;
    EXPECT_EQ(v.GetInfo(11 * 9 + 17, true, true), "Channel 10 modulation (no value), drag up and down to change value");
    EXPECT_EQ(v.GetInfo(-1, false, true), "");
    EXPECT_EQ(v.GetInfo(190, false, true), "");
    EXPECT_FALSE(v.bLock);
    // The mute is set through a free function and not on the view, so it is taken back here.
    SetChannelMute(0, 0);
}

TEST_F(SeqViewTest, AFailingPaintReleasesTheGuardAndTheLock)
{
    SeqView& v = grid(zel::WindowCode::Sequencer);
    add(0, 144 + 2, 60, 100);
    int calls = 0;
    v.startBar = [&calls]() -> int32_t {
        // Thrown in the middle of the first paint. Refresh must not let it out, and must clear
        // bPainting; the second Refresh reaching this callback again shows that the guard is open.
        if (++calls == 1) throw zel::NilObjectException();
        return 1;
    };
    v.Refresh(true);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(v.bPainting);
    EXPECT_FALSE(v.bLock);
    v.Refresh(true);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(v.Element(11 * 3 + 5)->caption, "1");
    EXPECT_EQ(v.Element(11 * 1 + 5)->caption, "0");
}

TEST_F(SeqViewTest, APaintShowsEachCellAsItsOwnDrawingDoes)
{
    // A song with a program and bank on channel 3, a volume on channel 1 and notes on both.
    SeqView& v = grid(zel::WindowCode::Sequencer);
    add(0, 176 + 2, 0, 5);
    add(0, 176 + 2, 32, 2);
    add(0, 192 + 2, 20);
    add(0, 176 + 0, 7, 90);
    add(10, 144 + 2, 60, 100);
    add(20, 144 + 0, 62, 100);
    v.Refresh(true);
    EXPECT_EQ(v.Element(11 * 3 + 2)->caption, "20");
    // Two bank controllers, one program and one note make the four events of this channel.
    EXPECT_EQ(v.Element(11 * 3 + 5)->caption, "4");
    // A deep copy, because DrawElement below paints on the same surface and would change the
    // picture it is compared with.
    const QImage painted = surface(v).copy();

    // Each cell drawn alone again over the painted grid changes nothing: the paint drew the same.
    for (int32_t i = 11; i < SeqView::kCells; ++i)
        v.DrawElement(i, false, true);
    const QImage redrawn = surface(v).copy();
    for (int32_t i = 11; i < SeqView::kCells; ++i) {
        const auto e = v.Element(i);
        for (int y = e->top; y < e->top + e->height; ++y)
            for (int x = e->left; x < e->left + e->width; ++x)
                ASSERT_EQ(redrawn.pixel(x, y), painted.pixel(x, y)) << "cell " << i << " at " << x << "," << y;
    }
    EXPECT_FALSE(v.bLock);
}

TEST_F(SeqViewTest, ASongsFirstPaintShapesNoCaptionTheGridPreparedOnceUp)
{
    QTemporaryDir dir;
    const std::string ins = dir.filePath("gm.ins").toStdString();
    std::ofstream(ins) << ".Patch Names\n\n[General MIDI]\n20=Reed Organ\n127=Gunshot\n\n"
                          ".Instrument Definitions\n\nPatch[0]=General MIDI\n";
    // Gives the programs names such as "Reed Organ", so the instrument cells have real captions to
    // prepare.
    GlobalStuff::LoadIns(*plat::FolderItem::FromPath(ins));
    ASSERT_EQ(GlobalStuff::InstrumentName(0, 0, 20), "Reed Organ");

    emit qGuiApp->fontDatabaseChanged(); // the texts shaped so far in this process are forgotten: a store of its own
    SeqView& v = grid(zel::WindowCode::Sequencer);
    v.widget()->grab(); // the window's first picture: the empty song's captions; then the preparation's turns
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::sendPostedEvents();

    // Programs of bank 0 on a melodic channel and on the drum channel, their numbers and the event counts.
    add(0, 192 + 0, 20);
    add(0, 192 + 4, 127);
    add(0, 192 + 9, 0);
    for (const int32_t channel : {0, 4, 9})
        add(10, 144 + channel, 60, 100);
    // Read right before Refresh, so texts shaped while the grid was being set up do not count.
    long before = shapings.load();
    v.Refresh(true);
    EXPECT_EQ(shapings.load() - before, 0);
    const std::vector<std::string> prepared = SeqView::PreparedCaptions();
    for (const int32_t row : {0, 4, 9})
        for (int32_t k = 1; k <= 5; ++k) {
            const std::string caption = v.Element(11 * (row + 1) + k)->caption;
            EXPECT_FALSE(caption.empty()) << "row " << row << " cell " << k;
            EXPECT_NE(std::find(prepared.begin(), prepared.end(), caption), prepared.end()) << caption;
        }

    // A caption beyond them is shaped at its first paint: the count sees it.
    for (int32_t i = 0; i < 200; ++i)
        add(20 + i, 144 + 0, 62, 100);
    // The 200 notes added to the program and the note already on channel 0 make 202, a caption not
    // shown before, so the unchanged count above cannot come from a counter that never moves.
    before = shapings.load();
    v.Refresh(true);
    EXPECT_EQ(v.Element(11 * 1 + 5)->caption, "202");
    EXPECT_GT(shapings.load() - before, 0);
}

} // namespace
